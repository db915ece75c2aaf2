// The CSV reader and the grouping of rows into invoices.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/app_error.hpp"
#include "services/csv_importer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto records = quorvane::parse_csv(std::string_view(reinterpret_cast<const char*>(data), size));
        auto invoices = quorvane::invoices_from_csv_records(records);
        std::size_t lines = 0;
        for (const auto& inv : invoices) lines += inv.linii.size();
        std::size_t usable = 0;
        for (const auto& r : records) usable += r.size() >= 8 ? 1 : 0;
        if (lines != usable) __builtin_trap();  // every usable row is exactly one line
    } catch (const quorvane::AppError& e) {
        if (e.kind() != quorvane::ErrorKind::Csv) __builtin_trap();
    }
    return 0;
}
