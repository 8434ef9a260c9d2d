// Key labels, the modifier order, and the stored binding as the native service sees it.
#include <gtest/gtest.h>

#include "app/common/shell/shortcut_labels.h"

namespace velquin {
namespace {

// Checks how key codes and modifiers become label text, and which stored bindings become native
// hot key specs. The helper packs a usage page and a key id into one code, as in 0x07 << 16 | 0x04
// = 0x70004 for A. Labels and specs are built from the same codes.
constexpr uint32_t key(uint32_t id, uint32_t page = 0x07) {
    return page << 16 | id;
}

TEST(ShortcutLabelsTest, KeyLabels) {
    struct Case {
        uint32_t code;
        const char* label;
    };
    // The digits run from 1 to 9 with 0 last, and F13 does not follow F12 directly, so each range
    // is checked at its ends. A code without a label shows as the whole code in lower-case hex:
    // page 7 with id 0xE0 gives 0x700e0.
    for (const Case& c : std::initializer_list<Case>{
             {key(0x04), "A"},
             {key(0x1D), "Z"},
             {key(0x1E), "1"},
             {key(0x26), "9"},
             {key(0x27), "0"},
             {key(0x3A), "F1"},
             {key(0x45), "F12"},
             {key(0x68), "F13"},
             {key(0x73), "F24"},
             {key(0x59), "Num 1"},
             {key(0x61), "Num 9"},
             {key(0x62), "Num 0"},
             {key(0x28), "Enter"},
             {key(0x58), "Enter"},
             {key(0x29), "Esc"},
             {key(0x4B), "PgUp"},
             {key(0x52), "\u2191"},
             {key(0x4F), "\u2192"},
             {key(0x31), "\\"},
             {key(0x35), "`"},
             {key(0x67), "Num ="},
             {key(0xCD, 0x0C), "Play/Pause"},
             {key(0xB6, 0x0C), "Previous Track"},
             {key(0x80), "Volume Up"},
             {key(0xE0), "0x700e0"},
             {key(0x01, 0x01), "0x10001"},
         }) {
        EXPECT_EQ(ShortcutLabels::key(c.code), QString::fromUtf8(c.label)) << std::hex << c.code;
    }
}

TEST(ShortcutLabelsTest, ModifiersComeInTheirFixedOrder) {
    // Shift goes in first but Ctrl is shown first, so the label does not depend on insertion
    // order.
    OrderedSet<KeyboardModifier> mods{KeyboardModifier::shift, KeyboardModifier::control};
    EXPECT_EQ(ShortcutLabels::text(mods, key(0x0E)), "Ctrl+Shift+K");
    OrderedSet<KeyboardModifier> all{KeyboardModifier::meta,     KeyboardModifier::shift,
                                     KeyboardModifier::alt,      KeyboardModifier::control,
                                     KeyboardModifier::capsLock, KeyboardModifier::fn};
    EXPECT_EQ(ShortcutLabels::modifierParts(all),
              (QStringList{"Fn", "Caps Lock", "Ctrl", "Alt", "Shift", "Win"}));
    // Without modifiers there is no leading plus sign.
    EXPECT_EQ(ShortcutLabels::text({}, key(0x3A)), "F1");
}

TEST(ShortcutLabelsTest, OnlyBindingsWithAKeyAndAModifierAreRegistered) {
    HotKeyAction full{
        HotAction::ruleMode, key(0x0E), {KeyboardModifier::alt, KeyboardModifier::control}};
    // Unlike the label, the spec keeps the stored order: alt stays before control.
    auto spec = toHotKeySpec(full);
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->actionId, 5u);
    EXPECT_EQ(spec->keyCode, key(0x0E));
    EXPECT_EQ(spec->modifiers,
              (std::vector<platform::HotKeyModifier>{platform::HotKeyModifier::alt,
                                                     platform::HotKeyModifier::control}));
    // A binding that lacks either half gives no spec: first no modifier, then no key.
    EXPECT_FALSE(toHotKeySpec({HotAction::view, key(0x0E), {}}));
    EXPECT_FALSE(toHotKeySpec({HotAction::view, std::nullopt, {KeyboardModifier::alt}}));
}

}  // namespace
}  // namespace velquin
