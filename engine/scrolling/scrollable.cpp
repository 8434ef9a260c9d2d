/*
 * Connects the scrolling views to their render objects, keeps lazily built list children by index,
 * and turns drags and wheel events into movement of a scroll position. The scrollable's state gets
 * its position from a controller and passes the same object to the viewport builder and to its
 * input handlers, so input and viewport share one offset. List children come and go one at a time
 * when the render object asks for them, while a view update or rebuild goes over the built indexes
 * together. Keep-alive requests travel upwards from inside a list child as notifications; the
 * wrapper around that child answers by rebuilding its marker, which writes the flag into the
 * child's parent data.
 */
#include "engine/scrolling/scrollable.h"

#include "engine/gestures/binding.h"
#include "engine/scrolling/scroll_behavior.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>

namespace engine {

// ---- Viewport and slivers ----

RenderObjectPtr Viewport::createRenderObject(BuildContext&) const {
    auto v = std::make_shared<RenderViewport>(offset, cacheExtent, clip);
    v->setReversed(reverse);
    v->setShrinkWrap(shrinkWrap);
    return v;
}

// Passes on the same five values that creation sets. A field added to one of the two methods and
// not to the other would keep its first value after a rebuild.
void Viewport::updateRenderObject(BuildContext&, RenderObject& ro) const {
    auto& v = static_cast<RenderViewport&>(ro);
    v.setOffset(offset);
    v.setCacheExtent(cacheExtent);
    v.setClip(clip);
    v.setReversed(reverse);
    v.setShrinkWrap(shrinkWrap);
}

RenderObjectPtr SliverPadding::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderSliverPadding>(padding);
}

void SliverPadding::updateRenderObject(BuildContext&, RenderObject& ro) const {
    static_cast<RenderSliverPadding&>(ro).setPadding(padding);
}

// Does nothing when the render object has no list parent data or the flag is unchanged. Layout is
// requested in one case, a child already held outside the laid-out run whose flag goes off; the
// other changes are just stored.
void KeepAlive::applyParentData(RenderObject& ro) const {
    auto* pd = dynamic_cast<SliverMultiBoxAdaptorParentData*>(ro.parentData());
    if (!pd || pd->keepAlive == keepAlive)
        return;
    pd->keepAlive = keepAlive;
    // A kept child let go of is removed at the list's next layout.
    if (!keepAlive && pd->keptAlive && ro.parent())
        ro.parent()->markNeedsLayout();
}

ElementPtr SliverMultiBoxAdaptorView::createElement() const {
    return std::make_shared<SliverMultiBoxAdaptorElement>(self());
}

RenderObjectPtr SliverList::createRenderObject(BuildContext& context) const {
    // The context is the element that createElement made, which is why the downcast holds. The
    // render object receives it as the manager it asks for children.
    return std::make_shared<RenderSliverList>(static_cast<SliverMultiBoxAdaptorElement*>(&context));
}

RenderObjectPtr SliverFixedExtentList::createRenderObject(BuildContext& context) const {
    return std::make_shared<RenderSliverFixedExtentList>(
        static_cast<SliverMultiBoxAdaptorElement*>(&context), itemExtent);
}

void SliverFixedExtentList::updateRenderObject(BuildContext&, RenderObject& ro) const {
    static_cast<RenderSliverFixedExtentList&>(ro).setItemExtent(itemExtent);
}

// ---- SliverMultiBoxAdaptorElement ----

void SliverMultiBoxAdaptorElement::update(ViewPtr newView) {
    // The base class takes the new view first, because buildChild reads the delegate through
    // view() and would otherwise build from the old one.
    RenderObjectElement::update(std::move(newView));
    rebuildChildren();
}

void SliverMultiBoxAdaptorElement::performRebuild() {
    RenderObjectElement::performRebuild();
    rebuildChildren();
}

namespace {

// The key of a lazy child's wrappers: equal to another wrapper's key over an equal key, never to
// a key of any other kind.
class WrapperKey final : public Key {
public:
    explicit WrapperKey(KeyPtr inner) : inner_(std::move(inner)) {}
    bool equals(const Key& other) const override {
        // The cast needs `other` to be a WrapperKey, so the kinds must have been compared before
        // this is called.
        return keysEqual(static_cast<const WrapperKey&>(other).inner_, inner_);
    }
    // Equal inner keys give equal hashes, as the keyed map in rebuildChildren requires. The mixing
    // sets a wrapper's hash apart from that of the key it wraps.
    size_t hash() const override { return inner_->hash() ^ 0x9e3779b97f4a7c15ULL; }
    QString describe() const override { return "[wrapper " + inner_->describe() + "]"; }

private:
    KeyPtr inner_;
};

// Hashes the key itself, not its pointer: buildChild makes a new WrapperKey object on every call,
// so pointers would never match across rebuilds. Null keys must not be put in the map.
struct KeyHash {
    size_t operator()(const KeyPtr& k) const { return k->hash(); }
};
struct KeyEqual {
    bool operator()(const KeyPtr& a, const KeyPtr& b) const { return keysEqual(a, b); }
};

// Null when the element has no render object yet or when that object is not a box; callers then
// skip the parent data work.
RenderBox* listChildOf(const Element& e) {
    return dynamic_cast<RenderBox*>(const_cast<Element&>(e).findRenderObject());
}

}  // namespace

// Example: indexes 3, 4, 5 hold keys a, b, c and the builder now gives x, a, b. The key pass puts
// a's element at 4 and b's at 5 and marks 3 and 4 as moved. Index 3 gets no old element, since its
// own has left, so x is built new. Nothing claims c, so it is removed.
void SliverMultiBoxAdaptorElement::rebuildChildren() {
    // A keyed child found at another built index moves there with its state and render object;
    // the rest are updated in place. Each index keeps the layout offset its old child had, so
    // the list's anchor stays where it was.
    std::map<int, ElementPtr> old = std::move(children_);
    children_.clear();
    std::map<int, ViewPtr> views;
    std::map<int, std::optional<double>> offsets;
    std::unordered_map<KeyPtr, int, KeyHash, KeyEqual> keyed;
    // Just the indexes already built are built again, so a key that moved to an index outside them
    // is not found and its old child is dropped or updated in place.
    for (auto& [index, child] : old) {
        views[index] = buildChild(index);
        RenderBox* box = listChildOf(*child);
        if (!box)
            continue;
        auto& pd = RenderSliverMultiBoxAdaptor::dataOf(*box);
        offsets[index] = pd.layoutOffset;
        // Kept-alive children stay where they are: they are out of the laid-out run.
        if (const KeyPtr& key = child->view().key(); key && !pd.keptAlive)
            keyed.emplace(key, index);
    }
    // Maps each new index to the old element it will take over; `moved` holds the old indexes
    // whose element has been given to another one.
    std::map<int, ElementPtr> reuse;
    std::set<int> moved;
    for (auto& [index, view] : views) {
        if (!view || !view->key())
            continue;
        auto it = keyed.find(view->key());
        // A key met twice (a fault of the builder) moves one child only.
        if (it != keyed.end() && it->second != index && !moved.count(it->second)) {
            reuse[index] = old[it->second];
            moved.insert(it->second);
        }
    }
    // In-place pass. An index whose child moved away and that received none is left out, so the
    // lookup further down yields null and a new child is built there.
    for (auto& [index, view] : views)
        if (!reuse.count(index) && !moved.count(index))
            reuse[index] = old[index];
    // Compared by element rather than by index, because a moved element still stands under its
    // former index in `old`.
    std::set<const Element*> used;
    for (auto& [index, child] : reuse)
        used.insert(child.get());
    for (auto& [index, child] : old)
        if (!used.count(child.get()))
            updateChild(child, nullptr, index);
    // A null view makes updateChild remove the element and return null, so the index gets no entry
    // and children_ never holds a null, which visitChildren relies on when it dereferences.
    for (auto& [index, view] : views) {
        ElementPtr next = updateChild(reuse[index], view, index);
        if (!next)
            continue;
        children_[index] = next;
        // An element that stayed at its index already has the right offset. A moved or new one
        // takes the offset recorded for the index: if 3 was at 150 and 4 at 200, the child moving
        // from 3 to 4 gets 200. Without a record the offset is cleared.
        if (RenderBox* box = listChildOf(*next); box && next != old[index]) {
            auto& pd = RenderSliverMultiBoxAdaptor::dataOf(*box);
            if (!pd.keptAlive)
                pd.layoutOffset = offsets.count(index) ? offsets[index] : std::nullopt;
        }
    }
    ro().markNeedsLayout();
}

// Null means there is no child here, either because the index is outside a known count or because
// the builder returned none. From outside in, the usual nesting is AutomaticKeepAlive, the
// KeepAlive it builds, RepaintBoundary, child. A builder that returns its own KeepAlive decides
// for itself: the boundary goes beneath that marker and no AutomaticKeepAlive is added.
ViewPtr SliverMultiBoxAdaptorElement::buildChild(int index) {
    auto& d = static_cast<const SliverMultiBoxAdaptorView&>(view()).delegate;
    if (d.childCount && (index < 0 || index >= *d.childCount))
        return nullptr;
    ViewPtr child = d.builder ? d.builder(*this, index) : nullptr;
    if (!child)
        return child;
    // The wrappers carry a key made from the child's local key, so a rebuild finds a moved
    // child by it while a search for the child's own key still finds the child alone.
    KeyPtr key = child->key() && !child->key()->isGlobal()
                     ? std::make_shared<const WrapperKey>(child->key())
                     : nullptr;
    // The keep-alive marker must stay directly above the child's render object.
    if (auto* k = dynamic_cast<const KeepAlive*>(child.get()))
        return d.addRepaintBoundaries
                   ? make<KeepAlive>(k->keepAlive, make<RepaintBoundary>(k->child), key)
                   : child;
    // The key belongs on the outermost wrapper, since rebuildChildren compares the key of the view
    // at the top. The boundary carries it only when no AutomaticKeepAlive goes around it. A child
    // with a global key gets unkeyed wrappers, so they are matched by index. With both flags off
    // the child is returned with its own key.
    if (d.addRepaintBoundaries)
        child = make<RepaintBoundary>(child, d.addAutomaticKeepAlives ? nullptr : key);
    if (d.addAutomaticKeepAlives)
        child = make<AutomaticKeepAlive>(child, key);
    return child;
}

namespace {

// Keeps the child alive while handles_ is not empty. Handles are held weakly, so a request's
// lifetime stays with whoever made it. The state rebuilds just when the list changes between empty
// and not empty; a second request while one holds causes no rebuild.
class AutomaticKeepAliveState final : public State<AutomaticKeepAlive> {
public:
    // Handles may outlive this state, so its listeners are taken off those that still exist.
    ~AutomaticKeepAliveState() override {
        for (auto& [handle, id] : handles_)
            if (auto h = handle.lock())
                h->removeListener(id);
    }
    ViewPtr build(BuildContext&) override {
        auto self = weak(this);
        // The listener sits above the KeepAlive and hears requests from anywhere below it. The
        // marker is rebuilt with the new flag after setState.
        return make<NotificationListener<KeepAliveNotification>>(
            [self](const KeepAliveNotification& n) {
                if (auto* s = self.get())
                    s->add(n.handle);
                // Enclosing lists keep their child too, or this one would go with it.
                return false;
            },
            make<KeepAlive>(!handles_.empty(), view().child));
    }

private:
    void add(const KeepAliveHandlePtr& handle) {
        // A released handle never notifies again, so adding it would keep the child with nothing
        // left to end the request.
        if (!handle || handle->released())
            return;
        // The listener captures the raw address as an identity to compare. Capturing the shared
        // pointer would make the handle own itself through its own listener.
        const KeepAliveHandle* key = handle.get();
        auto self = weak(this);
        ListenerId id = handle->addListener([self, key] {
            if (auto* s = self.get())
                s->remove(key);
        });
        bool was = !handles_.empty();
        handles_.emplace_back(handle, id);
        if (!was)
            setState();
    }
    void remove(const KeepAliveHandle* key) {
        auto it = std::find_if(handles_.begin(), handles_.end(),
                               [key](const auto& e) { return e.first.lock().get() == key; });
        if (it == handles_.end())
            return;
        if (auto h = it->first.lock())
            h->removeListener(it->second);
        handles_.erase(it);
        // A release can arrive after the state is unmounted, when the entry still has to go but a
        // rebuild must not be requested.
        if (handles_.empty() && mounted())
            setState();
    }
    std::vector<std::pair<std::weak_ptr<KeepAliveHandle>, ListenerId>> handles_;
};

}  // namespace

std::shared_ptr<StateBase> AutomaticKeepAlive::createState() const {
    return std::make_shared<AutomaticKeepAliveState>();
}

void SliverMultiBoxAdaptorElement::visitChildren(const std::function<void(Element&)>& fn) const {
    for (auto& [i, c] : children_)
        fn(*c);
}

// Drops the entry without going through updateChild, so the element itself is not unmounted here.
// Returning at once matters because erase invalidates the iterator.
void SliverMultiBoxAdaptorElement::forgetChild(Element& child) {
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (it->second.get() == &child) {
            children_.erase(it);
            return;
        }
}

void SliverMultiBoxAdaptorElement::insertRenderObjectChild(RenderObjectPtr child, int slot) {
    // The cast is unchecked: the list's children must have boxes as their render objects, not
    // slivers.
    ro().insertChild(std::static_pointer_cast<RenderBox>(std::move(child)), slot);
}

void SliverMultiBoxAdaptorElement::moveRenderObjectChild(RenderObject& child, int slot) {
    ro().moveChild(static_cast<RenderBox&>(child), slot);
}

void SliverMultiBoxAdaptorElement::removeRenderObjectChild(RenderObject& child, int) {
    ro().removeChildObject(child);
}

// Ignores the preceding box; the index alone serves as the slot. An element already at the index
// is updated rather than replaced. When nothing is built the entry is erased, so that children_
// holds no null. The work runs inside the owner's build scope when there is an owner.
void SliverMultiBoxAdaptorElement::createChild(int index, RenderBox*) {
    auto build = [&] {
        auto it = children_.find(index);
        ElementPtr old = it != children_.end() ? it->second : nullptr;
        ElementPtr next = updateChild(old, buildChild(index), index);
        if (next)
            children_[index] = next;
        else
            children_.erase(index);
    };
    if (owner())
        owner()->buildScope(build);
    else
        build();
}

// Finds the element through the index in the box's parent data; a box whose index has no entry is
// ignored. The index is read before updateChild takes the child out, and the map entry is erased
// after it.
void SliverMultiBoxAdaptorElement::removeChild(RenderBox& child) {
    int index = RenderSliverMultiBoxAdaptor::indexOf(child);
    auto it = children_.find(index);
    if (it == children_.end())
        return;
    auto remove = [&] {
        updateChild(it->second, nullptr, index);
        children_.erase(it);
    };
    if (owner())
        owner()->buildScope(remove);
    else
        remove();
}

std::optional<int> SliverMultiBoxAdaptorElement::childCount() const {
    return static_cast<const SliverMultiBoxAdaptorView&>(view()).delegate.childCount;
}

// ---- Scrollable ----

namespace {

class ScrollableScope final : public InheritedView {
public:
    ScrollableScope(ScrollableState* state, ScrollPositionPtr position, ViewPtr child)
        : InheritedView(std::move(child)), state(state), position(std::move(position)) {}
    ScrollableState* state;
    ScrollPositionPtr position;
    bool updateShouldNotify(const InheritedView& old) const override {
        // Dependents are told when the position object is replaced, as after a change of
        // controller, and not when it scrolls.
        return static_cast<const ScrollableScope&>(old).position != position;
    }
};

}  // namespace

std::shared_ptr<StateBase> Scrollable::createState() const {
    return std::make_shared<ScrollableState>();
}

ScrollableState* Scrollable::of(BuildContext& context) {
    auto* scope = context.dependOnInheritedViewOfExactType<ScrollableScope>();
    return scope ? scope->state : nullptr;
}

// Registers no dependency, so the caller is not rebuilt when the position changes. ensureVisible
// uses it to walk outwards.
ScrollableState* Scrollable::maybeOf(const BuildContext& context) {
    InheritedElement* e = context.getElementForInheritedViewOfExactType<ScrollableScope>();
    return e ? static_cast<const ScrollableScope&>(e->view()).state : nullptr;
}

// Works from the innermost scrollable outwards. The first one reveals the target; after that the
// target is the scrollable just handled, so the next one brings that into view. Each lookup starts
// at a state's own context, which lies above the scope it builds, so it finds the next scrollable
// out and not the same one again.
void Scrollable::ensureVisible(BuildContext& context, double alignment, Duration duration,
                               CurvePtr curve) {
    RenderObject* target = context.findRenderObject();
    for (ScrollableState* s = maybeOf(context); s && target; s = maybeOf(s->context())) {
        s->position()->ensureVisible(*target, alignment, duration, curve);
        target = s->context().findRenderObject();
    }
}

ScrollPhysicsPtr ScrollableState::effectivePhysics() const {
    auto base = std::make_shared<const ClampingScrollPhysics>();
    return view().physics ? view().physics->applyTo(base) : base;
}

// Valid once attachPosition has run, which initState sees to.
ScrollController& ScrollableState::controller() const {
    return *attachedTo_;
}

// Uses the view's controller, or a fallback that is created on first need and then reused. `old`
// is null at first mount; later it is the position being replaced, handed to the controller as the
// source for the new one. The direction is set before attaching, so the controller receives a
// position that already has it.
void ScrollableState::attachPosition(const ScrollPosition* old) {
    attachedTo_ = view().controller;
    if (!attachedTo_) {
        if (!fallback_)
            fallback_ = std::make_shared<ScrollController>();
        attachedTo_ = fallback_;
    }
    position_ = attachedTo_->createScrollPosition(effectivePhysics(), this, old);
    position_->reversed = view().reverse;
    attachedTo_->attach(position_);
}

void ScrollableState::initState() {
    attachPosition(nullptr);
}

void ScrollableState::didUpdateView(const Scrollable& old) {
    if (old.controller != view().controller) {
        // The local pointer keeps the old position alive while attachPosition overwrites
        // position_. Detaching comes first because attachedTo_ still names the old controller at
        // this point. The drag and the hold belonged to the old position, so both are dropped. New
        // physics need no separate step here, as the new position is created with them.
        ScrollPositionPtr previous = position_;
        attachedTo_->detach(*previous);
        previous->detachContext();
        attachPosition(previous.get());
        drag_.reset();
        holding_ = false;
    } else if (old.physics != view().physics) {
        position_->setPhysics(effectivePhysics());
    }
    // Outside the branches because the direction can change while controller and physics stay the
    // same.
    position_->reversed = view().reverse;
}

// Ends the drag before its position goes. A controller supplied by the view can outlive this
// state, so the position must leave it and let go of its context.
void ScrollableState::dispose() {
    drag_.reset();
    if (attachedTo_ && position_)
        attachedTo_->detach(*position_);
    if (position_)
        position_->detachContext();
}

// The marked place below the overscroll indicator, so that a notification starting there passes
// the indicator on its way up. Falls back to the state's own context while the marker is not
// mounted, and to null once the state itself is not.
BuildContext* ScrollableState::notificationOrigin() {
    if (!mounted())
        return nullptr;
    BuildContext* origin = origin_->currentContext();
    return origin && origin->mounted() ? origin : &context();
}

// Wraps from the inside out: viewport, depth counter, origin marker, overscroll indicator, drag
// detector, wheel listener, scope. The scope has to be outside the rest so that everything in the
// viewport finds this state through it.
ViewPtr ScrollableState::build(BuildContext&) {
    ViewPtr content = view().viewportBuilder(context(), position_);
    // Scroll notifications from inner scrollables count the scrollables they pass; this
    // position's own start above the counter, so the indicator hears them at depth 0.
    content = make<NotificationListener<ScrollNotification>>(
        [](const ScrollNotification& n) {
            // A notification from a scrollable directly inside this one starts above its own
            // counter at depth 0 and leaves here at 1. Returning false lets it travel on.
            ++n.depth;
            return false;
        },
        content);
    content = make<KeyedSubtree>(content, origin_);
    ScrollBehaviorPtr behavior = ScrollBehaviorScope::of(context());
    std::set<PointerDeviceKind> devices;
    if (behavior) {
        content = behavior->buildOverscrollIndicator(context(), content,
                                                     {view().axis, view().controller});
        devices = behavior->dragDevices();
    }
    // The callbacks hold the state weakly, so one that fires after the state is gone does nothing.
    auto self = weak(this);
    std::vector<GestureRecognizerFactory> gestures;
    gestures.push_back(GestureRecognizerFactory::of<DragGestureRecognizer>(
        [axis = view().axis] {
            return std::make_unique<DragGestureRecognizer>(
                axis == ScrollAxis::horizontal ? DragAxis::horizontal : DragAxis::vertical);
        },
        [self, devices](DragGestureRecognizer& r) {
            r.supportedDevices = devices;
            r.onDown = [self](const DragDownDetails&) {
                if (auto* s = self.get())
                    s->handleDragDown();
            };
            r.onStart = [self](const DragStartDetails& d) {
                if (auto* s = self.get())
                    s->handleDragStart(d);
            };
            r.onUpdate = [self](const DragUpdateDetails& d) {
                if (auto* s = self.get())
                    s->handleDragUpdate(d);
            };
            r.onEnd = [self](const DragEndDetails& d) {
                if (auto* s = self.get())
                    s->handleDragEnd(d);
            };
            r.onCancel = [self] {
                if (auto* s = self.get())
                    s->handleDragCancel();
            };
        }));
    content = make<RawGestureDetector>(std::move(gestures), content, HitTestBehavior::opaque);
    PointerCallbacks wheel;
    wheel.onScroll = [self](const PointerEvent& e) {
        if (auto* s = self.get())
            s->handlePointerScroll(e);
    };
    content = make<Listener>(std::move(wheel), content);
    return make<ScrollableScope>(this, position_, content);
}

// Holds the position while the pointer is down. The position gets a callback that clears holding_,
// so the handlers below can tell a hold that still stands from one that has ended.
void ScrollableState::handleDragDown() {
    holding_ = true;
    position_->hold([self = weak(this)] {
        if (auto* s = self.get())
            s->holding_ = false;
    });
}

// When the position refuses drags, a standing hold is let go with zero velocity. drag_ then stays
// null and the updates that follow are ignored.
void ScrollableState::handleDragStart(const DragStartDetails& d) {
    if (!position_->acceptsUserDrag()) {
        if (holding_)
            position_->goBallistic(0);
        return;
    }
    drag_ = position_->drag(d, {});
}

void ScrollableState::handleDragUpdate(const DragUpdateDetails& d) {
    if (drag_)
        drag_->update(d);
}

void ScrollableState::handleDragEnd(const DragEndDetails& d) {
    // Moving the pointer out leaves drag_ null before end runs, so the finished drag cannot
    // receive another update. With no drag but a standing hold, the position is released at zero
    // velocity instead of staying held.
    if (auto drag = std::move(drag_))
        drag->end(d);
    else if (holding_)
        position_->goBallistic(0);
}

// Reached when a press does not become a drag, or a running drag is broken off; a hold left by the
// press is released here too.
void ScrollableState::handleDragCancel() {
    if (auto drag = std::move(drag_))
        drag->cancel();
    else if (holding_)
        position_->goBallistic(0);
}

// Picks the delta of this scrollable's axis and turns it around when reversed, so a raw 30 becomes
// -30. True means that the scroll was offered for, not that the position moved, since the resolver
// may give the event to another scrollable.
bool ScrollableState::handlePointerScroll(const PointerEvent& e) {
    const double raw =
        view().axis == ScrollAxis::horizontal ? e.scrollDelta.x() : e.scrollDelta.y();
    const double delta = view().reverse ? -raw : raw;
    if (!position_->wantsPointerScroll(delta))
        return false;
    // Scrollables inside this one saw the event first; the first that wants it gets it.
    auto take = [self = weak(this), delta](const PointerEvent&) {
        if (auto* s = self.get())
            s->position_->pointerScroll(delta);
    };
    // The handler may run later than this call, which is why it looks the state up again. Without
    // a binding there is no one to choose between candidates, so the scroll is applied at once.
    if (GestureBinding* binding = GestureBinding::current())
        binding->pointerSignalResolver().registerHandler(e, std::move(take));
    else
        take(e);
    return true;
}

// Registers a dependency, so the caller is rebuilt when the controller is replaced. Null when
// there is none above.
ScrollControllerPtr PrimaryScrollController::of(BuildContext& context) {
    auto* v = context.dependOnInheritedViewOfExactType<PrimaryScrollController>();
    return v ? v->controller : nullptr;
}

ViewPtr CustomScrollView::build(BuildContext& context) const {
    // A given controller wins over the primary one. If neither exists this stays null and the
    // scrollable's state makes its own fallback.
    ScrollControllerPtr controller = options.controller;
    if (!controller && options.primary)
        controller = PrimaryScrollController::of(context);
    // Copied so that the builder, which the Scrollable stores, does not depend on this view
    // object's lifetime.
    auto slivers_ = slivers;
    double cache = options.cacheExtent;
    Clip clip = options.clip;
    const bool reverse = options.reverse, shrinkWrap = options.shrinkWrap;
    auto scrollable = std::make_shared<Scrollable>(
        [slivers_, cache, clip, reverse, shrinkWrap](BuildContext&,
                                                     const ScrollPositionPtr& position) -> ViewPtr {
            auto viewport = std::make_shared<Viewport>(position, slivers_, cache, clip);
            viewport->reverse = reverse;
            viewport->shrinkWrap = shrinkWrap;
            return viewport;
        },
        controller, options.physics);
    scrollable->reverse = reverse;
    // The scrollbar gets the same controller as the scrollable, possibly null. The axis named here
    // must match the Scrollable's, which is left at its vertical default.
    if (ScrollBehaviorPtr behavior = ScrollBehaviorScope::of(context))
        return behavior->buildScrollbar(context, std::move(scrollable),
                                        {ScrollAxis::vertical, controller});
    return scrollable;
}

ViewPtr ListView::build(BuildContext&) const {
    // Tests whether an extent was given, not its value: 48 selects the fixed-extent list, and no
    // value selects the list that allows rows of any height.
    ViewPtr sliver = itemExtent ? ViewPtr(make<SliverFixedExtentList>(*itemExtent, delegate))
                                : ViewPtr(make<SliverList>(delegate));
    // The padding is a sliver inside the viewport, so it scrolls with the rows instead of
    // shrinking the visible area.
    if (padding)
        sliver = make<SliverPadding>(*padding, sliver);
    return make<CustomScrollView>(std::vector<ViewPtr>{sliver}, options);
}

}  // namespace engine
