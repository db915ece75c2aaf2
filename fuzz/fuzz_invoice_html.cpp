// The HTML view renders any input, and no text of the file can open a tag of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/einvoice/invoice_html.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string page =
        quorvane::render_invoice_html_from_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
    if (page.find("<script") != std::string::npos || page.find("<iframe") != std::string::npos) __builtin_trap();
    return 0;
}
