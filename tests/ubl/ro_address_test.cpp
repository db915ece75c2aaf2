#include "services/einvoice/ro_address.hpp"

#include <gtest/gtest.h>

#include "services/text/unicode_text.hpp"

namespace quorvane {
namespace {

TEST(RoAddress, CountyIsoCode) {
    struct Case {
        const char* county;
        const char* code;
    };
    const Case cases[] = {
        // names, with and without diacritics, any case, trimmed
        {"Cluj", "RO-CJ"},
        {"CLUJ", "RO-CJ"},
        {"Caraș Severin", "RO-CS"},
        {"CARAS-SEVERIN", "RO-CS"},
        {"caraș-severin", "RO-CS"},
        {"Bistrița-Năsăud", "RO-BN"},
        {"BISTRIȚA NĂSĂUD", "RO-BN"},
        {"Municipiul București", "RO-B"},
        {"Bucuresti", "RO-B"},
        {"Satu Mare", "RO-SM"},
        {"Vâlcea", "RO-VL"},
        {"\tDâmbovița\u00A0", "RO-DB"},  // tab and no-break space are white space too
        // codes
        {" CJ ", "RO-CJ"},
        {"cj", "RO-CJ"},
        {"b", "RO-B"},
        {"Vs", "RO-VS"},
        // "RO-" codes: uppercased, not checked against the list
        {"RO-CJ", "RO-CJ"},
        {"RO-cj", "RO-CJ"},
        {"RO-XY", "RO-XY"},
        {" RO-b ", "RO-B"},
        // passed through as typed, trimmed
        {"ro-cj", "ro-cj"},
        {"Jud. Cluj", "Jud. Cluj"},
        {"Satu-Mare", "Satu-Mare"},
        {"Vîlcea", "Vîlcea"},
        {"Argeş", "Argeş"},                      // cedilla ş is not the comma-below letter
        {"Bistrița-Nasaud", "Bistrița-Nasaud"},  // only some of the diacritics
        {"XX", "XX"},
        {"RO-ABCD", "RO-ABCD"},  // 7 bytes: not an RO- code, not a name
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ro::county_iso_code(c.county), c.code) << "county '" << c.county << "'";
}

TEST(RoAddress, BucharestSector) {
    struct Case {
        const char* city;
        const char* county_code;
        const char* street;
        const char* result;
    };
    const Case cases[] = {
        // not Bucharest: the city unchanged, whatever the street says
        {"Cluj-Napoca", "RO-CJ", "Str. X, Sector 3", "Cluj-Napoca"},
        {"Sector 3", "RO-IF", "", "Sector 3"},
        // from the city text
        {"Sector3", "RO-B", "", "SECTOR3"},
        {" sectorA ", "RO-B", "", "SECTORA"},
        {"Sectorul 2", "RO-B", "", "SECTOR2"},
        {"Sect. 4", "RO-B", "", "SECTOR4"},
        {"sect5", "RO-B", "", "SECTOR5"},
        {"Sector 6", "RO-B", "Str. Y, Sector 2", "SECTOR6"},
        {"3", "RO-B", "", "SECTOR3"},
        {"S5", "RO-B", "", "SECTOR5"},
        {"Sector 7", "RO-B", "", "Sector 7"},
        // from the street text
        {"București", "RO-B", "Str. Lalelelor 5, Sector 6", "SECTOR6"},
        {"București", "RO-B", "Bd. Unirii 10, sect.6", "SECTOR6"},
        {"București", "RO-B", "Bd. Unirii 10, sect. 6", "SECTOR6"},
        {"București", "RO-B", "Bd. Unirii 10, sect.\t5", "SECTOR5"},
        {"București", "RO-B", "Bd. Unirii 10, sector . 5", "SECTOR5"},
        {"București", "RO-B", "Bl. 4, S3", "SECTOR3"},
        {"București", "RO-B", "Bl. s7, s3", "SECTOR3"},
        // markers that do not lead to a digit; only the first "sector" is examined
        {"București", "RO-B", "Sector: 1", "SECTOR1"},
        {"București", "RO-B", "sectorul 5", "SECTOR1"},
        {"București", "RO-B", "sector x, sector 3", "SECTOR1"},
        {"București", "RO-B", "Bl. s3a", "SECTOR1"},
        {"București", "RO-B", "Bl. ș3", "SECTOR1"},
        {"Sectorul 2, București", "RO-B", "", "SECTOR1"},
        {"b", "RO-B", "", "SECTOR1"},
        // nothing found: the city unchanged
        {"Voluntari", "RO-B", "Str. Mare 1", "Voluntari"},
        {" Otopeni ", "RO-B", "", " Otopeni "},
        {"-", "RO-B", "-", "-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ro::normalize_bucharest_sector(c.city, c.county_code, c.street), c.result)
            << "city '" << c.city << "' street '" << c.street << "'";
    }
}

TEST(RoAddress, StripRoPrefix) {
    const std::pair<const char*, const char*> cases[] = {
        {"RO123", "123"},     {"RORO123", "123"}, {"123", "123"}, {"ro123", "ro123"},
        {" RO123", " RO123"}, {"RO", ""},         {"", ""},       {"DE811234567", "DE811234567"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ro::strip_ro_prefix(in), out) << in;
}

TEST(UnicodeText, TrimAndCaseKeepWhatIsNotTextUnchanged) {
    EXPECT_EQ(text::trim("\u2003 a b \r\n\u3000"), "a b");
    EXPECT_EQ(text::trim(" \xff "), "\xff");  // a stray byte is kept, never a space
    EXPECT_EQ(text::to_upper("ăâîșț ĂÂÎȘȚ abc"), "ĂÂÎȘȚ ĂÂÎȘȚ ABC");
    EXPECT_EQ(text::to_lower("ĂÂÎȘȚ Ş ABC"), "ăâîșț ş abc");
    EXPECT_EQ(text::to_lower("A\xc3("), "a\xc3(");  // a cut sequence passes through
}

}  // namespace
}  // namespace quorvane
