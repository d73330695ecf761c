#pragma once

// The commands of zorvik-dict as data: each one's name, arguments, options, usage line and
// handler. The usage text, the per-command help and the checks of a command line are all made
// from the one table in Commands.cpp. An option is added in its command's row (or among the common
// options) and read by the handler; a command is a row there and its handler, declared in
// Commands.h and written in a file of its own.

#include <cstddef>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli {

enum ExitStatus : int {
    kSuccess = 0,
    kUsageOrNoMatch = 1, // a usage error, or nothing matched
    kFileError = 2,      // a file cannot be opened, read or written, or is damaged
};

// Where a command writes, and the one way it reports a problem.
class Context {
public:
    Context(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    std::ostream& out() { return m_out; }
    // "zorvik-dict: message" on standard error.
    void note(const std::string& message);
    // note(message), then status: `return context.fail(...)`.
    int fail(const std::string& message, int status);

private:
    std::ostream& m_out;
    std::ostream& m_err;
};

struct Option {
    std::string name;                 // "--format"
    std::string value;                // its value as the usage shows it ("jet4|jet3"); empty for a flag
    std::string needs;                // what a missing value is reported as: "--format needs jet4 or jet3"
    std::vector<std::string> choices; // the values it takes; empty for any
};

// A command line as its command receives it, checked against the command's row.
struct Invocation {
    // With a command whose FILE may be left out, arguments[0] is always the dictionary: the
    // configured one when the command line left it out.
    std::vector<std::string> arguments;
    bool configuredDictionary = false;          // FILE was left out
    std::map<std::string, std::string> options; // the options given, with their values ("" for a flag)
    std::map<std::string, std::vector<std::string>> repeated; // every value of each option, in order

    bool has(const std::string& option) const { return options.count(option) != 0; }
    std::optional<std::string> value(const std::string& option) const;
    // Every value given for an option that may be repeated, in order.
    std::vector<std::string> values(const std::string& option) const;
    // The argument at index, or fallback where the command line stops short of it.
    std::string argument(std::size_t index, const std::string& fallback = {}) const;
};

using Handler = int (*)(Context&, const Invocation&);

struct Command {
    std::string name;
    // "FILE [TABLE]": a word in brackets may be left out. A first word "[FILE" is the dictionary,
    // the configured one when left out.
    std::string arguments;
    std::vector<Option> options;
    std::string description; // what the usage says the command does
    Handler handler;

    std::size_t minArguments() const;
    std::size_t maxArguments() const;
    // Whether FILE may be left out, and whether a command line of count arguments leaves it out.
    bool fileOptional() const;
    bool leavesOutFile(std::size_t count) const;
    // "create FILE [--format jet4|jet3] [--from CSV]"
    std::string synopsis() const;
    const Option* option(const std::string& name) const;
};

// Every command, in the order the usage lists them.
const std::vector<Command>& commands();
const Command* findCommand(const std::string& name);
// The options every command takes.
const std::vector<Option>& commonOptions();

// Whether a text the user gave can be shown back: a password is never echoed, so only a plain
// lower-case word (a mistyped command or choice) is.
bool looksLikeAWord(const std::string& text);

// "zorvik-dict 1.80": the program's version, the one the window's About shows.
std::string versionText();

// The usage text of the whole tool, and the help of one command.
std::string usage();
std::string commandHelp(const Command& command);

} // namespace cli
