#pragma once
// The display text of a key binding (Ctrl+Alt+K) for the tray menu, the conversion of a stored
// binding into what the native hot-key service registers, and the in-window Control+key
// shortcut.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "app/models/config.h"
#include "engine/focus/actions.h"
#include "platform/hot_keys.h"

namespace velquin {

class ShortcutLabels {
public:
    // The parts joined with "+", no blanks.
    static QString text(const OrderedSet<KeyboardModifier>& modifiers, uint32_t keyCode);
    // The modifier labels, then the key's.
    static QStringList parts(const OrderedSet<KeyboardModifier>& modifiers, uint32_t keyCode);
    // Fn, Caps Lock, Ctrl, Alt, Shift, Win: this order whatever the set's.
    static QStringList modifierParts(const OrderedSet<KeyboardModifier>& modifiers);
    // The label of a USB HID usage code (page << 16 | usage id); "0x…" for a key without one.
    static QString key(uint32_t keyCode);
};

// What the native hot-key service registers for a binding; nothing without a key or without
// a modifier.
std::optional<platform::HotKeySpec> toHotKeySpec(const HotKeyAction& binding);

// The shortcut of `key` with Control (and neither Shift, Alt nor Meta), also on repeats.
engine::SingleActivator controlSingleActivator(int key);

}  // namespace velquin
