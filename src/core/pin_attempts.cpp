#include "core/pin_attempts.hpp"

#include <algorithm>

namespace quorvane {

namespace {

constexpr int kFreeEntries = 2;
constexpr std::chrono::seconds kLongestWait{15 * 60};

}  // namespace

std::chrono::seconds PinAttempts::wait_after(int wrong_entries) {
    if (wrong_entries <= kFreeEntries) return std::chrono::seconds{0};
    const int doublings = wrong_entries - kFreeEntries;
    // 2^10 s is already past the longest wait.
    if (doublings >= 10) return kLongestWait;
    return std::min(std::chrono::seconds{std::int64_t{1} << doublings}, kLongestWait);
}

std::int64_t PinAttempts::begin(std::int64_t firma_id) {
    std::lock_guard lock(mu_);
    Entry& e = entries_[firma_id];
    const Clock::time_point now = now_();
    if (now < e.not_before) {
        const auto left = std::chrono::ceil<std::chrono::seconds>(e.not_before - now);
        return std::max<std::int64_t>(left.count(), 1);
    }
    e.wrong = std::min(e.wrong + 1, 1000);
    e.not_before = now + wait_after(e.wrong);
    return 0;
}

void PinAttempts::clear(std::int64_t firma_id) {
    std::lock_guard lock(mu_);
    entries_.erase(firma_id);
}

}  // namespace quorvane
