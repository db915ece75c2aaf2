#include <gtest/gtest.h>

#include "support/process.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

// A shell that cannot build its window ends start-up like any other start-up failure: exit code 101 and a
// report, no window. The database was opened first, as start-up does it.
TEST(ShellStartup, NoDisplayEndsWithExitCode101) {
    test::TempDir dir;
    auto r = test::run_process({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", QUORVANE_EXE},
                               {"APPDATA=" + dir.path().string(), "ASAN_OPTIONS=detect_leaks=0"}, "");
    EXPECT_EQ(r.exit_code, 101) << r.err;
    EXPECT_NE(r.err.find("error while running the shell application: cannot open the display"), std::string::npos)
        << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "quorvane" / "quorvane.db"));
    // The web view's storage is made only once the window is built.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "ro.brindavel.quorvane" / "webview"));
}

}  // namespace
}  // namespace quorvane
