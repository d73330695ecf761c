// lookup FILE TERM: the Link of the first row whose Key is TERM, as the window's Display finds it.

#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Input.h"
#include "dictionary/DictionaryTable.h"

#include <ostream>

namespace cli {

int lookup(Context& context, const Invocation& invocation)
{
    const std::string& term = invocation.arguments[1];
    const QString wanted = dictionary::ExactTerm(QString::fromStdString(term));
    if (wanted.isEmpty())
        return context.fail("Please Enter Search Term", kUsageOrNoMatch);
    std::optional<dictionary::DictionaryTable> table = openDictionary(context, invocation.arguments[0]);
    if (!table)
        return kFileError;
    const dictionary::FirstMatch match = table->firstMatch(wanted);
    if (match.found) {
        if (!match.link)
            return context.fail(term + ": the entry has no link", kUsageOrNoMatch);
        context.out() << utf8(*match.link) << '\n';
        return kSuccess;
    }
    if (const QString error = table->error(); !error.isEmpty())
        return context.fail(utf8(error), kFileError);
    return context.fail("Keyword not found", kUsageOrNoMatch);
}

} // namespace cli
