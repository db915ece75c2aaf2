// The document view over received files of deeply nested elements: files of 1, 2, 4 and 8 MB, each element
// holding a text. The time per megabyte must stay flat as the depth grows; a renderer that looks through the
// whole stack of open elements for every text grows with the square of the depth (2 MB once took 99 s).
//
// Usage: invoice_html_bench [largest size in MB=8]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "services/einvoice/invoice_html.hpp"

namespace {

std::string nested(std::size_t bytes) {
    const std::size_t depth = bytes / 8;  // "<x>t" and "</x>"
    std::string doc = "<Invoice><cac:AccountingSupplierParty>";
    doc.reserve(bytes + 128);
    for (std::size_t i = 0; i < depth; ++i) doc += "<x>t";
    for (std::size_t i = 0; i < depth; ++i) doc += "</x>";
    return doc + "</cac:AccountingSupplierParty></Invoice>";
}

}  // namespace

int main(int argc, char** argv) {
    const int largest = argc > 1 ? std::atoi(argv[1]) : 8;
    std::printf("%8s %10s %12s %10s\n", "MB", "depth", "seconds", "s/MB");
    for (int mb = 1; mb <= largest; mb *= 2) {
        const std::string doc = nested(static_cast<std::size_t>(mb) << 20);
        const auto start = std::chrono::steady_clock::now();
        const std::string page = quorvane::render_invoice_html_from_bytes(doc);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (page.find("TOTAL DE PLATA") == std::string::npos) return 1;
        std::printf("%8d %10zu %12.3f %10.3f\n", mb, doc.size() / 8, s, s / mb);
    }
    return 0;
}
