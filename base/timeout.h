#pragma once
// withTimeout: awaits a task for at most `timeout`. When the time runs out first it throws
// TimeoutException (or, with onTimeout, yields onTimeout's result) and ignores the task's
// late result; the task itself runs on unless it observes a token.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/completer.h"
#include "base/task.h"
#include "base/timer.h"

namespace base {

class TimeoutException : public std::runtime_error {
public:
    explicit TimeoutException(Millis timeout)
        : std::runtime_error("timed out after " + std::to_string(timeout.count()) + " ms"),
          timeout_(timeout) {}
    Millis timeout() const { return timeout_; }

private:
    Millis timeout_;
};

namespace detail {
template <class T>
Task<void> forwardResult(Task<T> task, Completer<T> out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out.complete();
        } else {
            out.complete(co_await std::move(task));
        }
    } catch (...) {
        out.fail(std::current_exception());
    }
}
}  // namespace detail

// Throws TimeoutException when `timeout` passes before the task finishes.
template <class T>
Task<T> withTimeout(Task<T> task, Millis timeout) {
    if (task.done()) {
        co_return co_await std::move(task);
    }
    Completer<T> result;
    Task<void> forward = detail::forwardResult(std::move(task), result);
    Timer timer;
    timer.start(timeout, [result, timeout]() mutable { result.fail(TimeoutException(timeout)); });
    co_return co_await result;
}

// Finishes with the task's result, or with onTimeout's when `timeout` passes first.
template <class T>
Task<T> withTimeout(Task<T> task, Millis timeout, std::function<Task<T>()> onTimeout) {
    if (task.done()) {
        co_return co_await std::move(task);
    }
    Completer<T> result;
    auto timedOut = std::make_shared<bool>(false);
    Task<void> forward = detail::forwardResult(std::move(task), result);
    Timer timer;
    timer.start(timeout, [result, timedOut, timeout]() mutable {
        *timedOut = result.fail(TimeoutException(timeout));
    });
    try {
        co_return co_await result;
    } catch (...) {
        if (!*timedOut) {
            throw;
        }
    }
    co_return co_await onTimeout();
}

}  // namespace base
