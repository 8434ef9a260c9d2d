// Global hot keys on RegisterHotKey: registration on the message-only window, presses of the
// keys, and the failure report when another program holds the same keys.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/hot_keys.h"
#include "platform/win32/tests/win32_testing.h"

namespace platform {
namespace {

// USB HID usage codes (keyboard page) as the settings store them.
constexpr uint32_t kKeyF9 = 0x00070042;
constexpr uint32_t kKeyK = 0x0007000E;

HotKeySpec spec(uint32_t action, uint32_t key, std::vector<HotKeyModifier> modifiers) {
    return {action, key, std::move(modifiers)};
}

void press(WORD key, const std::vector<WORD>& modifiers) {
    std::vector<INPUT> inputs;
    auto add = [&](WORD vk, bool up) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(in);
    };
    for (WORD m : modifiers) {
        add(m, false);
    }
    add(key, false);
    add(key, true);
    for (WORD m : modifiers) {
        add(m, true);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

TEST(HotKeysWin32Test, RegisteredKeysArePressedAndAnEmptyListLeavesNone) {
    auto keys = systemHotKeys();
    std::atomic<uint32_t> pressed{0};
    keys->listen([&](uint32_t action) { pressed = action; });

    auto failures =
        keys->setHotKeys({spec(3, kKeyF9, {HotKeyModifier::control, HotKeyModifier::alt})});
    EXPECT_TRUE(failures.empty()) << failures.front().message;

    press(VK_F9, {VK_CONTROL, VK_MENU});
    EXPECT_TRUE(testing::pumpUntil([&] { return pressed == 3; })) << "no WM_HOTKEY arrived";

    // The keys are free again once the list is empty: another window can take them.
    EXPECT_TRUE(keys->setHotKeys({}).empty());
    ASSERT_TRUE(RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT, VK_F9));
    UnregisterHotKey(nullptr, 1);
}

// Keys beyond letters and function keys: a media key of the consumer page, a numpad key, and
// the Windows key as a modifier.
TEST(HotKeysWin32Test, MediaAndNumpadKeysAndTheWindowsKeyArePressed) {
    struct Case {
        HotKeySpec spec;
        WORD key;
        std::vector<WORD> modifiers;
    };
    const Case cases[] = {
        {spec(11, 0x000C00CD, {}), VK_MEDIA_PLAY_PAUSE, {}},
        {spec(12, 0x00070059, {HotKeyModifier::control}), VK_NUMPAD1, {VK_CONTROL}},
        {spec(13, kKeyK, {HotKeyModifier::meta, HotKeyModifier::shift}), 'K', {VK_LWIN, VK_SHIFT}},
    };
    auto keys = systemHotKeys();
    std::atomic<uint32_t> pressed{0};
    keys->listen([&](uint32_t action) { pressed = action; });
    std::vector<HotKeySpec> specs;
    for (const Case& c : cases) {
        specs.push_back(c.spec);
    }
    auto failures = keys->setHotKeys(specs);
    EXPECT_TRUE(failures.empty()) << failures.front().message;
    for (const Case& c : cases) {
        pressed = 0;
        press(c.key, c.modifiers);
        EXPECT_TRUE(testing::pumpUntil([&] { return pressed == c.spec.actionId; }))
            << "action " << c.spec.actionId;
    }
    keys->setHotKeys({});
}

TEST(HotKeysWin32Test, KeysHeldByAnotherProgramOrWithoutAWindowsKeyAreReported) {
    // This thread stands in for the other program.
    ASSERT_TRUE(RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_SHIFT, 'K'));
    auto failures = systemHotKeys()->setHotKeys({
        spec(1, kKeyK, {HotKeyModifier::control, HotKeyModifier::shift}),
        spec(2, kKeyK, {HotKeyModifier::control, HotKeyModifier::fn}),
        spec(4, 0x00070000, {HotKeyModifier::control}),
        spec(5, kKeyF9, {HotKeyModifier::shift, HotKeyModifier::alt}),
    });
    UnregisterHotKey(nullptr, 7);
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[0], (HotKeyFailure{1, "the key is already taken by another program"}));
    EXPECT_EQ(failures[1].actionId, 2u);
    EXPECT_EQ(failures[2], (HotKeyFailure{4, "the key has no Windows key code"}));
    systemHotKeys()->setHotKeys({});
}

}  // namespace
}  // namespace platform
