// The CSV reader and the grouping of rows into invoices.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/app_error.hpp"
#include "services/import/spreadsheet/spreadsheet_import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto csv = quorvane::parse_csv(std::string_view(reinterpret_cast<const char*>(data), size));
        std::size_t rows = 0;
        for (const auto& r : csv.records) {
            for (const auto& f : r.fields) {
                if (!f.empty()) {
                    ++rows;
                    break;
                }
            }
        }
        try {
            auto invoices = quorvane::invoices_from_csv_records(csv);
            std::size_t lines = 0;
            for (const auto& inv : invoices) lines += inv.linii.size();
            if (lines != rows) __builtin_trap();  // every row with a value is exactly one line, or an error
        } catch (const quorvane::AppError& e) {
            if (e.kind() != quorvane::ErrorKind::Custom) __builtin_trap();  // a row the import refuses
        }
    } catch (const quorvane::AppError& e) {
        if (e.kind() != quorvane::ErrorKind::Csv) __builtin_trap();
    }
    return 0;
}
