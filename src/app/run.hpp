#pragma once

namespace quorvane {

// The program: opens the database (exit code 101 with a report on standard error when that fails),
// forms the application state and hands it to the shell until the window closes.
int run(int argc, char** argv);

}  // namespace quorvane
