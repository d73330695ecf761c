// search [FILE] TERM [--wildcard] [--json]: the keys the window's Exact (or WildCard) search lists.

#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Input.h"
#include "cli/Json.h"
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
    // The window's own scan, so that both list the same keys.
    dictionary::KeyList found;
    if (wildCard)
        table->collectKeys(dictionary::KeyTest::WildCard, dictionary::WildCardPattern(box), found);
    else
        table->collectKeys(dictionary::KeyTest::Exact, dictionary::ExactTerm(box), found);
    if (const QString error = table->error(); !error.isEmpty())
        return context.fail(utf8(error), kFileError);
    if (invocation.has("--json")) {
        Json json;
        json.beginObject()
            .key("file")
            .value(invocation.arguments[0])
            .key("term")
            .value(invocation.arguments[1])
            .key("search")
            .value(wildCard ? "wildcard" : "exact")
            .key("keys")
            .beginArray();
        for (std::size_t i = 0; i < found.size(); ++i)
            json.value(found.utf8(i));
        json.endArray().endObject();
        context.out() << json.text();
    } else {
        std::string text;
        for (std::size_t i = 0; i < found.size(); ++i) {
            text += found.utf8(i);
            text += '\n';
        }
        context.out() << text;
    }
    if (found.empty())
        return context.fail("Keyword not found", kUsageOrNoMatch);
    return kSuccess;
}

} // namespace cli
