// Regions that tell a press inside them from one anywhere else. Regions of one group count
// as one: a press on any of them is inside all of them, so a field and the menu it opened in
// an overlay do not lose each other's focus or selection.
#pragma once

#include <functional>

#include "engine/gestures/events.h"
#include "engine/views/framework.h"

namespace engine {

class GestureBinding;

class TapRegion final : public StatefulView {
public:
    struct Options {
        // None: the region is a group of its own.
        const void* groupId = nullptr;
        bool enabled = true;
        // A press that no region of the group was under.
        std::function<void(const PointerEvent&)> onTapOutside;
        std::function<void(const PointerEvent&)> onTapInside;
    };
    TapRegion(Options o, ViewPtr child, KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(o)), child(std::move(child)) {}
    Options options;
    ViewPtr child;
    std::shared_ptr<StateBase> createState() const override;

    // `child` counts as part of `groupId`'s regions, without callbacks of its own.
    static ViewPtr inGroup(const void* groupId, ViewPtr child);
    // Inside both groups below: what belongs to a text field and to a selectable region alike.
    static ViewPtr inTextGroups(ViewPtr child);

    // The group of editable texts and whatever belongs to them (their menus).
    static const void* editableTextGroup();
    // The group of selectable regions and their menus.
    static const void* selectableRegionGroup();
};

class TapRegionState final : public State<TapRegion> {
public:
    void didChangeDependencies() override;
    void dispose() override;
    ViewPtr build(BuildContext& context) override;

private:
    void pressedInside(const PointerEvent& e);
    void sawPress(const PointerEvent& e);
    void detach();

    WeakRef<GestureBinding> binding_;
};

}  // namespace engine
