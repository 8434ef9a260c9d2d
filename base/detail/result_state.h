/*
 * Stores the first value or error and wakes the coroutines waiting for it. An Awaiter that finds
 * no result adds its slot and the current executor to waiters_. setValue() or setError() stores
 * the result and then posts one resumption per waiter, and the resumed Awaiter reads it through
 * get(). Awaiting after that doesn't suspend.
 */
#pragma once
// The state behind Completer and Shared: a result set once and handed to any number of
// awaiters, each resumed on a later turn of the executor it awaited on.

#include <cassert>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/detail/resume_slot.h"
#include "base/executor.h"

namespace base::detail {

// Stands in for void, which std::optional can't hold, so has_value() marks completion for void
// results too.
struct Unit {};

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

template <class T>
class ResultState {
public:
    bool done() const { return value_.has_value() || error_ != nullptr; }

    bool setValue(Stored<T> value) {
        if (done()) {
            return false;
        }
        value_.emplace(std::move(value));
        wake();
        return true;
    }
    bool setError(std::exception_ptr error) {
        // A null error would leave done() false although the waiters had been woken.
        assert(error);
        if (done()) {
            return false;
        }
        error_ = std::move(error);
        wake();
        return true;
    }

    // Copies for every awaiter: one result, many readers.
    T get() const {
        if (error_) {
            std::rethrow_exception(error_);
        }
        if constexpr (!std::is_void_v<T>) {
            return *value_;
        }
    }

    struct Awaiter {
        std::shared_ptr<ResultState> state;
        ResumeSlotPtr slot;

        Awaiter(std::shared_ptr<ResultState> s) : state(std::move(s)) {}
        // Moving empties the source's slot pointer, so the destructor of the moved-from awaiter
        // doesn't disarm the slot.
        Awaiter(Awaiter&&) = default;
        ~Awaiter() {
            if (slot) {
                slot->armed = false;
            }
        }
        bool await_ready() const noexcept { return state->done(); }
        void await_suspend(std::coroutine_handle<> frame) {
            slot = std::make_shared<ResumeSlot>(ResumeSlot{frame, true});
            state->waiters_.push_back({&Executor::current(), slot});
        }
        T await_resume() const { return state->get(); }
    };

private:
    void wake() {
        auto waiters = std::move(waiters_);
        for (auto& w : waiters) {
            w.executor->post([slot = w.slot] { slot->resume(); });
        }
    }

    struct Waiter {
        Executor* executor;
        ResumeSlotPtr slot;
    };
    std::optional<Stored<T>> value_;
    std::exception_ptr error_;
    std::vector<Waiter> waiters_;
};

}  // namespace base::detail
