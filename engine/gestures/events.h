// Input events in logical pixels, independent of the windowing system that produced them.
#pragma once

#include <QString>
#include <Qt>

#include "engine/foundation/geometry.h"
#include "engine/scheduler/scheduler.h"

namespace engine {

enum class PointerDeviceKind { mouse, touch, trackpad, stylus };
enum class PointerEventType { down, move, up, cancel, hover, scroll, enter, exit };

constexpr int kPrimaryButton = 1;
constexpr int kSecondaryButton = 2;
constexpr int kMiddleButton = 4;

struct PointerEvent {
    PointerEventType type = PointerEventType::hover;
    int pointer = 0;  // one id per press sequence
    PointerDeviceKind kind = PointerDeviceKind::mouse;
    int device = 0;
    Offset position;       // in the root view's logical pixels
    Offset localPosition;  // in the receiving target's coordinates
    Offset delta;
    Offset scrollDelta;
    int buttons = 0;
    Qt::KeyboardModifiers modifiers;
    Duration timeStamp{0};
    Matrix transform;  // root to local

    bool isDown() const { return buttons != 0; }
    // The same event seen through `toLocal` (root coordinates to a target's).
    PointerEvent transformed(const Matrix& toLocal) const {
        PointerEvent e = *this;
        e.transform = toLocal;
        e.localPosition = toLocal.map(position);
        return e;
    }
};

enum class KeyEventType { down, up, repeat };

struct KeyEvent {
    KeyEventType type = KeyEventType::down;
    int key = 0;  // Qt::Key
    QString text;
    Qt::KeyboardModifiers modifiers;
    Duration timeStamp{0};
};

}  // namespace engine
