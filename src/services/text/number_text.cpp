/*
 * Converts between text and numbers independently of the process locale. Reading checks the whole
 * text against a strict grammar before or after the library conversion and returns nothing on a
 * mismatch. Writing handles NaN and infinities first, then formats into a fixed stack buffer.
 */
#include "services/text/number_text.hpp"

#include <locale.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quorvane {

namespace {

// Only `a` is folded, so `b` must already be lower case.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// strtod under the "C" locale, whatever the process's locale is (the window toolkit sets the user's).
locale_t c_locale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

// The grammar is checked by hand because strtod also takes leading blanks and hexadecimal and
// ignores trailing text. "-1.5e3" passes as -1500, "1." and ".5" pass, "." has no digit, and "1,5"
// stops at the comma.
std::optional<double> parse_decimal(std::string_view text) {
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (iequals(body, "inf") || iequals(body, "infinity")) {
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (iequals(body, "nan")) return negative ? -std::nan("") : std::nan("");

    std::size_t i = 0, digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && is_digit(body[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < body.size() && is_digit(body[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != body.size()) return std::nullopt;

    // strtod needs a terminated string, which a view does not promise. The copy is of `text`, not
    // `body`, so the sign is kept.
    std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, c_locale());
}

std::optional<std::int64_t> parse_int64(std::string_view text) {
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        // from_chars accepts a minus but no plus; with the plus removed, "+-5" would otherwise
        // read as -5.
        if (!text.empty() && text[0] == '-') return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::string shortest_decimal(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The largest double has 309 integer digits and the smallest needs under 330 characters, so
    // 400 is enough.
    std::array<char, 400> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    if (ec != std::errc()) return "0";
    return std::string(buf.data(), end);
}

std::string fixed_decimal(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::array<char, 400> buf{};
    // 0.125 with two decimals gives "0.12", unlike round_money, which gives 0.13. A `decimals` too
    // large for the buffer ends in "0".
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "0";
    return std::string(buf.data(), end);
}

}  // namespace quorvane
