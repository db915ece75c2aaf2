/*
 * Normalises the county, the city and the tax id of an address for the e-invoice using fixed
 * tables and text matching, with no state and no errors raised. The two address functions are
 * meant to run in order: county_iso_code produces the code, and normalize_bucharest_sector acts
 * only if that code is exactly RO-B. Sector detection goes from the most explicit form to the
 * vaguest, first in the city text and then in the street, and the first match wins.
 */
#include "services/einvoice/ro_address.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "services/text/unicode_text.hpp"

namespace quorvane::ro {

namespace {

// Codes without the RO- prefix, in upper case; the input is upper-cased before it is compared.
constexpr std::array<std::string_view, 42> kCountyCodes = {
    "AB", "AG", "AR", "B",  "BC", "BH", "BN", "BR", "BT", "BV", "BZ", "CJ", "CL", "CS",
    "CT", "CV", "DB", "DJ", "GJ", "GL", "GR", "HD", "HR", "IF", "IL", "IS", "MH", "MM",
    "MS", "NT", "OT", "PH", "SB", "SJ", "SM", "SV", "TL", "TM", "TR", "VL", "VN", "VS"};

// Lowercase county names, each without diacritics and with all of them (comma-below ș and ț),
// two-word names with a hyphen or one space.
constexpr std::pair<std::string_view, std::string_view> kCountyNames[] = {
    {"alba", "RO-AB"},
    {"arad", "RO-AR"},
    {"arges", "RO-AG"},
    {"argeș", "RO-AG"},
    {"bacau", "RO-BC"},
    {"bacău", "RO-BC"},
    {"bihor", "RO-BH"},
    {"bistrita-nasaud", "RO-BN"},
    {"bistrita nasaud", "RO-BN"},
    {"bistrița-năsăud", "RO-BN"},
    {"bistrița năsăud", "RO-BN"},
    {"botosani", "RO-BT"},
    {"botoșani", "RO-BT"},
    {"braila", "RO-BR"},
    {"brăila", "RO-BR"},
    {"brasov", "RO-BV"},
    {"brașov", "RO-BV"},
    {"bucuresti", "RO-B"},
    {"bucurești", "RO-B"},
    {"municipiul bucuresti", "RO-B"},
    {"municipiul bucurești", "RO-B"},
    {"buzau", "RO-BZ"},
    {"buzău", "RO-BZ"},
    {"calarasi", "RO-CL"},
    {"călărași", "RO-CL"},
    {"caras-severin", "RO-CS"},
    {"caras severin", "RO-CS"},
    {"caraș-severin", "RO-CS"},
    {"caraș severin", "RO-CS"},
    {"cluj", "RO-CJ"},
    {"constanta", "RO-CT"},
    {"constanța", "RO-CT"},
    {"covasna", "RO-CV"},
    {"dambovita", "RO-DB"},
    {"dâmbovița", "RO-DB"},
    {"dolj", "RO-DJ"},
    {"galati", "RO-GL"},
    {"galați", "RO-GL"},
    {"giurgiu", "RO-GR"},
    {"gorj", "RO-GJ"},
    {"harghita", "RO-HR"},
    {"hunedoara", "RO-HD"},
    {"ialomita", "RO-IL"},
    {"ialomița", "RO-IL"},
    {"iasi", "RO-IS"},
    {"iași", "RO-IS"},
    {"ilfov", "RO-IF"},
    {"maramures", "RO-MM"},
    {"maramureș", "RO-MM"},
    {"mehedinti", "RO-MH"},
    {"mehedinți", "RO-MH"},
    {"mures", "RO-MS"},
    {"mureș", "RO-MS"},
    {"neamt", "RO-NT"},
    {"neamț", "RO-NT"},
    {"olt", "RO-OT"},
    {"prahova", "RO-PH"},
    {"salaj", "RO-SJ"},
    {"sălaj", "RO-SJ"},
    {"satu mare", "RO-SM"},
    {"sibiu", "RO-SB"},
    {"suceava", "RO-SV"},
    {"teleorman", "RO-TR"},
    {"timis", "RO-TM"},
    {"timiș", "RO-TM"},
    {"tulcea", "RO-TL"},
    {"valcea", "RO-VL"},
    {"vâlcea", "RO-VL"},
    {"vaslui", "RO-VS"},
    {"vrancea", "RO-VN"},
};

constexpr std::string_view kBucharestCode = "RO-B";

// Bucharest has six sectors, so 0 and 7 to 9 are not accepted.
bool is_sector_digit(char c) { return c >= '1' && c <= '6'; }

std::string sector(char digit) { return std::string("SECTOR") + digit; }

// Step 5 of the sector rule: the first occurrence of a marker, then blanks and dots, then the digit.
std::optional<char> sector_after_marker(std::string_view street, std::string_view marker) {
    // Only the first occurrence is examined. If no digit follows it, the result is empty even when
    // the marker appears again later.
    std::size_t at = street.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t i = at + marker.size();
    while (i < street.size()) {
        text::Decoded d = text::decode_at(street, i);
        // Skips blanks and dots by code point, so a non-breaking space is not cut in half; an
        // invalid byte ends the skipping. For "sector. 3" the dot and the space are passed and 3
        // is returned.
        if (!(d.valid && (d.cp == '.' || text::is_white_space(d.cp)))) break;
        i += d.len;
    }
    if (i < street.size() && is_sector_digit(street[i])) return street[i];
    return std::nullopt;
}

// Step 6: the first word that is exactly "s" and a sector digit.
std::optional<char> sector_word(std::string_view street) {
    std::size_t i = 0;
    while (i < street.size()) {
        std::size_t start = i;
        while (i < street.size()) {
            text::Decoded d = text::decode_at(street, i);
            if (!(d.valid && text::is_alnum(d.cp))) break;
            i += d.len;
        }
        std::string_view word = street.substr(start, i - start);
        // The whole word must match, so "s3" counts but "bis3" or "s31" does not. In "str. lunga
        // s3" the words are str, lunga and s3, giving 3.
        if (word.size() == 2 && word[0] == 's' && is_sector_digit(word[1])) return word[1];
        if (i == start) i += text::decode_at(street, i).len;  // a separator
    }
    return std::nullopt;
}

}  // namespace

// Tries an ISO code, then a bare code, then a name, and otherwise returns the trimmed input. Empty
// input matches nothing and comes back empty.
std::string county_iso_code(std::string_view county) {
    std::string_view t = text::trim(county);
    // Accepted by shape alone, without a look at the table: RO-cj becomes RO-CJ.
    if (t.size() >= 3 && t.size() <= 5 && t.substr(0, 3) == "RO-") return text::to_upper(t);
    if (t.size() <= 3) {
        std::string upper = text::to_upper(t);
        if (std::find(kCountyCodes.begin(), kCountyCodes.end(), upper) != kCountyCodes.end()) return "RO-" + upper;
    }
    // Names are compared whole, so the table lists each accepted spelling; "Cluj" gives RO-CJ.
    std::string lower = text::to_lower(t);
    for (const auto& [name, code] : kCountyNames) {
        if (lower == name) return std::string(code);
    }
    return std::string(t);
}

// Expects the code as county_iso_code returns it; a bare "B" would leave the city untouched.
std::string normalize_bucharest_sector(std::string_view city, std::string_view county_code, std::string_view street) {
    if (county_code != kBucharestCode) return std::string(city);
    std::string_view trimmed = text::trim(city);
    std::string l = text::to_lower(trimmed);
    // Seven bytes means "sector" and one more character, so Sector3 only needs upper-casing.
    if (l.size() == 7 && l.starts_with("sector")) return text::to_upper(trimmed);

    std::string c;
    for (char ch : l) {
        if (ch != ' ' && ch != '.') c += ch;
    }
    // With blanks and dots removed, "Sect. 4" is sect4 and gives SECTOR4. The prefix test also
    // guarantees that c is not empty before back() is called.
    if (c.starts_with("sect") && is_sector_digit(c.back())) return sector(c.back());

    if (l.size() == 1 && is_sector_digit(l[0])) return sector(l[0]);
    if (l.size() == 2 && l[0] == 's' && is_sector_digit(l[1])) return sector(l[1]);

    std::string street_lower = text::to_lower(street);
    // The longest marker goes first; the abbreviations are tried only when it yields no digit.
    for (std::string_view marker : {"sector", "sect.", "sect "}) {
        if (auto digit = sector_after_marker(street_lower, marker)) return sector(*digit);
    }
    if (auto digit = sector_word(street_lower)) return sector(*digit);

    // The city is named without any sector, so the first one is used. Any other city text is
    // returned as it was typed.
    if (l.find("bucure") != std::string::npos || l == "b") return sector('1');
    return std::string(city);
}

std::string strip_ro_prefix(std::string_view tax_id) {
    while (tax_id.starts_with("RO")) tax_id.remove_prefix(2);
    return std::string(tax_id);
}

}  // namespace quorvane::ro
