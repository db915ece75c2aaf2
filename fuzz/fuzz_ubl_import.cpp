// The UBL import reader: only bytes that are not UTF-8 are refused, and with the Io error alone.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/app_error.hpp"
#include "services/import/xml_importer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        quorvane::read_invoice_from_ubl_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const quorvane::AppError& e) {
        if (e.kind() != quorvane::ErrorKind::Io) __builtin_trap();
    }
    return 0;
}
