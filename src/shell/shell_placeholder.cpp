#include <cstdio>

#include "shell/shell.hpp"

namespace quorvane::shell {

// Until the window lands, the program opens its data and stops; quorvane-cli drives the commands.
int run_shell(AppState /*state*/, int /*argc*/, char** /*argv*/) {
    std::fprintf(stderr, "quorvane: the window is not available in this build; use quorvane-cli\n");
    return 0;
}

}  // namespace quorvane::shell
