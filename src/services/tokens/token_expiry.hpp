#pragma once

// The expiry instant of a stored access token: computed from "seconds from now", written in the
// RFC 3339 form the token store keeps (UTC, "+00:00", a fraction only when not zero), and read back
// from any RFC 3339 text for the status check.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// An instant as whole seconds since 1970-01-01T00:00:00Z and the nanoseconds past them (0..999999999).
struct Instant {
    std::int64_t secs = 0;
    std::int32_t nanos = 0;
    friend auto operator<=>(const Instant&, const Instant&) = default;
};

// The system clock at its full resolution.
Instant now_utc();

// now + seconds, or none when the sum leaves the representable range (years -262144 to +262143).
std::optional<Instant> add_seconds(Instant now, std::int64_t seconds);

// "2025-06-01T14:07:09.123456789+00:00"; years outside 0000..9999 carry their sign ("+10000", "-0001").
std::string format_expiry(Instant t);

// Reads "YYYY-MM-DD", "T"/"t"/blank, "hh:mm:ss", an optional fraction, and "Z"/"z" or "+hh:mm"/"-hh:mm";
// none for anything else (a year that is not four digits included).
std::optional<Instant> parse_rfc3339(std::string_view text);

}  // namespace quorvane
