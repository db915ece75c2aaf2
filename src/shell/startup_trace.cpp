/*
 * Measures the age of the process and prints labelled steps of a start when the environment asks
 * for them. A step checks the cached switch first, so a start without tracing reads no process
 * record; the age is the boot clock now minus the start the kernel recorded.
 */
#include "shell/startup_trace.hpp"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace quorvane::shell {

double ms_since_process_start() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses: the fields are counted from after its last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // After the name come the state (field 3) ... the start time (field 22).
    for (int i = 3; i < 22; ++i) fields >> field;
    unsigned long long start_ticks = 0;
    if (!(fields >> start_ticks)) return -1;
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double now_ms = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    // With 100 ticks a second, a start at tick 12345 is 123450 ms after boot; at 123500 ms the age
    // is 50.
    return now_ms - static_cast<double>(start_ticks) * 1000.0 / static_cast<double>(ticks_per_second);
}

double epoch_ms() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool startup_trace_on() {
    static const bool on = [] {
        const char* value = std::getenv("QUORVANE_TRACE_STARTUP");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return on;
}

void startup_trace(std::string_view step) {
    if (!startup_trace_on()) return;
    // The length is passed explicitly because a string_view need not end in a zero byte.
    std::fprintf(stderr, "trace %8.1f %.*s\n", ms_since_process_start(), static_cast<int>(step.size()), step.data());
}

}  // namespace quorvane::shell
