// The scrolling policy of a subtree: which pointer kinds drag-scroll, what scroll bar and
// overscroll indicator a scrollable gets, and how it treats the on-screen keyboard. Scrollables
// and the scroll views consult the nearest ScrollBehaviorScope; without one nothing is added.
#pragma once

#include <memory>
#include <set>

#include "engine/gestures/events.h"
#include "engine/scrolling/scroll_position.h"
#include "engine/views/framework.h"

namespace engine {

enum class ScrollAxis { vertical, horizontal };
enum class KeyboardDismissBehavior { manual, onDrag };

struct ScrollableDetails {
    ScrollAxis direction = ScrollAxis::vertical;
    // Null for a scrollable that uses its own controller.
    ScrollControllerPtr controller;
};

class ScrollBehavior {
public:
    virtual ~ScrollBehavior() = default;
    // Every kind.
    virtual std::set<PointerDeviceKind> dragDevices() const {
        return {PointerDeviceKind::touch, PointerDeviceKind::stylus, PointerDeviceKind::trackpad,
                PointerDeviceKind::mouse};
    }
    // Wraps a scrollable (from outside, so the bar hears its scroll notifications).
    virtual ViewPtr buildScrollbar(BuildContext& context, ViewPtr child,
                                   const ScrollableDetails& details) const {
        (void)context;
        (void)details;
        return child;
    }
    // Wraps a scrollable's viewport.
    virtual ViewPtr buildOverscrollIndicator(BuildContext& context, ViewPtr child,
                                             const ScrollableDetails& details) const {
        (void)context;
        (void)details;
        return child;
    }
    virtual KeyboardDismissBehavior keyboardDismissBehavior() const {
        return KeyboardDismissBehavior::manual;
    }
    // Asked when a scope with another behaviour of the same kind replaces this one's scope.
    virtual bool shouldNotify(const ScrollBehavior& old) const {
        (void)old;
        return false;
    }
};
using ScrollBehaviorPtr = std::shared_ptr<const ScrollBehavior>;

class ScrollBehaviorScope final : public InheritedView {
public:
    ScrollBehaviorScope(ScrollBehaviorPtr behavior, ViewPtr child, KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), behavior(std::move(behavior)) {}
    ScrollBehaviorPtr behavior;
    // Another kind of behaviour notifies; the same kind when the new one says so.
    bool updateShouldNotify(const InheritedView& old) const override;
    // The nearest behaviour (registering the dependency), or null.
    static ScrollBehaviorPtr of(BuildContext& context);
};

}  // namespace engine
