#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane {

// Runs tasks on a set of threads. A fixed pool serves database commands; an elastic one (threads
// grow with demand and retire when idle) serves commands that wait on the network, so a stalled web
// service can never occupy the threads that database commands need.
class WorkerPool {
public:
    // fixed_threads > 0: that many threads for the pool's life. 0: elastic.
    explicit WorkerPool(std::size_t fixed_threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> task);

private:
    void worker_loop(bool elastic);

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    std::size_t live_ = 0;
    bool elastic_;
    bool stopping_ = false;
    std::condition_variable drained_;
};

}  // namespace quorvane
