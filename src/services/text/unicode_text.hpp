#pragma once

// Small Unicode text rules over UTF-8: white space, simple case mapping and letter/digit classes.
// Bytes that are not valid UTF-8 are kept as they are, count as neither space nor letter, and are
// never case-mapped, so a stored text that is not clean UTF-8 still comes out unchanged where untouched.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane::text {

// One decoded character: its code point and byte length; `valid` is false for a stray byte (length 1).
struct Decoded {
    char32_t cp = 0;
    std::size_t len = 1;
    bool valid = false;
};
Decoded decode_at(std::string_view s, std::size_t pos);

// Unicode White_Space property (spaces, tabs, line breaks, NBSP and the other separators).
bool is_white_space(char32_t cp);
// Alphabetic or numeric character of any script.
bool is_alnum(char32_t cp);

// The text without leading and trailing Unicode white space.
std::string_view trim(std::string_view s);
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

}  // namespace quorvane::text
