#pragma once

// zorvik-dict's command line: checked against the command table (Command.h), then handed to the
// command. Output goes to out, errors to err; run() returns the exit status.

#include "cli/Command.h"
#include "jet/Result.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace cli {

class Tool {
public:
    Tool(std::ostream& out, std::ostream& err) : m_out(out), m_err(err), m_context(out, err) {}

    // args without the program name.
    int run(const std::vector<std::string>& args);

private:
    // Puts the password from --password-file or $ZORVIK_DB_PASSWORD in place of the configured one.
    jet::Result<void> applyPassword(const std::optional<std::string>& passwordFile);
    // The problem, if any, then the usage text, on standard error.
    int usageError(const std::string& problem);

    std::ostream& m_out;
    std::ostream& m_err;
    Context m_context;
};

} // namespace cli
