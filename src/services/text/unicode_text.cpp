/*
 * Classifies, trims and case-maps UTF-8 one decoded character at a time. ASCII is handled
 * directly, and other characters go to the C library tables through a shared locale object. A
 * malformed byte decodes as an invalid item of length 1, so each loop still advances and can carry
 * the byte through unchanged.
 */
#include "services/text/unicode_text.hpp"

#include <locale.h>
#include <wctype.h>

namespace quorvane::text {

namespace {

// The C.UTF-8 locale carries the Unicode character tables of the C library; it ships with every
// glibc system. Without it only ASCII is mapped, which still covers every county code.
locale_t unicode_locale() {
    // Created once on first use and kept for the life of the process, as all later lookups share
    // it.
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

// Maps one code point to one code point, so a mapping that needs two letters, such as ß to SS,
// cannot be produced.
char32_t map_case(char32_t cp, bool upper) {
    if (cp < 0x80) {
        if (upper && cp >= 'a' && cp <= 'z') return cp - 32;
        if (!upper && cp >= 'A' && cp <= 'Z') return cp + 32;
        return cp;
    }
    locale_t loc = unicode_locale();
    if (loc == static_cast<locale_t>(nullptr)) return cp;
    auto wc = static_cast<wint_t>(cp);
    return static_cast<char32_t>(upper ? towupper_l(wc, loc) : towlower_l(wc, loc));
}

// U+0219 takes the two-byte branch: 0x219 >> 6 is 8, giving C8, and the low six bits 0x19 give 99.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string map_text(std::string_view s, bool upper) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        Decoded d = decode_at(s, i);
        if (d.valid) {
            append_utf8(out, map_case(d.cp, upper));
        } else {
            out.append(s.substr(i, d.len));
        }
        // Advances by the length read, not written, since the two can differ: the two-byte ı has
        // the one-byte capital I.
        i += d.len;
    }
    return out;
}

}  // namespace

// `pos` must be below s.size(), because the first byte is read unchecked.
Decoded decode_at(std::string_view s, std::size_t pos) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(pos);
    if (c < 0x80) return {c, 1, true};
    std::size_t len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || pos + len > s.size()) return {c, 1, false};
    // The shift leaves the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3 and 0x07
    // for 4.
    char32_t cp = c & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) {
        unsigned char b = byte(pos + k);
        // Only the lead byte is given up, so in C8 41 the C8 is stray and the next call still
        // reads "A".
        if ((b & 0xC0) != 0x80) return {c, 1, false};
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {c, 1, false};
    return {cp, len, true};
}

bool is_white_space(char32_t cp) {
    // The same ranges stand in text_rules.cpp; the two trims agree on white space only while both
    // lists match.
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

bool is_alnum(char32_t cp) {
    if (cp < 0x80) return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    locale_t loc = unicode_locale();
    if (loc == static_cast<locale_t>(nullptr)) return false;
    return iswalnum_l(static_cast<wint_t>(cp), loc) != 0;
}

std::string_view trim(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        Decoded d = decode_at(s, begin);
        if (!d.valid || !is_white_space(d.cp)) break;
        begin += d.len;
    }
    // Scans forward and moves `end` past each character that is not white space. For " a b " begin
    // is 1 and end goes 2, then 4, leaving "a b"; all-blank text leaves end at begin, an empty
    // view.
    std::size_t end = begin;
    for (std::size_t i = begin; i < s.size();) {
        Decoded d = decode_at(s, i);
        i += d.len;
        if (!d.valid || !is_white_space(d.cp)) end = i;
    }
    return s.substr(begin, end - begin);
}

std::string to_lower(std::string_view s) { return map_text(s, false); }
std::string to_upper(std::string_view s) { return map_text(s, true); }

}  // namespace quorvane::text
