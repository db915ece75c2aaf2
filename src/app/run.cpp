/*
 * Moves the opened state into the shell and returns the shell's result.
 */
#include "app/run.hpp"

#include "app/startup.hpp"
#include "shell/shell.hpp"
#include "shell/startup_trace.hpp"

namespace quorvane {

int run(int argc, char** argv) {
    shell::startup_trace("main");
    auto state = open_app_state_or_report();
    // Called before the check, so a failed open reaches it too.
    shell::startup_trace("database open");
    if (!state) return kStartupFailureExitCode;
    return shell::run_shell(std::move(*state), argc, argv);
}

}  // namespace quorvane
