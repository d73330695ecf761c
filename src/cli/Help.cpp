// help [COMMAND]: the usage of every command, or the help of one.

#include "cli/Command.h"
#include "cli/Commands.h"

#include <ostream>

namespace cli {

int help(Context& context, const Invocation& invocation)
{
    if (invocation.arguments.empty()) {
        context.out() << usage();
        return kSuccess;
    }
    const Command* command = findCommand(invocation.arguments[0]);
    if (!command) {
        // As every usage error: the problem, then the usage.
        std::string text = usage();
        text.pop_back(); // note() ends the line
        const std::string& named = invocation.arguments[0];
        return context.fail((looksLikeAWord(named) ? "unknown command " + named : "unknown command") + "\n" +
                                text,
                            kUsageOrNoMatch);
    }
    context.out() << commandHelp(*command);
    return kSuccess;
}

} // namespace cli
