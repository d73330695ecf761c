// search FILE TERM [--wildcard]: the keys the window's Exact (or WildCard) search lists.

#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Input.h"
#include "dictionary/Matching.h"
#include "dictionary/Store.h"

#include <ostream>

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
    std::string found;
    std::size_t matches = 0;
    for (; !rows->EOF_(); rows->MoveNext()) {
        const std::optional<QString> key = rows->Field(QStringLiteral("Key"));
        if (!key)
            continue;
        if (wildCard ? dictionary::MatchesWildCard(*key, pattern) : dictionary::MatchesExact(*key, exact)) {
            found += utf8(*key);
            found += '\n';
            ++matches;
        }
    }
    if (!rows->error().isEmpty())
        return context.fail(utf8(rows->error()), kFileError);
    context.out() << found;
    if (matches == 0)
        return context.fail("Keyword not found", kUsageOrNoMatch);
    return kSuccess;
}

} // namespace cli
