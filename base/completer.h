#pragma once
// Completer<T>: the producer side of a result made by callback-style code. Any number of
// tasks may await it; they resume on a later executor turn after complete()/fail().
// UI-thread only. The first complete()/fail() wins; later ones return false.

#include <exception>
#include <memory>

#include "base/detail/result_state.h"
#include "base/task.h"

namespace base {

template <class T = void>
class Completer {
    using State = detail::ResultState<T>;

public:
    Completer() : state_(std::make_shared<State>()) {}

    template <class U = T>
    requires(!std::is_void_v<U>) bool complete(U value) {
        return state_->setValue(std::move(value));
    }
    template <class U = T>
    requires std::is_void_v<U>
    bool complete() { return state_->setValue(detail::Unit{}); }
    bool fail(std::exception_ptr error) { return state_->setError(std::move(error)); }
    template <class E>
    bool fail(E error) {
        return fail(std::make_exception_ptr(std::move(error)));
    }

    bool isCompleted() const { return state_->done(); }

    // A task that finishes with the result. Each call gives a new awaiter of the same result.
    Task<T> task() const { return awaitState(state_); }

    typename State::Awaiter operator co_await() const { return {state_}; }

private:
    static Task<T> awaitState(std::shared_ptr<State> state) {
        co_return co_await typename State::Awaiter(std::move(state));
    }

    std::shared_ptr<State> state_;
};

}  // namespace base
