#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane {

// The longest file name (one path component) the file systems we write to accept, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The name cut to at most `max_bytes` bytes: the extension (from the last "." that is not the first character,
// when it leaves room for at least one character before it) is kept whole and the part before it is shortened,
// never inside a UTF-8 sequence. A name that fits comes back unchanged.
std::string fit_file_name(std::string_view name, std::size_t max_bytes = kMaxFileNameBytes);

// `stem` cut on a character boundary so that it followed by `tail` fits `max_bytes`; for names whose ending
// (an extension, a distinguishing suffix) must survive whole. A tail longer than the limit is itself cut.
std::string fit_with_tail(std::string_view stem, std::string_view tail, std::size_t max_bytes = kMaxFileNameBytes);

// The first bytes of `text`, at most `max_bytes`, ending on a character boundary: a UTF-8 sequence is never
// split (a stray byte counts as one character).
std::string_view cut_on_character(std::string_view text, std::size_t max_bytes);

}  // namespace quorvane
