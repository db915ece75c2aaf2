/*
 * Trims and validates UTF-8 through one strict decoder that reports length 0 for a malformed
 * sequence. The trim stops at such a sequence and keeps it as text, while the validity check fails
 * on it.
 */
#include "services/text/text_rules.hpp"

namespace quorvane {

namespace {

// U+200B and U+FEFF are not in the list, so a zero-width space or byte order mark is not trimmed.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the well-formed UTF-8 sequence starting at `i`; returns its length, 0 when there is none.
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& out) {
    // char may be signed; without the cast, bytes from 0x80 up would turn negative and break the
    // comparisons and shifts.
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        out = c;
        return 1;
    }
    std::size_t len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    char32_t v = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b(i + k) & 0x3F);
    }
    // C0 80 decodes to 0, which fits in one byte, so it is refused as overlong.
    if ((len == 2 && v < 0x80) || (len == 3 && v < 0x800) || (len == 4 && v < 0x10000) || v > 0x10FFFF ||
        (v >= 0xD800 && v <= 0xDFFF)) {
        return 0;
    }
    out = v;
    return len;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t c = 0;
        std::size_t len = decode_at(text, begin, c);
        if (len == 0 || !is_white_space(c)) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the first byte of the last character (at most 4 bytes).
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        char32_t c = 0;
        std::size_t len = decode_at(text, start, c);
        // The sequence must end exactly at `end`. For a space followed by a stray 0x80, the step
        // back lands on the space, whose length 1 differs from 2, so both bytes stay.
        if (len != end - start || !is_white_space(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t c = 0;
        std::size_t len = decode_at(bytes, i, c);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

}  // namespace quorvane
