// The XLSX reader over an archive in memory: damaged archives and parts are refused with a message.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/app_error.hpp"
#include "services/import/spreadsheet/spreadsheet_import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto area = quorvane::read_xlsx_sheet_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
        quorvane::invoices_from_sheet(area);
    } catch (const quorvane::AppError& e) {
        if (e.kind() != quorvane::ErrorKind::Custom) __builtin_trap();
    }
    return 0;
}
