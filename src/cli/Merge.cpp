// merge [FILE] UPDATE [--dry-run] [--json]: the window's File > Update, from the command line.

#include "dictionary/Merge.h"

#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Input.h"
#include "cli/Json.h"
#include "dictionary/DictionaryLocation.h"
#include "dictionary/Store.h"

#include <ostream>

namespace cli {
namespace {

using Kind = dictionary::MergeOutcome::Kind;

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::NothingToUpdate:
        return "nothing to update";
    case Kind::WrongFile:
        return "wrong file";
    case Kind::Merged:
        return "merged";
    }
    return "unknown";
}

} // namespace

int merge(Context& context, const Invocation& invocation)
{
    const bool dryRun = invocation.has("--dry-run");
    const QString update = qpath(invocation.arguments[1]);
    // Into the configured dictionary as the window's update goes: into the user's copy, made
    // first, when the installed dictionary cannot be written.
    const jet::Result<dictionary::MergeOutcome> merged =
        invocation.configuredDictionary && !dryRun
            ? dictionary::MergeIntoUserDictionary(update)
            : dictionary::MergeUpdate(update, qpath(invocation.arguments[0]), dryRun);
    if (!merged)
        return context.fail(merged.error().message + "; nothing was added", kFileError);
    const dictionary::MergeOutcome& outcome = merged.value();
    const std::string dictionaryFile =
        invocation.configuredDictionary ? utf8(dictionary::DictionaryPath()) : invocation.arguments[0];
    if (!outcome.reason.isEmpty())
        context.note(utf8(outcome.reason));
    if (outcome.failed > 0) {
        context.note(std::to_string(outcome.failed) + (outcome.failed == 1 ? " row" : " rows") +
                     " of the update could not be added; the first: " + utf8(outcome.failure));
    }

    std::string message; // the window's message for the outcome, where it has one
    if (outcome.kind == Kind::NothingToUpdate)
        message = utf8(dictionary::kNothingToUpdateMessage);
    else if (outcome.kind == Kind::WrongFile)
        message = utf8(dictionary::kWrongFileMessage);
    std::ostream& out = context.out();
    if (invocation.has("--json")) {
        Json json;
        json.beginObject()
            .key("dictionary")
            .value(dictionaryFile)
            .key("update")
            .value(invocation.arguments[1])
            .key("dryRun")
            .value(dryRun)
            .key("outcome")
            .value(kindName(outcome.kind))
            .key("added")
            .value(outcome.added)
            .key("skipped")
            .value(outcome.skipped)
            .key("failed")
            .value(outcome.failed)
            .key("message");
        if (message.empty())
            json.null();
        else
            json.value(message);
        json.endObject();
        out << json.text();
    } else if (outcome.kind == Kind::NothingToUpdate) {
        out << message << '\n';
    } else {
        if (dryRun)
            out << "would add " << outcome.added << '\n'
                << "would skip " << outcome.skipped << " already present\n";
        else
            out << "added " << outcome.added << '\n';
        if (!message.empty())
            out << message << '\n';
    }
    if (outcome.kind == Kind::NothingToUpdate && outcome.unreadable)
        return kFileError;
    if (outcome.kind != Kind::Merged)
        return kUsageOrNoMatch;
    return outcome.failed > 0 ? kFileError : kSuccess;
}

} // namespace cli
