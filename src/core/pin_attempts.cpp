#include "core/pin_attempts.hpp"

#include <algorithm>

namespace quorvane {

namespace {

constexpr std::int64_t kFreeEntries = 2;
constexpr std::chrono::seconds kLongestWait{15 * 60};
// Past this many the wait no longer grows; the count stops too, so that it never overflows.
constexpr std::int64_t kMostCounted = 1000;

}  // namespace

std::chrono::seconds PinAttempts::wait_after(std::int64_t wrong_entries) {
    if (wrong_entries <= kFreeEntries) return std::chrono::seconds{0};
    const std::int64_t doublings = wrong_entries - kFreeEntries;
    // 2^10 s is already past the longest wait.
    if (doublings >= 10) return kLongestWait;
    return std::min(std::chrono::seconds{std::int64_t{1} << doublings}, kLongestWait);
}

std::int64_t PinAttempts::begin(Record& record) const {
    Clock::time_point now;
    {
        std::lock_guard lock(mu_);
        now = now_();
    }
    const std::int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::int64_t wrong = std::clamp<std::int64_t>(record.wrong, 0, kMostCounted);
    if (now_ms < record.not_before_ms) {
        // A wait that ends further off than its count allows came from a clock since set back: it ends as the
        // count allows from now, so that it cannot last until the clock catches up.
        const std::int64_t allowed_ms = std::chrono::milliseconds(wait_after(wrong)).count();
        if (record.not_before_ms - now_ms > allowed_ms) record.not_before_ms = now_ms + allowed_ms;
        const std::int64_t left_ms = record.not_before_ms - now_ms;
        if (left_ms > 0) return (left_ms + 999) / 1000;
    }
    record.wrong = std::min(wrong + 1, kMostCounted);
    record.not_before_ms = now_ms + std::chrono::milliseconds(wait_after(record.wrong)).count();
    return 0;
}

}  // namespace quorvane
