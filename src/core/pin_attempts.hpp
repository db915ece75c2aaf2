#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace quorvane {

// The rule of wrong PIN entries: after the second wrong entry in a row each further entry must wait twice as long
// as the one before (2 s, 4 s, 8 s ... at most 15 minutes). An entry asked for during the wait is refused at once
// without being checked, so a waiting company holds no worker. The count and the end of the wait are the
// company's own and are kept in the database (table pin_incercari) by the PIN commands, so that neither a
// restart nor another process starts them again; this class holds the rule and the clock. Thread-safe.
class PinAttempts {
public:
    // The wall clock: a wait must outlast the process that imposed it.
    using Clock = std::chrono::system_clock;
    using Now = std::function<Clock::time_point()>;

    // One company's record: wrong entries in a row, and the instant (milliseconds of the clock's epoch) before
    // which no entry is checked.
    struct Record {
        std::int64_t wrong = 0;
        std::int64_t not_before_ms = 0;
    };

    explicit PinAttempts(Now now = [] { return Clock::now(); }) : now_(std::move(now)) {}

    // Whole seconds (rounded up) until the company may try again; or 0 when it may now, and then `record` counts
    // this entry as wrong (until a right one clears it), so that entries sent together all count. A wait longer
    // than its count allows (the clock was set back) is cut in `record` to what the count allows from now. The
    // caller stores `record` back in either case.
    std::int64_t begin(Record& record) const;

    static std::chrono::seconds wait_after(std::int64_t wrong_entries);

    // Replaces the clock (tests).
    void use_clock(Now now) {
        std::lock_guard lock(mu_);
        now_ = std::move(now);
    }

private:
    mutable std::mutex mu_;
    Now now_;
};

}  // namespace quorvane
