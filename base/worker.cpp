#include "base/worker.h"

#include <algorithm>

namespace base {

WorkerPool::WorkerPool(int threads, std::optional<std::chrono::milliseconds> idleExit)
    : maxThreads_(std::max(threads, 1)), idleExit_(idleExit) {}

WorkerPool::~WorkerPool() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        threads = std::move(threads_);
    }
    wake_.notify_all();
    for (auto& t : threads) {
        t.join();
    }
}

void WorkerPool::submit(std::function<void()> job) {
    std::vector<std::thread> retired;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        retired = takeRetired();
        // Each idle thread takes one of the queued jobs; a job left over starts a thread.
        if (jobs_.size() > size_t(idle_) && live_ < maxThreads_) {
            ++live_;
            threads_.emplace_back([this] { run(); });
        }
    }
    wake_.notify_one();
    // They have left run(): joining only reaps them.
    for (auto& t : retired) {
        t.join();
    }
}

int WorkerPool::running() const {
    std::lock_guard lock(mutex_);
    return live_;
}

std::vector<std::thread> WorkerPool::takeRetired() {
    std::vector<std::thread> out;
    for (const std::thread::id id : retired_) {
        auto it = std::find_if(threads_.begin(), threads_.end(),
                               [id](const std::thread& t) { return t.get_id() == id; });
        if (it != threads_.end()) {
            out.push_back(std::move(*it));
            threads_.erase(it);
        }
    }
    retired_.clear();
    return out;
}

void WorkerPool::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        const auto ready = [this] { return stopping_ || !jobs_.empty(); };
        bool woke = true;
        if (idleExit_) {
            woke = wake_.wait_for(lock, *idleExit_, ready);
        } else {
            wake_.wait(lock, ready);
        }
        --idle_;
        if (!woke || jobs_.empty()) {
            // Idle too long, or stopping with the queue done.
            --live_;
            if (!stopping_) {
                retired_.push_back(std::this_thread::get_id());
            }
            return;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // its captures go on this thread, outside the lock
        lock.lock();
    }
}

WorkerPool& WorkerPool::shared() {
    // Two threads at least, and one core left for the UI thread; one idle for 10 s ends.
    static WorkerPool pool(std::max(2, static_cast<int>(std::thread::hardware_concurrency()) - 1),
                           std::chrono::seconds(10));
    return pool;
}

}  // namespace base
