/*
 * Simulates hot-key registration in memory: setHotKeys() sorts specs into registered and failed by
 * the key codes given to failKeyCode(), and press() calls the listener for a registered action.
 */
#include <algorithm>

#include "platform/hot_keys.h"

namespace platform {

std::vector<HotKeyFailure> FakeHotKeys::setHotKeys(const std::vector<HotKeySpec>& specs) {
    std::lock_guard lock(mutex_);
    registered_.clear();
    std::vector<HotKeyFailure> failures;
    for (const auto& spec : specs) {
        // The first match wins, so a key code added twice fails with its earlier message.
        auto failing = std::find_if(failing_.begin(), failing_.end(),
                                    [&](const auto& f) { return f.first == spec.keyCode; });
        if (failing != failing_.end())
            failures.push_back({spec.actionId, failing->second});
        else
            registered_.push_back(spec);
    }
    return failures;
}

void FakeHotKeys::listen(std::function<void(uint32_t)> onPress) {
    std::lock_guard lock(mutex_);
    onPress_ = std::move(onPress);
}

bool FakeHotKeys::press(uint32_t actionId) {
    std::function<void(uint32_t)> onPress;
    {
        std::lock_guard lock(mutex_);
        bool known = std::any_of(registered_.begin(), registered_.end(),
                                 [&](const HotKeySpec& s) { return s.actionId == actionId; });
        if (!known || !onPress_)
            return false;
        // Copied so that the callback runs with the mutex released and may itself call
        // setHotKeys() or listen().
        onPress = onPress_;
    }
    onPress(actionId);
    return true;
}

std::vector<HotKeySpec> FakeHotKeys::registered() const {
    std::lock_guard lock(mutex_);
    return registered_;
}

void FakeHotKeys::failKeyCode(uint32_t keyCode, std::string message) {
    std::lock_guard lock(mutex_);
    // Takes effect at the next setHotKeys(); keys already registered stay so.
    failing_.emplace_back(keyCode, std::move(message));
}

}  // namespace platform
