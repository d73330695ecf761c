// search [FILE] TERM [--wildcard] [--json]: the keys the window's Exact (or WildCard) search lists.

#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Input.h"
#include "cli/Json.h"
#include "dictionary/Matching.h"
#include "dictionary/Store.h"

#include <ostream>
#include <vector>

namespace cli {

int search(Context& context, const Invocation& invocation)
{
    const bool wildCard = invocation.has("--wildcard");
    const QString box = QString::fromStdString(invocation.arguments[1]);
    if (dictionary::ExactTerm(box).isEmpty())
        return context.fail("Please Enter Search Term", kUsageOrNoMatch);
    const auto rows = openDictionary(context, invocation.arguments[0]);
    if (!rows)
        return kFileError;
    const QString exact = dictionary::ExactTerm(box);
    const QString pattern = dictionary::WildCardPattern(box);
    std::vector<std::string> found;
    for (; !rows->EOF_(); rows->MoveNext()) {
        const std::optional<QString> key = rows->Field(QStringLiteral("Key"));
        if (!key)
            continue;
        if (wildCard ? dictionary::MatchesWildCard(*key, pattern) : dictionary::MatchesExact(*key, exact))
            found.push_back(utf8(*key));
    }
    if (!rows->error().isEmpty())
        return context.fail(utf8(rows->error()), kFileError);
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
        for (const std::string& key : found)
            json.value(key);
        json.endArray().endObject();
        context.out() << json.text();
    } else {
        std::string text;
        for (const std::string& key : found)
            text += key + '\n';
        context.out() << text;
    }
    if (found.empty())
        return context.fail("Keyword not found", kUsageOrNoMatch);
    return kSuccess;
}

} // namespace cli
