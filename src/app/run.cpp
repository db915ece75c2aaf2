#include "app/run.hpp"

#include "app/startup.hpp"
#include "shell/shell.hpp"

namespace quorvane {

int run(int argc, char** argv) {
    auto state = open_app_state_or_report();
    if (!state) return kStartupFailureExitCode;
    return shell::run_shell(std::move(*state), argc, argv);
}

}  // namespace quorvane
