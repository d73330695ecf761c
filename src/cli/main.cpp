#include "cli/Tool.h"

#include <iostream>
#include <string>
#include <sys/prctl.h>
#include <vector>

int main(int argc, char** argv)
{
    // The tool holds the database password while it runs: no core dump or ptrace attach by another
    // process of the user may read it out.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    cli::Tool tool(std::cout, std::cerr);
    return tool.run(args);
}
