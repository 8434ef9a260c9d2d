#pragma once
// At most `capacity` asynchronous tasks at once; later calls wait in arrival order and take
// over the slot of the task that ends. UI thread only.

#include <deque>
#include <exception>
#include <functional>
#include <memory>

#include "base/completer.h"
#include "base/task.h"

namespace velquin {

class TaskPool {
public:
    static constexpr int kDefaultCapacity = 32;
    explicit TaskPool(int capacity = kDefaultCapacity) : capacity_(capacity) {}
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // The task's value, or its error; the slot is freed or passed on either way.
    template <class T>
    base::Task<T> run(std::function<base::Task<T>()> task) {
        co_await acquire();
        std::exception_ptr error;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await task();
            } catch (...) {
                error = std::current_exception();
            }
            release();
            if (error) {
                std::rethrow_exception(error);
            }
        } else {
            std::optional<T> value;
            try {
                value.emplace(co_await task());
            } catch (...) {
                error = std::current_exception();
            }
            release();
            if (error) {
                std::rethrow_exception(error);
            }
            co_return std::move(*value);
        }
    }

    // Slots a new task could take at once: none while anyone waits.
    int idleSlots() const { return waiters_.empty() ? capacity_ - running_ : 0; }
    int running() const { return running_; }
    int waiting() const { return static_cast<int>(waiters_.size()); }

private:
    base::Task<void> acquire();
    void release();

    int capacity_;
    int running_ = 0;
    std::deque<base::Completer<void>> waiters_;
};

}  // namespace velquin
