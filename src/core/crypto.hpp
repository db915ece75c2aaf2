#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane {

std::array<unsigned char, 32> sha256(std::string_view data);
// Fills the buffer from the operating system's secure random source; throws AppError (Io) if it cannot.
void secure_random(unsigned char* out, std::size_t size);
// A random version-4 UUID in its 36-character lowercase hyphenated form.
std::string uuid_v4();

}  // namespace quorvane
