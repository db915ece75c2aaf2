/*
 * Builds Romanian counts and lists for messages; the caller supplies the noun forms and the items.
 */
#include "core/count_text.hpp"

namespace quorvane {

std::string count_text(std::int64_t n, std::string_view one, std::string_view many) {
    // Negated in unsigned arithmetic because the lowest int64 has no positive counterpart.
    const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const std::string digits = std::to_string(magnitude);
    std::string out = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A point goes in wherever a multiple of three digits remains: 1500 gets one before its
        // second digit.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    out += ' ';
    if (magnitude == 1) return out.append(one);
    // The last two digits decide: 119 has tail 19 and takes no "de", while 120 does.
    const std::uint64_t tail = magnitude % 100;
    if (magnitude >= 20 && (tail == 0 || tail >= 20)) out += "de ";
    return out.append(many);
}

std::string join_and(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Only the last join uses the conjunction; an empty list gives an empty text.
        if (i > 0) out += i + 1 == items.size() ? " și " : ", ";
        out += items[i];
    }
    return out;
}

}  // namespace quorvane
