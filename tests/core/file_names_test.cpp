#include "services/files/file_names.hpp"

#include <gtest/gtest.h>

#include "services/text/text_rules.hpp"

namespace quorvane {
namespace {

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(FileNames, CutToTheLimitOnACharacterBoundaryKeepingTheExtension) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"Factura_FA-1_2025.pdf", "Factura_FA-1_2025.pdf"},
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string(300, 'a') + ".pdf", std::string(251, 'a') + ".pdf"},
        // Two-byte letters: 251 bytes of room hold 125 of them, never half of the 126th.
        {repeat("ș", 200) + ".pdf", repeat("ș", 125) + ".pdf"},
        // Three-byte characters, no extension: 85 of them are 255 bytes.
        {repeat("€", 100), repeat("€", 85)},
        // A leading dot starts no extension; a "extension" with no room before it is cut like the rest.
        {"." + std::string(300, 'b'), "." + std::string(254, 'b')},
        {"a." + std::string(300, 'c'), "a." + std::string(253, 'c')},
        {std::string(280, 'd') + ".tar.gz", std::string(252, 'd') + ".gz"},
    };
    for (const auto& c : cases) {
        const std::string fitted = fit_file_name(c.name);
        EXPECT_EQ(fitted, c.expected) << c.name.size();
        EXPECT_LE(fitted.size(), kMaxFileNameBytes);
        EXPECT_TRUE(is_valid_utf8(fitted));
    }
    EXPECT_EQ(fit_file_name("abcdef.xml", 8), "abcd.xml");
    EXPECT_EQ(fit_with_tail(repeat("ă", 10), "_7-id3.xml", 15), "ăă_7-id3.xml");
    EXPECT_EQ(cut_on_character("aă", 2), "a");
}

}  // namespace
}  // namespace quorvane
