#pragma once
// Global hot keys: the whole set is replaced at once, and each press of a registered key
// yields its action id. Presses arrive on the native side's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

enum class HotKeyModifier { alt, capsLock, control, fn, meta, shift };

struct HotKeySpec {
    uint32_t actionId = 0;
    uint32_t keyCode = 0;
    std::vector<HotKeyModifier> modifiers;

    bool operator==(const HotKeySpec&) const = default;
};

struct HotKeyFailure {
    uint32_t actionId = 0;
    std::string message;

    bool operator==(const HotKeyFailure&) const = default;
};

class HotKeysNative {
public:
    virtual ~HotKeysNative() = default;
    // Replaces every registered hot key with `specs` (an empty list leaves none) and returns
    // the ones that could not be registered; throws std::runtime_error when the call as a
    // whole fails.
    virtual std::vector<HotKeyFailure> setHotKeys(const std::vector<HotKeySpec>& specs) = 0;
    // Where presses go from now on (one listener; a later call replaces it).
    virtual void listen(std::function<void(uint32_t actionId)> onPress) = 0;
};

// This system's hot keys. Linux desktops offer no common way for an app to grab global keys,
// so there every key is reported as unavailable.
std::shared_ptr<HotKeysNative> systemHotKeys();

// Registers whatever it is given and lets tests press keys.
class FakeHotKeys : public HotKeysNative {
public:
    std::vector<HotKeyFailure> setHotKeys(const std::vector<HotKeySpec>& specs) override;
    void listen(std::function<void(uint32_t)> onPress) override;

    // Presses the key of `actionId` when it is registered; false otherwise.
    bool press(uint32_t actionId);
    std::vector<HotKeySpec> registered() const;
    // Keys with these codes fail to register with `message`.
    void failKeyCode(uint32_t keyCode, std::string message);

private:
    mutable std::mutex mutex_;
    std::vector<HotKeySpec> registered_;
    std::vector<std::pair<uint32_t, std::string>> failing_;
    std::function<void(uint32_t)> onPress_;
};

}  // namespace platform
