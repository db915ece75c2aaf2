/*
 * Wraps OpenSSL's digest, key derivation, comparison and random calls, turning a failed status
 * into an Io AppError so callers never handle return codes. uuid_v4 draws its bytes through
 * secure_random and therefore throws when that does.
 */
#include "core/crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>

#include "core/app_error.hpp"

namespace quorvane {

std::array<unsigned char, 32> sha256(std::string_view data) {
    std::array<unsigned char, 32> out{};
    unsigned int len = 0;
    // OpenSSL reports success as 1; the length must also fill the whole 32-byte array.
    if (EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha256(), nullptr) != 1 || len != out.size())
        throw AppError::io("SHA-256 digest failed");
    return out;
}

std::array<unsigned char, 32> pbkdf2_sha256(std::string_view password, std::string_view salt, int iterations) {
    std::array<unsigned char, 32> out{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1)
        throw AppError::io("PBKDF2 failed");
    return out;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
    // The size test has to come first: CRYPTO_memcmp reads a.size() bytes from both buffers and
    // would run past a shorter b.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void secure_random(unsigned char* out, std::size_t size) {
    if (RAND_bytes(out, static_cast<int>(size)) != 1) throw AppError::io("secure random source unavailable");
}

std::string uuid_v4() {
    unsigned char b[16];
    secure_random(b, sizeof b);
    // Puts the version, 4, in the high four bits and keeps the random low ones: 0xAB becomes 0x4B.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    // Sets the top two bits to the variant 10, so 0xFF becomes 0xBF and this byte's first digit is
    // 8, 9, a or b.
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    // Holds 32 hex digits, 4 hyphens and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

}  // namespace quorvane
