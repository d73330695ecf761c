#include "cli/Tool.h"

#include "cli/Input.h"
#include "config/Configuration.h"
#include "dictionary/DictionaryLocation.h"
#include "dictionary/Store.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace cli {
namespace {

// The option of that name in the common options or any command's; nullptr for none.
const Option* knownOption(const std::string& name)
{
    for (const Option& o : commonOptions())
        if (o.name == name)
            return &o;
    for (const Command& command : commands())
        if (const Option* o = command.option(name))
            return o;
    return nullptr;
}

bool isCommonOption(const std::string& name)
{
    return std::any_of(commonOptions().begin(), commonOptions().end(),
                       [&](const Option& o) { return o.name == name; });
}

// The command a command line names: its first word that is neither an option nor an option's
// value. Empty when there is none.
std::string commandNamed(const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--")
            return i + 1 < args.size() ? args[i + 1] : std::string();
        if (arg.size() < 2 || arg[0] != '-')
            return arg;
        const Option* option = knownOption(arg);
        if (option && !option->value.empty())
            ++i; // its value follows
    }
    return {};
}

// An unknown option as the usage error shows it: a short option without what is glued to it
// ("-x" of "-xValue"), a long one up to its "=" and only when it is a plain word.
std::string shownOption(const std::string& name)
{
    if (name.rfind("--", 0) != 0)
        return name.substr(0, 2);
    return looksLikeAWord(name.substr(2)) ? name : std::string("--…");
}

} // namespace

bool looksLikeAWord(const std::string& text)
{
    return !text.empty() && text.size() <= 16 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

int Tool::usageError(const std::string& problem)
{
    if (!problem.empty())
        m_context.note(problem);
    m_err << usage();
    return kUsageOrNoMatch;
}

jet::Result<void> Tool::applyPassword(const std::optional<std::string>& passwordFile)
{
    std::optional<std::string> password;
    if (passwordFile) {
        const jet::Result<std::string> line = readPasswordLine(*passwordFile);
        if (!line)
            return jet::Error{"password file " + line.error().message};
        password = line.value();
    } else if (const char* env = std::getenv("ZORVIK_DB_PASSWORD")) {
        password = env;
    }
    if (password) {
        config::Configuration configuration = config::current();
        configuration.DatabasePassword = *password;
        config::set(configuration);
    }
    return {};
}

int Tool::run(const std::vector<std::string>& args)
{
    Invocation invocation;
    std::vector<std::string> given; // options in the order seen, to check them against the command
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            invocation.arguments.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            // The help of the command named, wherever the option stands, or the whole usage.
            const std::string named = commandNamed(args);
            if (named.empty()) {
                m_out << usage();
                return kSuccess;
            }
            const Command* command = findCommand(named);
            if (!command)
                return usageError(looksLikeAWord(named) ? "unknown command " + named : "unknown command");
            m_out << commandHelp(*command);
            return kSuccess;
        }
        if (arg == "--version") {
            m_out << versionText();
            return kSuccess;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const Option* option = knownOption(name);
        if (option && !option->value.empty()) {
            if (inlineValue) {
                invocation.options[name] = *inlineValue;
                invocation.repeated[name].push_back(*inlineValue);
            } else if (i + 1 < args.size()) {
                invocation.options[name] = args[++i];
                invocation.repeated[name].push_back(args[i]);
            } else {
                return usageError(name + " needs " + option->needs);
            }
        } else if (option && !inlineValue) {
            invocation.options[name] = std::string();
        } else if (name.rfind("--password", 0) == 0 || name.rfind("-p", 0) == 0) {
            return usageError("a password is never given as an argument; use --password-file PATH or "
                              "ZORVIK_DB_PASSWORD");
        } else {
            return usageError("unknown option " + shownOption(name));
        }
        given.push_back(name);
    }

    if (invocation.arguments.empty())
        return usageError("no command given");
    const std::string name = invocation.arguments.front();
    invocation.arguments.erase(invocation.arguments.begin());
    const Command* command = findCommand(name);
    if (!command)
        return usageError(looksLikeAWord(name) ? "unknown command " + name : "unknown command");
    if (invocation.arguments.size() < command->minArguments() ||
        invocation.arguments.size() > command->maxArguments())
        return usageError("wrong number of arguments for " + name);
    for (const std::string& option : given)
        if (!isCommonOption(option) && !command->option(option))
            return usageError(option + " does not apply to " + name);
    for (const Option& option : command->options) {
        const std::optional<std::string> value = invocation.value(option.name);
        if (value && !option.choices.empty() &&
            std::find(option.choices.begin(), option.choices.end(), *value) == option.choices.end())
            return usageError(option.name + " takes " + option.needs +
                              (looksLikeAWord(*value) ? ", not " + *value : std::string()));
    }

    if (const jet::Result<void> applied = applyPassword(invocation.value("--password-file")); !applied)
        return m_context.fail(applied.error().message, kFileError);
    if (command->leavesOutFile(invocation.arguments.size())) {
        // The window's dictionary, brought up to date with a newer installed one first, as the
        // window's start does; a dry run writes nothing, that included.
        if (!invocation.has("--dry-run")) {
            if (const jet::Result<dictionary::UpgradeOutcome> upgrade = dictionary::UpgradeUserDictionary();
                !upgrade)
                m_context.note("the installed dictionary's new rows were not taken: " +
                               upgrade.error().message);
        }
        invocation.arguments.insert(invocation.arguments.begin(), utf8(dictionary::DictionaryPath()));
        invocation.configuredDictionary = true;
    }

    const int status = command->handler(m_context, invocation);
    m_out.flush();
    if (!m_out)
        return m_context.fail("cannot write to standard output", kFileError);
    return status;
}

} // namespace cli
