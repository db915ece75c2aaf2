// The XLS reader (FreeXL reads from a path, so each input goes through a temporary file).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "child_reports.hpp"
#include "core/app_error.hpp"
#include "services/import/spreadsheet/spreadsheet_import.hpp"

// libFuzzer calls this once before the first input, so the fork handler is in place before the
// reader forks any child.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    quorvane::fuzz::report_children_apart();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once per process; the process id keeps fuzzers running side by side from overwriting
    // each other's file.
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir != nullptr ? dir : "/tmp") + "/quorvane-fuzz-" + std::to_string(::getpid()) + ".xls";
    }();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    // Closing flushes the buffered bytes, so the reader finds the whole input under the path.
    std::fclose(f);
    try {
        auto area = quorvane::read_xls_sheet(path);
        quorvane::invoices_from_sheet(area);
    } catch (const quorvane::AppError& e) {
        // Refusing a file is a normal outcome, but only with this kind of error; any other kind
        // counts as a finding.
        if (e.kind() != quorvane::ErrorKind::Custom) __builtin_trap();
    }
    std::remove(path.c_str());
    return 0;
}
