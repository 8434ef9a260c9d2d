#pragma once
// Shared<T>: a result made once and awaited by many. The task given to it runs once; every
// get() yields that same result (a copy) or rethrows that same exception. Copies of a
// Shared refer to the same result. UI-thread only.

#include <functional>
#include <memory>

#include "base/detail/result_state.h"
#include "base/task.h"

namespace base {

template <class T = void>
class Shared {
    using State = detail::ResultState<T>;

public:
    Shared() = default;
    explicit Shared(Task<T> task) : state_(std::make_shared<State>()) {
        drive(std::move(task), state_).detach();
    }

    bool valid() const { return state_ != nullptr; }
    bool done() const { return state_ && state_->done(); }

    Task<T> get() const { return awaitState(state_); }
    typename State::Awaiter operator co_await() const { return {state_}; }

private:
    static Task<void> drive(Task<T> task, std::shared_ptr<State> state) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                state->setValue(detail::Unit{});
            } else {
                state->setValue(co_await std::move(task));
            }
        } catch (...) {
            state->setError(std::current_exception());
        }
    }
    static Task<T> awaitState(std::shared_ptr<State> state) {
        co_return co_await typename State::Awaiter(std::move(state));
    }

    std::shared_ptr<State> state_;
};

}  // namespace base
