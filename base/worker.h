#pragma once
// onWorker: runs fn on the worker pool and delivers its result (or exception) back on the
// current executor's thread. fn must work on immutable or owned inputs only: it runs on
// another thread while the UI thread goes on. Build the lambda before the co_await line
// (see the GCC 12 note in base/task.h):
//     auto build = [input = std::move(input)] { return buildGroups(input); };
//     auto groups = co_await base::onWorker(std::move(build));

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/detail/result_state.h"
#include "base/detail/resume_slot.h"
#include "base/task.h"

namespace base {

// Up to `threads` threads taking jobs in order. A thread starts when a job finds none idle;
// with an `idleExit`, one that has waited that long for a job ends (a pool at rest holds no
// stacks). shared() is the app's pool.
class WorkerPool {
public:
    explicit WorkerPool(int threads,
                        std::optional<std::chrono::milliseconds> idleExit = std::nullopt);
    ~WorkerPool();  // finishes queued jobs, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(std::function<void()> job);
    // The most threads it runs at once.
    int size() const { return maxThreads_; }
    // The threads running now.
    int running() const;

    static WorkerPool& shared();

private:
    void run();
    std::vector<std::thread> takeRetired();  // mutex_ held

    const int maxThreads_;
    const std::optional<std::chrono::milliseconds> idleExit_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    int live_ = 0;
    int idle_ = 0;
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> retired_;  // ended, not joined yet
};

namespace detail {

template <class R>
class WorkerAwaiter {
    struct Outcome {
        std::optional<Stored<R>> value;
        std::exception_ptr error;
    };

public:
    template <class F>
    explicit WorkerAwaiter(F&& fn, WorkerPool& pool)
        : executor_(Executor::current()),
          pool_(pool),
          job_([f = std::make_shared<std::decay_t<F>>(std::forward<F>(fn))](Outcome& out) {
              try {
                  if constexpr (std::is_void_v<R>) {
                      (*f)();
                      out.value.emplace();
                  } else {
                      out.value.emplace((*f)());
                  }
              } catch (...) {
                  out.error = std::current_exception();
              }
          }) {}
    WorkerAwaiter(const WorkerAwaiter&) = delete;
    ~WorkerAwaiter() {
        if (slot_) {
            slot_->armed = false;
        }
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> frame) {
        slot_ = std::make_shared<ResumeSlot>(ResumeSlot{frame, true});
        outcome_ = std::make_shared<Outcome>();
        Executor* executor = &executor_;
        executor->beginExternalWork();
        pool_.submit([job = std::move(job_), outcome = outcome_, slot = slot_, executor] {
            job(*outcome);
            executor->post([slot] { slot->resume(); });
            executor->endExternalWork();
        });
    }
    R await_resume() {
        if (outcome_->error) {
            std::rethrow_exception(outcome_->error);
        }
        if constexpr (!std::is_void_v<R>) {
            return std::move(*outcome_->value);
        }
    }

private:
    Executor& executor_;
    WorkerPool& pool_;
    std::function<void(Outcome&)> job_;
    std::shared_ptr<Outcome> outcome_;
    ResumeSlotPtr slot_;
};

template <class R, class F>
Task<R> runOnWorker(F fn, WorkerPool* pool) {
    co_return co_await WorkerAwaiter<R>(std::move(fn), *pool);
}

}  // namespace detail

template <class F>
auto onWorker(F fn, WorkerPool& pool = WorkerPool::shared()) -> Task<std::invoke_result_t<F&>> {
    return detail::runOnWorker<std::invoke_result_t<F&>>(std::move(fn), &pool);
}

}  // namespace base
