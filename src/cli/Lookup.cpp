// lookup [FILE] TERM [--json]: the Link of the first row whose Key is TERM, as the window's Display finds it.

#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Input.h"
#include "cli/Json.h"
#include "dictionary/Matching.h"
#include "dictionary/Store.h"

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
    const auto rows = openDictionary(context, invocation.arguments[0]);
    if (!rows)
        return kFileError;
    for (; !rows->EOF_(); rows->MoveNext()) {
        const std::optional<QString> key = rows->Field(QStringLiteral("Key"));
        if (!key || key->toLower() != wanted)
            continue;
        const std::optional<QString> link = rows->Field(QStringLiteral("Link"));
        if (!link) {
            if (asJson)
                printJson(context, invocation, std::nullopt);
            return context.fail(term + ": the entry has no link", kUsageOrNoMatch);
        }
        if (asJson)
            printJson(context, invocation, utf8(*link));
        else
            context.out() << utf8(*link) << '\n';
        return kSuccess;
    }
    if (!rows->error().isEmpty())
        return context.fail(utf8(rows->error()), kFileError);
    if (asJson)
        printJson(context, invocation, std::nullopt);
    return context.fail("Keyword not found", kUsageOrNoMatch);
}

} // namespace cli
