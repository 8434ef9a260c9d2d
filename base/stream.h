#pragma once
// Stream<T>: a broadcast channel. publish() hands the item synchronously to every current
// listener, in subscription order; what is published while nobody listens is lost.
// A listener added during publish() sees only later items; one cancelled during publish()
// sees no more. A listener that throws is logged and the others still run. UI-thread only.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/cancellation.h"
#include "base/completer.h"
#include "base/task.h"

namespace base {

namespace detail {
void reportListenerFailure(std::exception_ptr error) noexcept;

struct SubscriptionOwner {
    virtual ~SubscriptionOwner() = default;
    virtual void unsubscribe(uint64_t id) = 0;
};
}  // namespace detail

// A live listener; cancels on destruction. Move-only.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::SubscriptionOwner> owner, uint64_t id)
        : owner_(std::move(owner)), id_(id) {}
    Subscription(Subscription&& other) noexcept
        : owner_(std::move(other.owner_)), id_(std::exchange(other.id_, 0)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            owner_ = std::move(other.owner_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto owner = owner_.lock()) {
            owner->unsubscribe(id_);
        }
        owner_.reset();
        id_ = 0;
    }
    bool active() const { return !owner_.expired() && id_ != 0; }

private:
    std::weak_ptr<detail::SubscriptionOwner> owner_;
    uint64_t id_ = 0;
};

template <class T>
class Stream {
    struct Core final : detail::SubscriptionOwner {
        struct Listener {
            uint64_t id;
            std::shared_ptr<std::function<void(const T&)>> fn;
        };
        std::vector<Listener> listeners;
        uint64_t nextId = 1;

        void unsubscribe(uint64_t id) override {
            std::erase_if(listeners, [id](const Listener& l) { return l.id == id; });
        }
    };

public:
    Stream() : core_(std::make_shared<Core>()) {}
    Stream(Stream&&) noexcept = default;
    Stream& operator=(Stream&&) noexcept = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    [[nodiscard]] Subscription listen(std::function<void(const T&)> fn) {
        uint64_t id = core_->nextId++;
        core_->listeners.push_back(
            {id, std::make_shared<std::function<void(const T&)>>(std::move(fn))});
        return Subscription(core_, id);
    }

    void publish(const T& item) {
        auto core = core_;  // a listener may destroy the stream
        auto snapshot = core->listeners;
        for (const auto& l : snapshot) {
            bool stillListening =
                std::any_of(core->listeners.begin(), core->listeners.end(),
                            [&](const typename Core::Listener& x) { return x.id == l.id; });
            if (!stillListening) {
                continue;
            }
            try {
                (*l.fn)(item);
            } catch (...) {
                detail::reportListenerFailure(std::current_exception());
            }
        }
    }

    bool hasListeners() const { return !core_->listeners.empty(); }
    size_t listenerCount() const { return core_->listeners.size(); }

    // The next item published after this call. Throws CancelledException when the token is
    // cancelled first.
    Task<T> next(CancellationToken token = {}) {
        Completer<T> done;
        Subscription sub = listen([done](const T& item) mutable { done.complete(item); });
        auto reg = token.onCancel([done]() mutable { done.fail(CancelledException()); });
        co_return co_await done;
    }

private:
    std::shared_ptr<Core> core_;
};

}  // namespace base
