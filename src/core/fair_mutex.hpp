#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace quorvane {

// A first-come-first-served lock around one value. Waiters are served strictly in the order they
// asked (ticket order), so a burst of commands cannot starve an earlier one.
template <class T>
class FairMutex {
public:
    explicit FairMutex(T value) : value_(std::move(value)) {}

    class Guard {
    public:
        explicit Guard(FairMutex& m) : m_(&m) {}
        Guard(Guard&& o) noexcept : m_(std::exchange(o.m_, nullptr)) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() {
            if (m_) m_->release();
        }
        T& operator*() const { return m_->value_; }
        T* operator->() const { return &m_->value_; }

    private:
        FairMutex* m_;
    };

    Guard lock() {
        std::unique_lock lk(mu_);
        std::uint64_t ticket = next_ticket_++;
        cv_.wait(lk, [&] { return serving_ == ticket; });
        return Guard(*this);
    }

    // Tickets handed out so far; lets tests see that a waiter has queued.
    std::uint64_t tickets_issued() {
        std::lock_guard lk(mu_);
        return next_ticket_;
    }

private:
    void release() {
        {
            std::lock_guard lk(mu_);
            ++serving_;
        }
        cv_.notify_all();
    }

    std::mutex mu_;
    std::condition_variable cv_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t serving_ = 0;
    T value_;
};

}  // namespace quorvane
