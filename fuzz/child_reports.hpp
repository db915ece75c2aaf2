#pragma once

// The XLS reader runs FreeXL in a forked child, and inside a fuzz target that child is a copy of the fuzzer with
// the fuzzer's crash handling. Left so, each of FreeXL's own overreads (contained by the child) would write a crash
// file and flood the log, and a fault of ours in the child could not be told from them. When the environment names
// a report prefix (QUORVANE_FUZZ_CHILD_REPORTS, set by tools/fuzz-smoke.sh), every child forked from then on
// - writes its sanitizer report to a file of its own (the prefix, ".", its process id), which the smoke run sorts:
//   a fault inside FreeXL is counted as contained, any other is a finding that fails the run;
// - ends at once after the report, writing no crash file of its own.

#include <pthread.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdlib>

namespace quorvane::fuzz {

// The exit status of a child ended by a sanitizer report.
inline constexpr int kReportedChildStatus = 86;

inline void report_children_apart() {
    static const char* prefix = std::getenv("QUORVANE_FUZZ_CHILD_REPORTS");
    if (prefix == nullptr || *prefix == '\0') return;
    ::pthread_atfork(nullptr, nullptr, [] {
        __sanitizer_set_report_path(prefix);
        __sanitizer_set_death_callback([] { ::_exit(kReportedChildStatus); });
    });
}

}  // namespace quorvane::fuzz
