// tables FILE: the user tables, one a line.

#include "cli/Command.h"
#include "cli/Commands.h"
#include "config/Configuration.h"
#include "jet/Database.h"

#include <ostream>

namespace cli {

int tables(Context& context, const Invocation& invocation)
{
    auto opened = jet::Database::open(invocation.arguments[0], config::current().DatabasePassword);
    if (!opened)
        return context.fail(opened.error().message, kFileError);
    for (const std::string& name : opened.value()->tableNames())
        context.out() << name << '\n';
    return kSuccess;
}

} // namespace cli
