#pragma once
// Cooperative cancellation. A CancellationSource cancels; its tokens are handed to the
// work that should stop. A default token is never cancelled. UI-thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace base {

// Thrown by base's awaitables when their token is cancelled.
class CancelledException : public std::runtime_error {
public:
    CancelledException() : std::runtime_error("cancelled") {}
};

namespace detail {
struct CancelState;
}

// Unregisters its callback on destruction or reset(). Move-only.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(std::weak_ptr<detail::CancelState> state, uint64_t id)
        : state_(std::move(state)), id_(id) {}
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    ~CancellationRegistration() { reset(); }
    void reset();

private:
    std::weak_ptr<detail::CancelState> state_;
    uint64_t id_ = 0;
};

class CancellationToken {
public:
    CancellationToken() = default;

    bool isCancelled() const;
    bool canBeCancelled() const { return state_ != nullptr; }
    void throwIfCancelled() const;

    // Runs fn once when the source is cancelled (at once when it already is), on the
    // thread that cancels. Drop the registration to unregister.
    [[nodiscard]] CancellationRegistration onCancel(std::function<void()> fn) const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancelState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::CancelState> state_;
};

class CancellationSource {
public:
    CancellationSource();

    CancellationToken token() const { return CancellationToken(state_); }
    // Idempotent; runs the registered callbacks in registration order.
    void cancel();
    bool isCancelled() const;

private:
    std::shared_ptr<detail::CancelState> state_;
};

}  // namespace base
