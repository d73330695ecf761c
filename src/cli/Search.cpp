// search FILE TERM [--wildcard]: the keys the window's Exact (or WildCard) search lists.

#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Input.h"
#include "dictionary/DictionaryTable.h"

#include <ostream>

namespace cli {

int search(Context& context, const Invocation& invocation)
{
    const bool wildCard = invocation.has("--wildcard");
    const QString box = QString::fromStdString(invocation.arguments[1]);
    if (dictionary::ExactTerm(box).isEmpty())
        return context.fail("Please Enter Search Term", kUsageOrNoMatch);
    std::optional<dictionary::DictionaryTable> table = openDictionary(context, invocation.arguments[0]);
    if (!table)
        return kFileError;
    dictionary::KeyList found;
    if (wildCard)
        table->collectKeys(dictionary::KeyTest::WildCard, dictionary::WildCardPattern(box), found);
    else
        table->collectKeys(dictionary::KeyTest::Exact, dictionary::ExactTerm(box), found);
    if (const QString error = table->error(); !error.isEmpty())
        return context.fail(utf8(error), kFileError);
    std::string text;
    for (std::size_t i = 0; i < found.size(); ++i) {
        text += found.utf8(i);
        text += '\n';
    }
    context.out() << text;
    if (found.empty())
        return context.fail("Keyword not found", kUsageOrNoMatch);
    return kSuccess;
}

} // namespace cli
