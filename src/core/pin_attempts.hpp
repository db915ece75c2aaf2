#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace quorvane {

// Wrong PIN entries, per company, for the life of the process: after the second wrong entry in a row each further
// entry must wait twice as long as the one before (2 s, 4 s, 8 s ... at most 15 minutes). An entry asked for
// during the wait is refused at once without being checked, so a waiting company holds no worker and no lock.
// Thread-safe.
class PinAttempts {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    explicit PinAttempts(Now now = [] { return Clock::now(); }) : now_(std::move(now)) {}

    // Whole seconds (rounded up) until the company may try again; 0 when it may now, and then the entry is
    // counted as wrong until succeeded() says otherwise, so that entries sent together all count.
    std::int64_t begin(std::int64_t firma_id);
    // The entry was right, or a new PIN was set: the count starts again.
    void clear(std::int64_t firma_id);

    static std::chrono::seconds wait_after(int wrong_entries);

    // Replaces the clock (tests).
    void use_clock(Now now) {
        std::lock_guard lock(mu_);
        now_ = std::move(now);
    }

private:
    struct Entry {
        int wrong = 0;
        Clock::time_point not_before{};
    };
    std::mutex mu_;
    std::unordered_map<std::int64_t, Entry> entries_;
    Now now_;
};

}  // namespace quorvane
