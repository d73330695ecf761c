#include "cli/Tool.h"

#include "cli/Input.h"
#include "config/Configuration.h"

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

} // namespace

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
        const jet::Result<std::string> text = readFile(*passwordFile, true);
        if (!text)
            return jet::Error{"password file " + text.error().message};
        // The first line, without its line end.
        const std::size_t end = text->find_first_of("\r\n");
        password = text->substr(0, end);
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
            m_out << usage();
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
        } else if (name.rfind("--password", 0) == 0 || name == "-p") {
            return usageError("a password is never given as an argument; use --password-file PATH or "
                              "ZORVIK_DB_PASSWORD");
        } else {
            return usageError("unknown option " + name);
        }
        given.push_back(name);
    }

    if (invocation.arguments.empty())
        return usageError("no command given");
    const std::string name = invocation.arguments.front();
    invocation.arguments.erase(invocation.arguments.begin());
    const Command* command = findCommand(name);
    if (!command)
        return usageError("unknown command " + name);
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
            return usageError(option.name + " takes " + option.needs + ", not " + *value);
    }

    if (const jet::Result<void> applied = applyPassword(invocation.value("--password-file")); !applied)
        return m_context.fail(applied.error().message, kFileError);

    const int status = command->handler(m_context, invocation);
    m_out.flush();
    if (!m_out)
        return m_context.fail("cannot write to standard output", kFileError);
    return status;
}

} // namespace cli
