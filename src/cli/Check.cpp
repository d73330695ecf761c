// check FILE: walks every index of every user table against the table's
// rows and reports the first problem of each index. Exit 0 when every index holds, 2 otherwise.

#include "cli/Command.h"
#include "cli/Commands.h"
#include "config/Configuration.h"
#include "jet/Database.h"

#include <ostream>

namespace cli {

int check(Context& context, const Invocation& invocation)
{
    const std::string& file = invocation.arguments[0];
    auto opened = jet::Database::open(file, config::current().DatabasePassword);
    if (!opened)
        return context.fail(opened.error().message, kFileError);
    jet::Database& db = *opened.value();
    std::size_t indexes = 0;
    std::size_t problems = 0;
    for (const std::string& name : db.tableNames()) {
        auto table = db.table(name);
        if (!table)
            return context.fail(table.error().message, kFileError);
        indexes += table.value()->indexes().size();
        const jet::Table::IndexCheck result = table.value()->checkIndexes();
        for (const std::string& note : result.notes)
            context.note(note);
        for (const std::string& problem : result.problems) {
            context.out() << problem << '\n';
            ++problems;
        }
    }
    if (problems > 0)
        return context.fail(std::to_string(problems) + (problems == 1 ? " index has" : " indexes have") +
                                " a problem",
                            kFileError);
    context.out() << file << ": " << indexes << (indexes == 1 ? " index holds" : " indexes hold") << '\n';
    return kSuccess;
}

} // namespace cli
