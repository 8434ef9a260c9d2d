/*
 * Decides for each region whether a press landed on it or elsewhere, in two passes over the same
 * down event. The listener around the child runs first and notes the region and its group in a
 * per-thread record; the binding's global route then reaches the registered regions, which look
 * themselves or their group up there. The route follows the binding of the host the region is in
 * and ends with the state.
 */
#include "engine/focus/tap_region.h"

#include <set>

#include "engine/focus/focus_manager.h"
#include "engine/gestures/binding.h"
#include "engine/views/basic.h"
#include "engine/views/host.h"

namespace engine {

namespace {

// The regions and groups under the press being dispatched. The hit path sees a press
// before the binding's global routes, so every region has marked itself by the time the
// regions hear of the press there.
struct Press {
    const GestureBinding* binding = nullptr;
    int pointer = -1;
    Duration time{-1};
    std::set<const void*> hits;
    // Binding, pointer and time must all match, so hits left from an earlier press do not count
    // for a new one that no region was under.
    bool is(const GestureBinding* b, const PointerEvent& e) const {
        return b == binding && e.pointer == pointer && e.timeStamp == time;
    }
};

Press& press() {
    thread_local Press p;
    return p;
}

// Only the addresses of these two are used, as group ids.
const char editableTag = 0;
const char selectableTag = 0;

}  // namespace

const void* TapRegion::editableTextGroup() {
    return &editableTag;
}

const void* TapRegion::selectableRegionGroup() {
    return &selectableTag;
}

ViewPtr TapRegion::inGroup(const void* groupId, ViewPtr child) {
    Options o;
    o.groupId = groupId;
    return make<TapRegion>(std::move(o), std::move(child));
}

ViewPtr TapRegion::inTextGroups(ViewPtr child) {
    return inGroup(editableTextGroup(), inGroup(selectableRegionGroup(), std::move(child)));
}

std::shared_ptr<StateBase> TapRegion::createState() const {
    return std::make_shared<TapRegionState>();
}

void TapRegionState::didChangeDependencies() {
    FocusManager* manager = FocusManager::of(context());
    GestureBinding* binding = manager ? &manager->host().gestures() : nullptr;
    // The route for this binding is already registered, or there was and is no binding.
    if (binding == binding_.get())
        return;
    detach();
    if (!binding)
        return;
    binding_ = binding->weak();
    binding->router().addGlobalRoute(this, [w = weak(this)](const PointerEvent& e) {
        if (auto* self = w.get())
            self->sawPress(e);
    });
}

void TapRegionState::detach() {
    if (GestureBinding* b = binding_.get())
        b->router().removeGlobalRoute(this);
    binding_ = {};
}

void TapRegionState::dispose() {
    detach();
}

void TapRegionState::pressedInside(const PointerEvent& e) {
    Press& p = press();
    const GestureBinding* b = GestureBinding::current();
    if (!p.is(b, e)) {
        p = Press{b, e.pointer, e.timeStamp, {}};
    }
    // Marking comes before the `enabled` check: a disabled region, or one from `inGroup` without
    // callbacks, still makes the press count as inside for its group. With a field and its menu
    // both in group G, a press on the menu adds G, and the field finds it in `sawPress`.
    p.hits.insert(this);
    if (view().options.groupId)
        p.hits.insert(view().options.groupId);
    if (view().options.enabled && view().options.onTapInside)
        view().options.onTapInside(e);
}

void TapRegionState::sawPress(const PointerEvent& e) {
    const auto& o = view().options;
    if (e.type != PointerEventType::down || !o.enabled || !o.onTapOutside)
        return;
    const Press& p = press();
    const bool inside =
        p.is(binding_.get(), e) && (p.hits.count(this) || (o.groupId && p.hits.count(o.groupId)));
    if (!inside)
        o.onTapOutside(e);
}

ViewPtr TapRegionState::build(BuildContext&) {
    PointerCallbacks cb;
    cb.onDown = [w = weak(this)](const PointerEvent& e) {
        if (auto* self = w.get())
            self->pressedInside(e);
    };
    return make<Listener>(std::move(cb), view().child);
}

}  // namespace engine
