// Views that attach gesture recognisers to a subtree. RawGestureDetector keeps one
// recogniser per factory type across rebuilds (re-initialising it with the new view's
// callbacks) and offers it every pointer that goes down inside its child; GestureDetector
// builds the stock recognisers from plain callbacks.
#pragma once

#include <typeindex>
#include <unordered_map>

#include "engine/gestures/recognizer.h"
#include "engine/views/basic.h"

namespace engine {

// Describes one recogniser for RawGestureDetector: the key it is kept under, how to make it and
// how to configure it.
struct GestureRecognizerFactory {
    // The identity across rebuilds. It need not be the recogniser's own class, but must be
    // distinct within one list, as the state stores one recogniser per key.
    std::type_index type;
    std::function<std::unique_ptr<GestureRecognizer>()> create;
    // Called after `create` and again on each view update, so it should set every property it
    // manages and not add to earlier state.
    std::function<void(GestureRecognizer&)> initialize;

    // Builds a factory keyed by R from typed functions, hiding R behind the base class so that
    // factories for different recognisers fit in one vector. R must derive from GestureRecognizer.
    template <class R>
    static GestureRecognizerFactory of(std::function<std::unique_ptr<R>()> create,
                                       std::function<void(R&)> initialize) {
        return {std::type_index(typeid(R)),
                [create = std::move(create)]() -> std::unique_ptr<GestureRecognizer> {
                    return create();
                },
                [initialize = std::move(initialize)](GestureRecognizer& r) {
                    // The key is R's own type, so the recogniser found under it came from this
                    // kind of factory and is an R.
                    initialize(static_cast<R&>(r));
                }};
    }
};

class RawGestureDetector final : public StatefulView {
public:
    RawGestureDetector(std::vector<GestureRecognizerFactory> gestures, ViewPtr child,
                       std::optional<HitTestBehavior> behavior = {}, KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          gestures(std::move(gestures)),
          child(std::move(child)),
          behavior(behavior) {}
    // Order matters: a pointer that goes down is offered to the recognisers in this sequence.
    std::vector<GestureRecognizerFactory> gestures;
    ViewPtr child;
    // Defaults to deferToChild with a child, opaque without.
    std::optional<HitTestBehavior> behavior;
    std::shared_ptr<StateBase> createState() const override;
};

// Leaving a callback empty means no interest in it. A recogniser is created only if at least one
// callback of its group is set: onTap alone gives a tap recogniser and nothing else.
struct GestureCallbacks {
    std::function<void(const TapDetails&)> onTapDown, onTapUp;
    std::function<void()> onTap, onTapCancel;
    std::function<void(const TapDetails&)> onSecondaryTapDown, onSecondaryTapUp;
    std::function<void()> onSecondaryTap;
    std::function<void()> onDoubleTap;
    std::function<void(const LongPressDetails&)> onLongPressStart, onLongPressMoveUpdate,
        onLongPressEnd;
    std::function<void()> onLongPress, onLongPressUp, onLongPressCancel;
    std::function<void(const DragDownDetails&)> onHorizontalDragDown, onVerticalDragDown, onPanDown;
    std::function<void(const DragStartDetails&)> onHorizontalDragStart, onVerticalDragStart,
        onPanStart;
    std::function<void(const DragUpdateDetails&)> onHorizontalDragUpdate, onVerticalDragUpdate,
        onPanUpdate;
    std::function<void(const DragEndDetails&)> onHorizontalDragEnd, onVerticalDragEnd, onPanEnd;
    std::function<void()> onHorizontalDragCancel, onVerticalDragCancel, onPanCancel;
};

class GestureDetector final : public StatelessView {
public:
    GestureDetector(GestureCallbacks callbacks, ViewPtr child,
                    std::optional<HitTestBehavior> behavior = {},
                    DragStartBehavior dragStartBehavior = DragStartBehavior::start,
                    KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          callbacks(std::move(callbacks)),
          child(std::move(child)),
          behavior(behavior),
          dragStartBehavior(dragStartBehavior) {}
    GestureCallbacks callbacks;
    ViewPtr child;
    std::optional<HitTestBehavior> behavior;
    // Applies to the vertical, horizontal and pan recognisers alike.
    DragStartBehavior dragStartBehavior;
    ViewPtr build(BuildContext& context) const override;
};

}  // namespace engine
