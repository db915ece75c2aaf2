#pragma once

#include <optional>

#include "app/app_state.hpp"

namespace quorvane {

// Every failure before the window opens ends the process with this code.
inline constexpr int kStartupFailureExitCode = 101;

// Start-up steps 1 and 2: open and migrate the database and form the state. Before that the token key's file and
// folder are made private again; after it, relay sessions past their lifetime are forgotten and the hidden partial
// files of downloads cut off by a crash are removed. On failure writes "Failed to initialize database: <debug form>" to
// standard error and returns none.
std::optional<AppState> open_app_state_or_report();

}  // namespace quorvane
