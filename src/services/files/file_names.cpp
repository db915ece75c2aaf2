/*
 * Shortens file names to a byte limit without splitting a character; both name functions rely on
 * the same cutting loop.
 */
#include "services/files/file_names.hpp"

#include "services/text/unicode_text.hpp"

namespace quorvane {

// The result is a view into the caller's text. With a limit of 2, "aăb" (1+2+1 bytes) gives "a",
// as the second character would end at byte 3.
std::string_view cut_on_character(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t len = text::decode_at(text, end).len;
        if (end + len > max_bytes) break;
        end += len;
    }
    return text.substr(0, end);
}

std::string fit_with_tail(std::string_view stem, std::string_view tail, std::size_t max_bytes) {
    // A tail that exactly fills the limit also lands here, and the stem is dropped.
    if (tail.size() >= max_bytes) return std::string(cut_on_character(tail, max_bytes));
    std::string out(cut_on_character(stem, max_bytes - tail.size()));
    out += tail;
    return out;
}

std::string fit_file_name(std::string_view name, std::size_t max_bytes) {
    if (name.size() <= max_bytes) return std::string(name);
    const std::size_t dot = name.rfind('.');
    // An extension that would leave no room for the name before it is no extension worth keeping.
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot >= max_bytes)
        return std::string(cut_on_character(name, max_bytes));
    // A 300-byte name ending in ".pdf" keeps at most 251 bytes before the dot at a limit of 255.
    return fit_with_tail(name.substr(0, dot), name.substr(dot), max_bytes);
}

}  // namespace quorvane
