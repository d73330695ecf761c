// merge FILE UPDATE [--dry-run]: the window's File > Update, from the command line.

#include "dictionary/Merge.h"

#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Input.h"

#include <ostream>

namespace cli {

int merge(Context& context, const Invocation& invocation)
{
    const bool dryRun = invocation.has("--dry-run");
    const jet::Result<dictionary::MergeOutcome> merged =
        dictionary::MergeUpdate(qpath(invocation.arguments[1]), qpath(invocation.arguments[0]), dryRun);
    if (!merged)
        return context.fail(merged.error().message + "; nothing was added", kFileError);
    const dictionary::MergeOutcome& outcome = merged.value();
    std::ostream& out = context.out();
    using Kind = dictionary::MergeOutcome::Kind;
    if (outcome.kind == Kind::NothingToUpdate) {
        out << utf8(dictionary::kNothingToUpdateMessage) << '\n';
        if (!outcome.reason.isEmpty())
            context.note(utf8(outcome.reason));
        return kUsageOrNoMatch;
    }
    if (outcome.failed > 0) {
        context.note(std::to_string(outcome.failed) + (outcome.failed == 1 ? " row" : " rows") +
                     " of the update could not be added; the first: " + utf8(outcome.failure));
    }
    if (dryRun) {
        out << "would add " << outcome.added << '\n'
            << "would skip " << outcome.skipped << " already present\n";
    } else {
        out << "added " << outcome.added << '\n';
    }
    if (outcome.kind == Kind::WrongFile) {
        out << utf8(dictionary::kWrongFileMessage) << '\n';
        return kUsageOrNoMatch;
    }
    return outcome.failed > 0 ? kFileError : kSuccess;
}

} // namespace cli
