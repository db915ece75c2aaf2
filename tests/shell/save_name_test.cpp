/*
 * Checks how a file name from a save dialog gets the extension of the chosen filter, and that odd
 * filter data leaves the path alone instead of failing.
 */
#include "shell/save_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::shell {
namespace {

using nlohmann::json;

// The extension is compared without regard to case, and only at the end of the last path
// component. "raport.pdf" under an xlsx filter therefore becomes "raport.pdf.xlsx".
TEST(SaveName, AddsTheFilterExtensionOnlyWhenTheTypedNameLacksIt) {
    const json pdf = json::parse(R"([{"name": "PDF", "extensions": ["pdf"]}])");
    const json xlsx = json::parse(R"([{"name": "Excel", "extensions": ["xlsx"]}])");
    // A filter may write its extension with the dot; the result must still have only one.
    const json dotted = json::parse(R"([{"name": "PDF", "extensions": [".pdf"]}])");
    // The "*" in the second filter admits any name, so nothing is added although the first filter
    // names pdf.
    const json any = json::parse(R"([{"name": "PDF", "extensions": ["pdf"]}, {"name": "Toate", "extensions": ["*"]}])");
    const json none = json::array();
    struct Case {
        std::string path;
        // A reference, so the filter values above must outlive the table of cases.
        const json& filters;
        std::string expected;
    };
    const Case cases[] = {
        {"/home/ana/Factura_FCT-1_2026", pdf, "/home/ana/Factura_FCT-1_2026.pdf"},
        {"/home/ana/Factura_FCT-1_2026.pdf", pdf, "/home/ana/Factura_FCT-1_2026.pdf"},
        {"/home/ana/FACTURA.PDF", pdf, "/home/ana/FACTURA.PDF"},
        // A dot inside the name is not an extension.
        {"/home/ana/Factura FCT.12", pdf, "/home/ana/Factura FCT.12.pdf"},
        {"/home/ana/raport.pdf", xlsx, "/home/ana/raport.pdf.xlsx"},
        {"/home/ana/factura.", pdf, "/home/ana/factura.pdf"},
        {"/home/ana/factura", dotted, "/home/ana/factura.pdf"},
        // A folder named like the extension does not count.
        {"/home/ana/x.pdf/factura", pdf, "/home/ana/x.pdf/factura.pdf"},
        {"/home/ana/factura", any, "/home/ana/factura"},
        {"/home/ana/factura", none, "/home/ana/factura"},
        {"", pdf, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(with_filter_extension(c.path, c.filters), c.expected) << c.path;
}

// Filters that are not an array, entries that are not objects and extensions that are not strings
// are passed over.
TEST(SaveName, IgnoresMalformedFilters) {
    EXPECT_EQ(with_filter_extension("/tmp/a", json("pdf")), "/tmp/a");
    EXPECT_EQ(with_filter_extension("/tmp/a", json::parse(R"([3, {"name": "x"}, {"extensions": [4]}])")), "/tmp/a");
    // The faulty first entry doesn't end the search; the usable one after it still supplies "zip".
    EXPECT_EQ(with_filter_extension("/tmp/a", json::parse(R"([3, {"extensions": ["zip"]}])")), "/tmp/a.zip");
}

}  // namespace
}  // namespace quorvane::shell
