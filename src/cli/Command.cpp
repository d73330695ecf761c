/*
 * Turns the rows of the command table into the texts and counts that a command line is handled
 * with. A row's arguments string is split at spaces, and the brackets in it alone decide how many
 * words are required and whether the leading file may be left out. The synopsis, the usage and the
 * help of one command are all joined from that same row. Context sends messages to the error
 * stream, and Invocation looks up the options and arguments a handler asks for.
 */
#include "cli/Command.h"

#include "config/Version.h"

#include <ostream>

namespace cli {
namespace {

// The usage puts each command's description in one column, after the synopsis or below it.
constexpr std::size_t kDescriptionColumn = 31;

// Runs of spaces yield no empty words, so callers may read front() of each word.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(' ', at);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > at)
            result.push_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    return result;
}

// Starts with a space so that it can be joined straight onto a name: --format with the value
// jet4|jet3 gives " [--format jet4|jet3]".
std::string optionSynopsis(const Option& option)
{
    return " [" + option.name + (option.value.empty() ? "" : " " + option.value) + "]";
}

std::string commonSynopsis()
{
    std::string text;
    for (const Option& option : commonOptions())
        text += optionSynopsis(option);
    return text;
}

} // namespace

void Context::note(const std::string& message)
{
    m_err << "zorvik-dict: " << message << '\n';
}

int Context::fail(const std::string& message, int status)
{
    note(message);
    return status;
}

// A flag that was given yields an empty string and an absent option yields nullopt, so test the
// optional and not the text.
std::optional<std::string> Invocation::value(const std::string& option) const
{
    const auto it = options.find(option);
    if (it == options.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::string> Invocation::values(const std::string& option) const
{
    const auto it = repeated.find(option);
    return it == repeated.end() ? std::vector<std::string>{} : it->second;
}

std::string Invocation::argument(std::size_t index, const std::string& fallback) const
{
    return index < arguments.size() ? arguments[index] : fallback;
}

// A word is required unless it opens with a bracket: "[FILE] UPDATE" gives 1, while "[FILE
// [TABLE]]" splits into "[FILE" and "[TABLE]]" and gives 0.
std::size_t Command::minArguments() const
{
    std::size_t count = 0;
    for (const std::string& word : words(arguments))
        count += word.front() != '[';
    return count;
}

std::size_t Command::maxArguments() const
{
    return words(arguments).size();
}

bool Command::fileOptional() const
{
    return arguments.rfind("[FILE", 0) == 0;
}

// For "[FILE] TERM" a single argument is the term. For "[FILE [TABLE]]" a single argument is
// already FILE, because 1 exceeds the minimum of 0.
bool Command::leavesOutFile(std::size_t count) const
{
    // FILE comes first, so it is the one missing when no more than the required words are given.
    return fileOptional() && count <= minArguments();
}

std::string Command::synopsis() const
{
    std::string text = name;
    if (!arguments.empty())
        text += " " + arguments;
    for (const Option& o : options)
        text += optionSynopsis(o);
    return text;
}

const Option* Command::option(const std::string& wanted) const
{
    for (const Option& o : options)
        if (o.name == wanted)
            return &o;
    return nullptr;
}

// The pointer leads into the static table, so it stays valid and the caller must not free it.
const Command* findCommand(const std::string& name)
{
    for (const Command& command : commands())
        if (command.name == name)
            return &command;
    return nullptr;
}

std::string usage()
{
    std::string text = "usage: zorvik-dict COMMAND [ARGUMENTS]" + commonSynopsis() + "\n\n";
    for (const Command& command : commands()) {
        const std::string synopsis = command.synopsis();
        text += "  " + synopsis;
        // The indent of 2 comes on top of the column, so descriptions start after 33 characters:
        // "tables FILE" has 11 and gets 20 spaces, and 2 + 11 + 20 = 33. A synopsis longer than 29
        // characters puts its description on the next line at the same depth.
        if (synopsis.size() + 2 <= kDescriptionColumn)
            text += std::string(kDescriptionColumn - synopsis.size(), ' ');
        else
            text += "\n" + std::string(kDescriptionColumn + 2, ' ');
        text += command.description + "\n";
    }
    text += "\n"
            "FILE in brackets may be left out: the configured dictionary (DictionaryPath, or the user's\n"
            "copy once an update made one) is used. --json prints one JSON document instead of text.\n"
            "zorvik-dict help COMMAND or COMMAND --help shows a command's help; --version the version.\n"
            "The database password is the configured one, or the first line of --password-file PATH, or\n"
            "$ZORVIK_DB_PASSWORD. It is never given as an argument.\n"
            "Exit status: 0 success, 1 usage error or nothing matched, 2 a file cannot be opened or is "
            "damaged.\n";
    return text;
}

std::string versionText()
{
    // ZORVIK_VERSION must be a string literal, as it is joined to its neighbours at compile time.
    return "zorvik-dict " ZORVIK_VERSION "\n";
}

std::string commandHelp(const Command& command)
{
    std::string text =
        "usage: zorvik-dict " + command.synopsis() + commonSynopsis() + "\n\n  " + command.description + "\n";
    if (command.fileOptional())
        text += "\n  Without FILE, the configured dictionary.\n";
    if (command.option("--json"))
        text += "  --json prints one JSON document in place of the text.\n";
    return text;
}

} // namespace cli
