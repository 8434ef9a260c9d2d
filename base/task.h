#pragma once
// Task<T>: the app's coroutine type. A task starts running when it is created (up to its
// first suspension), has at most one awaiter, and hands its result or exception to that
// awaiter. Code after a co_await resumes on the executor thread that completed the
// awaited operation (always the UI thread for base's awaitables).
//
// Lifetime: destroying or detach()ing an unfinished task lets it run on; it is then owned
// by the current executor, which destroys it if it is still suspended when the executor
// goes away. An exception escaping a detached task is logged. To stop a task, pass it a
// CancellationToken.
//
// A lambda coroutine reads its captures through the lambda object: a capturing lambda must
// outlive the task it made (keep it in a variable; never call a capturing temporary).
//
// GCC 12 destroys twice a lambda or a braced aggregate that is made as a temporary inside
// a full-expression holding a co_await (co_await onWorker([s] {...}), co_await f(Rec{x})).
// With captures or members that own memory this is a double free. Name it first:
//     auto job = [s] { ... };
//     auto value = co_await base::onWorker(std::move(job));
// This rule, the named temporaries it asks for and scripts/check-coawait go once the build
// uses a compiler newer than GCC 12.

#include <cassert>
#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/executor.h"

namespace base {

template <class T = void>
class Task;

namespace detail {

void reportDetachedFailure(std::exception_ptr error) noexcept;

class TaskPromiseBase {
public:
    std::suspend_never initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> frame) noexcept {
            TaskPromiseBase& p = frame.promise();
            p.finished_ = true;
            if (p.continuation_) {
                return p.continuation_;
            }
            if (p.detached_) {
                if (p.error_) {
                    reportDetachedFailure(p.error_);
                }
                if (p.owner_ != nullptr) {
                    p.owner_->releaseDetached(frame);
                }
                frame.destroy();
            }
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error_ = std::current_exception(); }

    bool finished() const { return finished_; }
    void rethrowIfFailed() const {
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

    void setContinuation(std::coroutine_handle<> c) {
        assert(!continuation_ && "a Task has at most one awaiter");
        continuation_ = c;
    }

    // Called by Task when it lets go of an unfinished frame.
    void detach(std::coroutine_handle<> frame) {
        continuation_ = {};
        detached_ = true;
        owner_ = Executor::currentOrNull();
        if (owner_ != nullptr) {
            owner_->adoptDetached(frame);
        }
    }

private:
    std::coroutine_handle<> continuation_;
    std::exception_ptr error_;
    Executor* owner_ = nullptr;
    bool finished_ = false;
    bool detached_ = false;
};

template <class T>
class TaskPromise final : public TaskPromiseBase {
public:
    Task<T> get_return_object() noexcept;
    template <class U = T>
    void return_value(U&& value) {
        value_.emplace(std::forward<U>(value));
    }
    T& value() & {
        rethrowIfFailed();
        return *value_;
    }
    T&& value() && {
        rethrowIfFailed();
        return std::move(*value_);
    }

private:
    std::optional<T> value_;
};

template <>
class TaskPromise<void> final : public TaskPromiseBase {
public:
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void value() { rethrowIfFailed(); }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using value_type = T;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle frame) : frame_(frame) {}
    Task(Task&& other) noexcept : frame_(std::exchange(other.frame_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            frame_ = std::exchange(other.frame_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool valid() const { return static_cast<bool>(frame_); }
    bool done() const { return frame_ && frame_.promise().finished(); }

    // The result of a finished task; rethrows its exception.
    decltype(auto) result() & {
        assert(done());
        return frame_.promise().value();
    }
    decltype(auto) result() && {
        assert(done());
        return std::move(frame_.promise()).value();
    }

    // Lets the task run on without an owner (see the header comment).
    void detach() { reset(); }

    struct Awaiter {
        Handle frame;
        bool await_ready() const noexcept { return frame.promise().finished(); }
        void await_suspend(std::coroutine_handle<> awaiting) {
            frame.promise().setContinuation(awaiting);
        }
        decltype(auto) await_resume() { return std::move(frame.promise()).value(); }
    };
    Awaiter operator co_await() & noexcept {
        assert(frame_);
        return Awaiter{frame_};
    }
    Awaiter operator co_await() && noexcept {
        assert(frame_);
        return Awaiter{frame_};
    }

private:
    void reset() {
        if (!frame_) {
            return;
        }
        if (frame_.promise().finished()) {
            frame_.destroy();
        } else {
            frame_.promise().detach(frame_);
        }
        frame_ = {};
    }

    Handle frame_;
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
}  // namespace detail

}  // namespace base
