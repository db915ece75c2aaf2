/*
 * Converts between instants and calendar text with integer arithmetic alone, using no time-zone
 * data. add_seconds keeps a sum within the year bounds, format_expiry splits the seconds into a
 * day number and a second of that day, and parse_rfc3339 goes the other way and takes the offset
 * off, so an Instant is in UTC on both sides. The two calendar helpers are inverses and count
 * years from 1 March, which puts the leap day last. Text that does not fit and sums out of range
 * give none, not an exception.
 */
#include "services/tokens/token_expiry.hpp"

#include <time.h>

#include <cstdio>

namespace quorvane {

namespace {

constexpr std::int64_t kSecsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (valid far beyond the years used here).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // January and February belong to the year before, so 1970-01-01 is worked out as a date of
    // year 1969.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March, by a formula that follows the run of 31 and 30 day months: 1 March gives
    // 0, 1 January gives (1530 + 2) / 5 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 has era 4 and day 135080 within it: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t y;
    unsigned m, d;
};

Civil civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing. Without that the last day of an era, 146096, would
    // land in year 400; with it, 145999 / 365 gives 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

constexpr std::int64_t kMinYear = -262144;
constexpr std::int64_t kMaxYear = 262143;

// Rounds down where plain division rounds toward zero. Second -1 must be day -1, which leaves
// 86399, the last second of 1969-12-31, and not a negative time of day.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Needs m in 1..12, since it indexes the table; parse_rfc3339 tests the month first for this
// reason.
unsigned days_in_month(std::int64_t y, unsigned m) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Reads exactly n ASCII digits at pos.
bool digits(std::string_view s, std::size_t& pos, std::size_t n, int& out) {
    // A failure leaves pos where it was, but out may already hold part of the number.
    if (pos + n > s.size()) return false;
    out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    pos += n;
    return true;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

Instant now_utc() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return {static_cast<std::int64_t>(ts.tv_sec), static_cast<std::int32_t>(ts.tv_nsec)};
}

std::optional<Instant> add_seconds(Instant now, std::int64_t seconds) {
    static const std::int64_t min_secs = days_from_civil(kMinYear, 1, 1) * kSecsPerDay;
    static const std::int64_t max_secs = days_from_civil(kMaxYear, 12, 31) * kSecsPerDay + kSecsPerDay - 1;
    std::int64_t sum = 0;
    // Signed overflow is undefined, so it is caught before the range is compared. The nanoseconds
    // pass through unchanged.
    if (__builtin_add_overflow(now.secs, seconds, &sum)) return std::nullopt;
    if (sum < min_secs || sum > max_secs) return std::nullopt;
    return Instant{sum, now.nanos};
}

std::string format_expiry(Instant t) {
    const std::int64_t days = floor_div(t.secs, kSecsPerDay);
    const std::int64_t sod = t.secs - days * kSecsPerDay;
    const Civil c = civil_from_days(days);
    char year[32];
    if (c.y >= 0 && c.y <= 9999)
        std::snprintf(year, sizeof year, "%04lld", static_cast<long long>(c.y));
    else if (c.y > 9999)
        std::snprintf(year, sizeof year, "+%lld", static_cast<long long>(c.y));
    else
        std::snprintf(year, sizeof year, "-%04lld", static_cast<long long>(-c.y));
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s-%02u-%02uT%02d:%02d:%02d", year, c.m, c.d, static_cast<int>(sod / 3600),
                  static_cast<int>(sod / 60 % 60), static_cast<int>(sod % 60));
    std::string out = buf;
    // Uses the shortest of three, six or nine digits that loses nothing: 500000000 gives ".500",
    // 120000 gives ".000120", 1500 gives ".000001500".
    if (t.nanos != 0) {
        char frac[16];
        if (t.nanos % 1000000 == 0)
            std::snprintf(frac, sizeof frac, ".%03d", t.nanos / 1000000);
        else if (t.nanos % 1000 == 0)
            std::snprintf(frac, sizeof frac, ".%06d", t.nanos / 1000);
        else
            std::snprintf(frac, sizeof frac, ".%09d", t.nanos);
        out += frac;
    }
    out += "+00:00";
    return out;
}

std::optional<Instant> parse_rfc3339(std::string_view s) {
    std::size_t pos = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    if (!digits(s, pos, 4, y) || !expect(s, pos, '-') || !digits(s, pos, 2, mo) || !expect(s, pos, '-') ||
        !digits(s, pos, 2, d))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || static_cast<unsigned>(d) > days_in_month(y, static_cast<unsigned>(mo)))
        return std::nullopt;
    if (pos >= s.size() || (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ')) return std::nullopt;
    ++pos;
    if (!digits(s, pos, 2, h) || !expect(s, pos, ':') || !digits(s, pos, 2, mi) || !expect(s, pos, ':') ||
        !digits(s, pos, 2, sec))
        return std::nullopt;
    // A leap second (60) is accepted and counts as the start of the next minute.
    if (h > 23 || mi > 59 || sec > 60) return std::nullopt;
    std::int32_t nanos = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        std::size_t start = pos;
        // The first digit is worth 10^8 nanoseconds, so ".25" adds 200000000 and 50000000. After
        // nine digits the scale is 0.
        std::int32_t scale = 100000000;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            nanos += (s[pos] - '0') * scale;  // digits past the ninth are dropped
            scale /= 10;
            ++pos;
        }
        if (pos == start) return std::nullopt;
    }
    if (pos >= s.size()) return std::nullopt;
    std::int64_t offset = 0;
    if (s[pos] == 'Z' || s[pos] == 'z') {
        ++pos;
    } else if (s[pos] == '+' || s[pos] == '-') {
        const int sign = s[pos] == '-' ? -1 : 1;
        ++pos;
        int oh = 0, om = 0;
        if (!digits(s, pos, 2, oh) || !expect(s, pos, ':') || !digits(s, pos, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        offset = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    // Text left over after the offset refuses the whole value.
    if (pos != s.size()) return std::nullopt;
    // The offset is how far local time is ahead of UTC, so it is subtracted: 14:00:00+02:00
    // becomes 12:00:00 UTC.
    const std::int64_t local = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * kSecsPerDay +
                               h * 3600 + mi * 60 + sec;
    return Instant{local - offset, nanos};
}

}  // namespace quorvane
