/*
 * Keeps one state shared by a source and its tokens: a flag, an id counter and a callback list.
 * Registrations hold it only weakly, together with an id, so one that outlives the state does
 * nothing. onCancel() adds to the list, reset() removes by id, and cancel() sets the flag before
 * it runs the list.
 */
#include "base/cancellation.h"

#include <algorithm>
#include <utility>

namespace base {
namespace detail {
struct CancelState {
    bool cancelled = false;
    // Ids start at 1, so the 0 in an empty or moved-from registration matches no callback.
    uint64_t nextId = 1;
    std::vector<std::pair<uint64_t, std::function<void()>>> callbacks;
};
}  // namespace detail

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancellationRegistration& CancellationRegistration::operator=(
    CancellationRegistration&& other) noexcept {
    if (this != &other) {
        // Unregisters the callback held so far, which would otherwise stay listed with no
        // registration to remove it.
        reset();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void CancellationRegistration::reset() {
    if (auto state = state_.lock()) {
        auto& cbs = state->callbacks;
        cbs.erase(std::remove_if(cbs.begin(), cbs.end(), [&](auto& c) { return c.first == id_; }),
                  cbs.end());
    }
    state_.reset();
    id_ = 0;
}

bool CancellationToken::isCancelled() const {
    return state_ && state_->cancelled;
}

void CancellationToken::throwIfCancelled() const {
    if (isCancelled()) {
        throw CancelledException();
    }
}

CancellationRegistration CancellationToken::onCancel(std::function<void()> fn) const {
    if (!state_) {
        return {};
    }
    if (state_->cancelled) {
        fn();
        return {};
    }
    uint64_t id = state_->nextId++;
    state_->callbacks.emplace_back(id, std::move(fn));
    return CancellationRegistration(state_, id);
}

CancellationSource::CancellationSource() : state_(std::make_shared<detail::CancelState>()) {}

void CancellationSource::cancel() {
    if (state_->cancelled) {
        return;
    }
    // Set before the callbacks run: a nested cancel() returns at once, and onCancel() called from
    // a callback runs its function directly instead of listing it.
    state_->cancelled = true;
    // Callbacks may unregister others or themselves; take them out first.
    auto callbacks = std::move(state_->callbacks);
    state_->callbacks.clear();
    for (auto& [id, fn] : callbacks) {
        fn();
    }
}

bool CancellationSource::isCancelled() const {
    return state_->cancelled;
}

}  // namespace base
