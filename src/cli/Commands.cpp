/*
 * Ties each command's name to its argument pattern, options, description and handler in one table.
 * Lookup, usage text and argument counts are all read from these rows, so an edit to a row changes
 * them together. The options that go with every command sit in a second table.
 */
#include "cli/Commands.h"

#include "cli/Command.h"

namespace cli {

const std::vector<Command>& commands()
{
    // --json: one JSON document on standard output in place of the text.
    const Option json{"--json", "", "", {}};
    // Built on the first call and kept from then on, so pointers into it stay good. An option
    // lists its name, the value shown, the wording for a missing value and the accepted values; an
    // empty second string marks a flag. The brackets in the arguments string are counted by
    // minArguments, so they are more than display text.
    static const std::vector<Command> all = {
        {"help", "[COMMAND]", {}, "the usage of every command, or the help of COMMAND", help},
        {"info", "[FILE]", {json}, "format, page size, code page, password set, tables, rows, indexes", info},
        {"tables", "FILE", {}, "the user tables, one a line", tables},
        {"export",
         "[FILE [TABLE]]",
         {{"--skip-unreadable", "", "", {}}},
         "TABLE (default astro) as CSV on standard output",
         exportTable},
        {"create",
         "FILE",
         {{"--format", "jet4|jet3", "jet4 or jet3", {"jet4", "jet3"}},
          {"--from", "CSV", "a CSV file", {}},
          {"--index", "COLUMN", "a column name", {}},
          {"--unique", "", "", {}}},
         "a new dictionary with table astro (Key, Link, Names), indexed on each --index",
         create},
        {"search",
         "[FILE] TERM",
         {{"--wildcard", "", "", {}}, json},
         "the keys the Exact (or WildCard) search lists",
         search},
        {"lookup", "[FILE] TERM", {json}, "the Link of the first row whose Key is TERM", lookup},
        {"append", "FILE TABLE CSV", {}, "appends the CSV's rows to TABLE, all or none", append},
        {"check", "FILE", {}, "checks every index of every table against the rows", check},
        {"merge",
         "[FILE] UPDATE",
         {{"--dry-run", "", "", {}}, json},
         "merges the update file into the dictionary FILE",
         merge},
    };
    return all;
}

const std::vector<Option>& commonOptions()
{
    static const std::vector<Option> all = {
        {"--password-file", "PATH", "a PATH", {}},
    };
    return all;
}

} // namespace cli
