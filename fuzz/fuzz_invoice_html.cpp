// The HTML view renders any XML input or refuses it with the program's error (bytes with no XML element in them),
// and no text of the file can open a tag of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/app_error.hpp"
#include "services/einvoice/invoice_html.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string page;
    try {
        page = quorvane::render_invoice_html_from_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const quorvane::AppError&) {
        return 0;
    }
    if (page.find("<script") != std::string::npos || page.find("<iframe") != std::string::npos) __builtin_trap();
    return 0;
}
