// The command table and what is made from it: the usage text, each command's help, and the
// argument counts read from each synopsis.

#include "cli/Command.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(CommandTable, UsageListsEveryCommandInItsColumns)
{
    EXPECT_EQ(
        cli::usage(),
        "usage: zorvik-dict COMMAND [ARGUMENTS] [--password-file PATH]\n"
        "\n"
        "  help [COMMAND]                 the usage of every command, or the help of COMMAND\n"
        "  info [FILE] [--json]           format, page size, code page, password set, tables, rows, indexes\n"
        "  tables FILE                    the user tables, one a line\n"
        "  export [FILE [TABLE]] [--skip-unreadable]\n"
        "                                 TABLE (default astro) as CSV on standard output\n"
        "  create FILE [--format jet4|jet3] [--from CSV] [--index COLUMN] [--unique]\n"
        "                                 a new dictionary with table astro (Key, Link, Names), indexed on "
        "each --index\n"
        "  search [FILE] TERM [--wildcard] [--json]\n"
        "                                 the keys the Exact (or WildCard) search lists\n"
        "  lookup [FILE] TERM [--json]    the Link of the first row whose Key is TERM\n"
        "  append FILE TABLE CSV          appends the CSV's rows to TABLE, all or none\n"
        "  check FILE                     checks every index of every table against the rows\n"
        "  merge [FILE] UPDATE [--dry-run] [--json]\n"
        "                                 merges the update file into the dictionary FILE\n"
        "\n"
        "FILE in brackets may be left out: the configured dictionary (DictionaryPath, or the user's\n"
        "copy once an update made one) is used. --json prints one JSON document instead of text.\n"
        "zorvik-dict help COMMAND or COMMAND --help shows a command's help; --version the version.\n"
        "The database password is the configured one, or the first line of --password-file PATH, or\n"
        "$ZORVIK_DB_PASSWORD. It is never given as an argument.\n"
        "Exit status: 0 success, 1 usage error or nothing matched, 2 a file cannot be opened or is "
        "damaged.\n");
}

TEST(CommandTable, HelpOfOneCommandGivesItsSynopsisAndDescription)
{
    const cli::Command* create = cli::findCommand("create");
    ASSERT_TRUE(create);
    EXPECT_EQ(cli::commandHelp(*create),
              "usage: zorvik-dict create FILE [--format jet4|jet3] [--from CSV] [--index COLUMN] [--unique] "
              "[--password-file PATH]\n"
              "\n"
              "  a new dictionary with table astro (Key, Link, Names), indexed on each --index\n");
    EXPECT_FALSE(cli::findCommand("frobnicate"));
}

TEST(CommandTable, ArgumentCountsAndALeftOutFileComeFromTheSynopsis)
{
    const struct {
        const char* command;
        std::size_t min;
        std::size_t max;
        std::vector<std::size_t> leavingOutFile; // the argument counts that mean the configured dictionary
    } cases[] = {
        {"info", 0, 1, {0}},   {"tables", 1, 1, {}}, {"export", 0, 2, {0}}, {"search", 1, 2, {1}},
        {"lookup", 1, 2, {1}}, {"append", 3, 3, {}}, {"merge", 1, 2, {1}},  {"help", 0, 1, {}},
    };
    for (const auto& c : cases) {
        const cli::Command* command = cli::findCommand(c.command);
        ASSERT_TRUE(command) << c.command;
        EXPECT_EQ(command->minArguments(), c.min) << c.command;
        EXPECT_EQ(command->maxArguments(), c.max) << c.command;
        for (std::size_t count = c.min; count <= c.max; ++count) {
            const bool leaves =
                std::find(c.leavingOutFile.begin(), c.leavingOutFile.end(), count) != c.leavingOutFile.end();
            EXPECT_EQ(command->leavesOutFile(count), leaves) << c.command << " with " << count;
        }
    }
}

} // namespace
