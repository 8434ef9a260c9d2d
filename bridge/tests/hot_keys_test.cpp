/*
 * Tests hot-key registration and delivery through the bridge, first with a fake key source, then
 * with the system's own. The fixture initialises the bridge on a virtual loop and installs the
 * fake; teardown resets the process-wide bridge state, so the next test starts uninitialised.
 */
#include <gtest/gtest.h>

#include "base/virtual_loop.h"
#include "bridge/native_bridge.h"

namespace velquin {
namespace {

using platform::HotKeyFailure;
using platform::HotKeyModifier;
using platform::HotKeySpec;

struct HotKeysTest : ::testing::Test {
    base::VirtualLoop loop;
    std::shared_ptr<platform::FakeHotKeys> keys = std::make_shared<platform::FakeHotKeys>();
    void SetUp() override {
        loop.run(NativeBridge::init());
        NativeBridge::setHotKeys(keys);
    }
    void TearDown() override { NativeBridge::resetForTesting(); }
};

TEST_F(HotKeysTest, ReplacesTheSetAndDeliversPresses) {
    std::vector<HotKeySpec> specs = {
        {0, 0x70004, {HotKeyModifier::control, HotKeyModifier::shift}},
        {5, 0x70005, {HotKeyModifier::alt}},
        {7, 0x70006, {}},
    };
    // Refuses one key of the three, to show that the other two are still registered.
    keys->failKeyCode(0x70006, "taken by another app");
    EXPECT_EQ(loop.run(setHotKeys(specs)),
              (std::vector<HotKeyFailure>{{7, "taken by another app"}}));
    EXPECT_EQ(keys->registered(), (std::vector<HotKeySpec>{specs[0], specs[1]}));

    std::vector<uint32_t> pressed;
    auto sub = hotKeyEvents().listen([&](uint32_t id) { pressed.push_back(id); });
    EXPECT_TRUE(keys->press(5));
    EXPECT_TRUE(keys->press(0));
    // Id 7 was refused above, so its press reaches nobody.
    EXPECT_FALSE(keys->press(7));
    // Presses are posted to the loop, so `pressed` stays empty until it runs.
    loop.runUntilIdle();
    EXPECT_EQ(pressed, (std::vector<uint32_t>{5, 0}));

    // While a new key is recorded the set is empty: nothing stays registered.
    EXPECT_TRUE(loop.run(setHotKeys({})).empty());
    EXPECT_TRUE(keys->registered().empty());
    EXPECT_FALSE(keys->press(5));
}

TEST_F(HotKeysTest, ThisSystemReportsEveryKeyUnavailable) {
    // Takes the place of the fake that SetUp installed.
    NativeBridge::setHotKeys(platform::systemHotKeys());
    auto failures = loop.run(setHotKeys({{1, 65, {}}, {2, 66, {HotKeyModifier::meta}}}));
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[1].actionId, 2u);
    EXPECT_EQ(failures[1].message, "global hot keys are unavailable on this system");
    EXPECT_TRUE(loop.run(setHotKeys({})).empty());
}

TEST(HotKeysBridge, NeedsTheBridgeInitialised) {
    base::VirtualLoop loop;
    // The flag is process-wide, so it is cleared here rather than assumed unset.
    NativeBridge::resetForTesting();
    EXPECT_THROW(loop.run(setHotKeys({})), StateError);
    EXPECT_THROW(hotKeyEvents(), StateError);
}

}  // namespace
}  // namespace velquin
