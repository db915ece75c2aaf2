/*
 * Starts queued tasks in posting order on worker threads, with the shared mutex released while
 * each runs. Fixed workers are joined at destruction, whereas elastic ones are detached and
 * tracked by a live count. Shutdown lets workers empty the queue first.
 */
#include "core/worker_pool.hpp"

#include <chrono>

namespace quorvane {

WorkerPool::WorkerPool(std::size_t fixed_threads) : elastic_(fixed_threads == 0) {
    for (std::size_t i = 0; i < fixed_threads; ++i) {
        ++live_;
        threads_.emplace_back([this] { worker_loop(false); });
    }
}

WorkerPool::~WorkerPool() {
    {
        std::unique_lock lk(mu_);
        stopping_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
    // Elastic threads are detached; wait until the last one has left before the members go away.
    std::unique_lock lk(mu_);
    drained_.wait(lk, [&] { return live_ == 0; });
}

void WorkerPool::post(std::function<void()> task) {
    std::unique_lock lk(mu_);
    queue_.push_back(std::move(task));
    // A notified worker leaves idle_ only when it relocks, so two quick posts with one idle worker
    // give 2 > 1 and start a thread.
    if (elastic_ && queue_.size() > idle_) {
        ++live_;
        std::thread([this] { worker_loop(true); }).detach();
    }
    lk.unlock();
    cv_.notify_one();
}

void WorkerPool::worker_loop(bool elastic) {
    using namespace std::chrono_literals;
    std::unique_lock lk(mu_);
    for (;;) {
        ++idle_;
        bool woke = true;
        if (elastic) {
            woke = cv_.wait_for(lk, 30s, [&] { return stopping_ || !queue_.empty(); });
        } else {
            cv_.wait(lk, [&] { return stopping_ || !queue_.empty(); });
        }
        --idle_;
        if (queue_.empty() && (stopping_ || !woke)) break;
        if (queue_.empty()) continue;
        auto task = std::move(queue_.front());
        queue_.pop_front();
        lk.unlock();
        task();
        lk.lock();
    }
    --live_;
    // Notifying under the lock keeps the destructor from destroying drained_ during this call.
    drained_.notify_all();
}

}  // namespace quorvane
