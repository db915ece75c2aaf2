// Faults planted on purpose, run only by `tools/fuzz-smoke.sh --self-test`, which checks that each one fails the
// smoke run. QUORVANE_PLANT chooses the fault, reached by any input that begins with "PLANT":
// - "parent": a heap overread in the fuzzer's own process;
// - "child": the same in a forked child that keeps the fuzzer's crash handling, so the run itself goes on to
//   its end and only the crash file the child leaves tells of it;
// - "child-report": the same in a child set up as the XLS reader's is, whose report must not pass for one of
//   FreeXL's contained faults;
// - "bad-call": in such a child, a call into FreeXL with a handle it never gave: the fault begins inside FreeXL,
//   but the call was ours, so it must not pass for one of FreeXL's contained faults either.
#include <freexl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "child_reports.hpp"

namespace {

std::string_view plant() {
    const char* mode = std::getenv("QUORVANE_PLANT");
    return mode != nullptr ? mode : "";
}

[[gnu::noinline]] int overread(std::size_t size) {
    std::vector<char> buffer(size + 1);
    return static_cast<volatile char*>(buffer.data())[size + 16];
}

// A handle FreeXL never gave, pointing at memory no one mapped.
[[gnu::noinline]] int bad_call() {
    const void* handle = reinterpret_cast<const void*>(std::uintptr_t{0x1000});
    FreeXL_CellValue value;
    return freexl_get_cell_value(handle, 0, 0, &value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    if (plant() == "child-report" || plant() == "bad-call") quorvane::fuzz::report_children_apart();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5 || std::memcmp(data, "PLANT", 5) != 0) return 0;
    if (plant() == "parent") return overread(size);
    if (plant() == "child" || plant() == "child-report" || plant() == "bad-call") {
        pid_t pid = ::fork();
        if (pid == 0) ::_exit((plant() == "bad-call" ? bad_call() : overread(size)) == 0 ? 0 : 1);
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
    }
    return 0;
}
