// The command table and what is made from it: the usage text, each command's help, and the
// argument counts read from each synopsis.

#include "cli/Command.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandTable, UsageListsEveryCommandInItsColumns)
{
    EXPECT_EQ(
        cli::usage(),
        "usage: zorvik-dict COMMAND [ARGUMENTS] [--password-file PATH]\n"
        "\n"
        "  info FILE                      format, page size, code page, password set, tables, rows, indexes\n"
        "  tables FILE                    the user tables, one a line\n"
        "  export FILE [TABLE] [--skip-unreadable]\n"
        "                                 TABLE (default astro) as CSV on standard output\n"
        "  create FILE [--format jet4|jet3] [--from CSV] [--index COLUMN] [--unique]\n"
        "                                 a new dictionary with table astro (Key, Link, Names), indexed on "
        "each "
        "--index\n"
        "  search FILE TERM [--wildcard]  the keys the Exact (or WildCard) search lists\n"
        "  lookup FILE TERM               the Link of the first row whose Key is TERM\n"
        "  append FILE TABLE CSV          appends the CSV's rows to TABLE, all or none\n"
        "  check FILE                     checks every index of every table against the rows\n"
        "  merge FILE UPDATE [--dry-run]  merges the update file into the dictionary FILE\n"
        "\n"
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

TEST(CommandTable, ArgumentCountsComeFromTheSynopsis)
{
    const struct {
        const char* command;
        std::size_t min;
        std::size_t max;
    } cases[] = {{"info", 1, 1}, {"export", 1, 2}, {"search", 2, 2}, {"append", 3, 3}};
    for (const auto& c : cases) {
        const cli::Command* command = cli::findCommand(c.command);
        ASSERT_TRUE(command) << c.command;
        EXPECT_EQ(command->minArguments(), c.min) << c.command;
        EXPECT_EQ(command->maxArguments(), c.max) << c.command;
    }
}

} // namespace
