/*
 * Turns key bindings into display text and into specs for the native hot-key service. A label is
 * built from the modifiers in a fixed order followed by the key, whose name comes from a lookup
 * table first and from arithmetic on the usage id second. The conversion to a spec refuses
 * bindings that are incomplete or out of range.
 */
#include "app/common/shell/shortcut_labels.h"

#include <map>

namespace velquin {
namespace {

// Built once, on first use. It holds the keys whose labels cannot be computed from their id;
// letters, digits, function keys and keypad digits are left to key().
const std::map<uint32_t, QString>& labelTable() {
    static const std::map<uint32_t, QString> table = [] {
        std::map<uint32_t, QString> t;
        // Puts the id on page 7: 0x28 is stored under 0x70028, the full code that key() looks up.
        auto page7 = [&](uint32_t id, const char* label) {
            t[0x70000u | id] = QString::fromUtf8(label);
        };
        page7(0x28, "Enter");
        page7(0x58, "Enter");
        page7(0x29, "Esc");
        page7(0x2A, "Backspace");
        page7(0x4C, "Del");
        page7(0x49, "Ins");
        page7(0x2B, "Tab");
        page7(0x2C, "Space");
        page7(0x39, "Caps Lock");
        page7(0x4A, "Home");
        page7(0x4D, "End");
        page7(0x4B, "PgUp");
        page7(0x4E, "PgDn");
        page7(0x46, "PrtSc");
        page7(0x47, "ScrLk");
        page7(0x48, "Pause");
        page7(0x53, "NumLk");
        page7(0x65, "Menu");
        page7(0x52, "\u2191");
        page7(0x51, "\u2193");
        page7(0x50, "\u2190");
        page7(0x4F, "\u2192");
        page7(0x2D, "-");
        page7(0x2E, "=");
        page7(0x2F, "[");
        page7(0x30, "]");
        page7(0x31, "\\");
        page7(0x33, ";");
        page7(0x34, "'");
        page7(0x35, "`");
        page7(0x36, ",");
        page7(0x37, ".");
        page7(0x38, "/");
        page7(0x54, "Num /");
        page7(0x55, "Num *");
        page7(0x56, "Num -");
        page7(0x57, "Num +");
        page7(0x63, "Num .");
        page7(0x67, "Num =");
        page7(0x7F, "Mute");
        page7(0x80, "Volume Up");
        page7(0x81, "Volume Down");
        // These media keys sit on page 0x0C, so their full codes are written out instead of going
        // through page7.
        t[0xC00CDu] = QStringLiteral("Play/Pause");
        t[0xC00B7u] = QStringLiteral("Stop");
        t[0xC00B5u] = QStringLiteral("Next Track");
        t[0xC00B6u] = QStringLiteral("Previous Track");
        return t;
    }();
    return table;
}

platform::HotKeyModifier nativeModifier(KeyboardModifier m) {
    switch (m) {
        case KeyboardModifier::alt:
            return platform::HotKeyModifier::alt;
        case KeyboardModifier::capsLock:
            return platform::HotKeyModifier::capsLock;
        case KeyboardModifier::control:
            return platform::HotKeyModifier::control;
        case KeyboardModifier::fn:
            return platform::HotKeyModifier::fn;
        case KeyboardModifier::meta:
            return platform::HotKeyModifier::meta;
        case KeyboardModifier::shift:
            return platform::HotKeyModifier::shift;
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return platform::HotKeyModifier::control;
}

}  // namespace

QString ShortcutLabels::text(const OrderedSet<KeyboardModifier>& modifiers, uint32_t keyCode) {
    return parts(modifiers, keyCode).join(QLatin1Char('+'));
}

QStringList ShortcutLabels::parts(const OrderedSet<KeyboardModifier>& modifiers, uint32_t keyCode) {
    QStringList out = modifierParts(modifiers);
    out << key(keyCode);
    return out;
}

QStringList ShortcutLabels::modifierParts(const OrderedSet<KeyboardModifier>& modifiers) {
    // The array, not the set, fixes the order: a set filled with alt and then control still gives
    // "Ctrl", "Alt".
    static const std::pair<KeyboardModifier, const char*> order[] = {
        {KeyboardModifier::fn, "Fn"},        {KeyboardModifier::capsLock, "Caps Lock"},
        {KeyboardModifier::control, "Ctrl"}, {KeyboardModifier::alt, "Alt"},
        {KeyboardModifier::shift, "Shift"},  {KeyboardModifier::meta, "Win"},
    };
    QStringList out;
    for (const auto& [m, label] : order) {
        if (modifiers.contains(m)) {
            out << QString::fromLatin1(label);
        }
    }
    return out;
}

QString ShortcutLabels::key(uint32_t keyCode) {
    if (auto it = labelTable().find(keyCode); it != labelTable().end()) {
        return it->second;
    }
    // Splits the code into page and id: 0x7000E gives page 7 and id 0x0E.
    uint32_t page = keyCode >> 16;
    uint32_t id = keyCode & 0xFFFFu;
    if (page == 0x07) {
        if (id >= 0x04 && id <= 0x1D) {
            // 0x0E - 0x04 is 10, and ten letters after A is K.
            return QString(QChar(u'A' + static_cast<char16_t>(id - 0x04)));
        }
        if (id >= 0x1E && id <= 0x26) {
            // 0x1E gives 1 and 0x26 gives 9. Zero follows nine in the id order, where the same sum
            // would give 10, so it has its own case below.
            return QString::number(id - 0x1D);
        }
        if (id == 0x27) {
            return QStringLiteral("0");
        }
        if (id >= 0x3A && id <= 0x45) {
            // 0x3A gives F1 and 0x45 gives F12.
            return QStringLiteral("F") + QString::number(id - 0x39);
        }
        if (id >= 0x68 && id <= 0x73) {
            // F13 to F24 are a separate id range with its own offset: 0x68 - 0x5B is 13 and 0x73 -
            // 0x5B is 24.
            return QStringLiteral("F") + QString::number(id - 0x5B);
        }
        if (id >= 0x59 && id <= 0x61) {
            // 0x59 gives 1 and 0x61 gives 9; the keypad's zero comes after them and is handled
            // below.
            return QStringLiteral("Num ") + QString::number(id - 0x58);
        }
        if (id == 0x62) {
            return QStringLiteral("Num 0");
        }
    }
    // Lower-case hex without padding, so an unlabelled code still shows something distinct.
    return QStringLiteral("0x") + QString::number(keyCode, 16);
}

std::optional<platform::HotKeySpec> toHotKeySpec(const HotKeyAction& binding) {
    // The range is checked before the cast to 32 bits; otherwise 0x100070016 would be cut down to
    // 0x70016 and register a different key.
    if (!binding.key || binding.modifiers.empty() || *binding.key < 0 ||
        *binding.key > 0xFFFFFFFFll) {
        return std::nullopt;
    }
    platform::HotKeySpec spec;
    spec.actionId = static_cast<uint32_t>(enumIndex(binding.action));
    spec.keyCode = static_cast<uint32_t>(*binding.key);
    for (KeyboardModifier m : binding.modifiers) {
        spec.modifiers.push_back(nativeModifier(m));
    }
    return spec;
}

engine::SingleActivator controlSingleActivator(int key) {
    return engine::SingleActivator{key, Qt::ControlModifier, true};
}

}  // namespace velquin
