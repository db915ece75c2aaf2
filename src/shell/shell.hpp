#pragma once

#include "app/app_state.hpp"

namespace quorvane::shell {

// Builds the window over the embedded interface and runs the event loop until the window closes.
// Returns the process exit code (101 for any failure before the window opens).
int run_shell(AppState state, int argc, char** argv);

}  // namespace quorvane::shell
