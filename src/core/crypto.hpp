#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane {

std::array<unsigned char, 32> sha256(std::string_view data);
// PBKDF2 with HMAC-SHA-256 (RFC 8018), a 32-byte key; throws AppError (Io) if the library fails.
std::array<unsigned char, 32> pbkdf2_sha256(std::string_view password, std::string_view salt, int iterations);
// Equal sizes and bytes, compared in a time that does not depend on where they differ.
bool equal_in_constant_time(std::string_view a, std::string_view b);
// Fills the buffer from the operating system's secure random source; throws AppError (Io) if it cannot.
void secure_random(unsigned char* out, std::size_t size);
// A random version-4 UUID in its 36-character lowercase hyphenated form.
std::string uuid_v4();

}  // namespace quorvane
