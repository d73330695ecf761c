// lookup [FILE] TERM [--json]: the Link of the first row whose Key is TERM, as the window's Display finds it.

#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Input.h"
#include "cli/Json.h"
#include "dictionary/DictionaryTable.h"

#include <ostream>

namespace cli {

namespace {

// The JSON document of a look-up: the link found, or null.
void printJson(Context& context, const Invocation& invocation, const std::optional<std::string>& link)
{
    Json json;
    json.beginObject()
        .key("file")
        .value(invocation.arguments[0])
        .key("term")
        .value(invocation.arguments[1])
        .key("link")
        .value(link)
        .endObject();
    context.out() << json.text();
}

} // namespace

int lookup(Context& context, const Invocation& invocation)
{
    const std::string& term = invocation.arguments[1];
    const bool asJson = invocation.has("--json");
    const QString wanted = dictionary::ExactTerm(QString::fromStdString(term));
    if (wanted.isEmpty())
        return context.fail("Please Enter Search Term", kUsageOrNoMatch);
    std::optional<dictionary::DictionaryTable> table = openDictionary(context, invocation.arguments[0]);
    if (!table)
        return kFileError;
    const dictionary::FirstMatch match = table->firstMatch(wanted);
    if (match.found) {
        if (!match.link) {
            if (asJson)
                printJson(context, invocation, std::nullopt);
            return context.fail(term + ": the entry has no link", kUsageOrNoMatch);
        }
        if (asJson)
            printJson(context, invocation, utf8(*match.link));
        else
            context.out() << utf8(*match.link) << '\n';
        return kSuccess;
    }
    if (const QString error = table->error(); !error.isEmpty())
        return context.fail(utf8(error), kFileError);
    if (asJson)
        printJson(context, invocation, std::nullopt);
    return context.fail("Keyword not found", kUsageOrNoMatch);
}

} // namespace cli
