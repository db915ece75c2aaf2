#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// Trims Unicode white space (the White_Space property) from both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace quorvane
