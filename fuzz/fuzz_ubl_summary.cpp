// The summary reader of received invoices never fails on content and never reads past its input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/einvoice/ubl_parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto summary = quorvane::parse_ubl_summary(std::string_view(reinterpret_cast<const char*>(data), size));
    // A present text is never empty.
    if ((summary.numar_factura && summary.numar_factura->empty()) || (summary.emitent && summary.emitent->empty())) {
        __builtin_trap();
    }
    return 0;
}
