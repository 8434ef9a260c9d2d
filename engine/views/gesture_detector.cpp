/*
 * Turns gesture callbacks into live recognisers and feeds them pointers. GestureDetector::build
 * converts the callbacks that are set into a list of factories and passes it to a
 * RawGestureDetector, whose state owns the recognisers. On mount and on each view update the state
 * matches its recognisers to the list by type, and the Listener it builds hands them each pointer
 * that goes down. A recogniser lives as long as its type stays listed, so what it has tracked so
 * far survives rebuilds that only change callbacks.
 */
#include "engine/views/gesture_detector.h"

namespace engine {

namespace {

class RawGestureDetectorState final : public State<RawGestureDetector> {
public:
    void initState() override { sync(); }
    void didUpdateView(const RawGestureDetector&) override { sync(); }
    void dispose() override {
        for (auto& [type, r] : recognizers_)
            r->dispose();
        recognizers_.clear();
    }

    ViewPtr build(BuildContext&) override {
        const RawGestureDetector& v = view();
        HitTestBehavior b =
            v.behavior.value_or(v.child ? HitTestBehavior::deferToChild : HitTestBehavior::opaque);
        // The Listener's callback can outlive this state, so it holds a weak handle and does
        // nothing once the state is gone.
        auto self = weak(this);
        PointerCallbacks cb;
        cb.onDown = [self](const PointerEvent& e) {
            if (RawGestureDetectorState* s = self.get())
                s->handleDown(e);
        };
        return make<Listener>(std::move(cb), v.child, b);
    }

private:
    // Moves recognisers whose type is still listed into `next` and creates the new ones; what is
    // left in recognizers_ has lost its factory and is disposed. Going from tap and pan to tap and
    // double tap keeps the tap recogniser, creates the double tap one and disposes the pan one.
    void sync() {
        std::unordered_map<std::type_index, std::unique_ptr<GestureRecognizer>> next;
        for (const GestureRecognizerFactory& f : view().gestures) {
            auto it = recognizers_.find(f.type);
            std::unique_ptr<GestureRecognizer> r;
            if (it != recognizers_.end()) {
                r = std::move(it->second);
                // The moved-from entry has to go, or the dispose loop below would call through a
                // null pointer.
                recognizers_.erase(it);
            } else {
                r = f.create();
            }
            // Runs for kept recognisers as well, which is how they get the closures of the new
            // view.
            f.initialize(*r);
            next.emplace(f.type, std::move(r));
        }
        for (auto& [type, old] : recognizers_)
            old->dispose();
        recognizers_ = std::move(next);
    }

    // Walks the factory list rather than the map, so recognisers are offered the pointer in list
    // order; an unordered_map promises no order.
    void handleDown(const PointerEvent& e) {
        // The event is in the listener's coordinates; recognisers want the root-to-local
        // transform with it, which the event carries.
        for (const GestureRecognizerFactory& f : view().gestures) {
            auto it = recognizers_.find(f.type);
            if (it != recognizers_.end())
                it->second->addPointer(e);
        }
    }

    std::unordered_map<std::type_index, std::unique_ptr<GestureRecognizer>> recognizers_;
};

template <class F>
bool any(const F& f) {
    return bool(f);
}
template <class F, class... R>
bool any(const F& f, const R&... rest) {
    return bool(f) || any(rest...);
}

}  // namespace

std::shared_ptr<StateBase> RawGestureDetector::createState() const {
    return std::make_shared<RawGestureDetectorState>();
}

ViewPtr GestureDetector::build(BuildContext&) const {
    const GestureCallbacks& c = callbacks;
    std::vector<GestureRecognizerFactory> g;
    if (any(c.onTapDown, c.onTapUp, c.onTap, c.onTapCancel, c.onSecondaryTapDown,
            c.onSecondaryTapUp, c.onSecondaryTap))
        g.push_back(GestureRecognizerFactory::of<TapGestureRecognizer>(
            [] { return std::make_unique<TapGestureRecognizer>(); },
            [c](TapGestureRecognizer& r) {
                // Unset callbacks are assigned too, so one that was dropped in a rebuild is also
                // cleared on the kept recogniser.
                r.onTapDown = c.onTapDown;
                r.onTapUp = c.onTapUp;
                r.onTap = c.onTap;
                r.onTapCancel = c.onTapCancel;
                r.onSecondaryTapDown = c.onSecondaryTapDown;
                r.onSecondaryTapUp = c.onSecondaryTapUp;
                r.onSecondaryTap = c.onSecondaryTap;
            }));
    if (c.onDoubleTap)
        g.push_back(GestureRecognizerFactory::of<DoubleTapGestureRecognizer>(
            [] { return std::make_unique<DoubleTapGestureRecognizer>(); },
            [c](DoubleTapGestureRecognizer& r) { r.onDoubleTap = c.onDoubleTap; }));
    if (any(c.onLongPressStart, c.onLongPressMoveUpdate, c.onLongPressEnd, c.onLongPress,
            c.onLongPressUp, c.onLongPressCancel))
        g.push_back(GestureRecognizerFactory::of<LongPressGestureRecognizer>(
            [] { return std::make_unique<LongPressGestureRecognizer>(); },
            [c](LongPressGestureRecognizer& r) {
                r.onLongPressStart = c.onLongPressStart;
                r.onLongPressMoveUpdate = c.onLongPressMoveUpdate;
                r.onLongPressEnd = c.onLongPressEnd;
                r.onLongPress = c.onLongPress;
                r.onLongPressUp = c.onLongPressUp;
                r.onLongPressCancel = c.onLongPressCancel;
            }));
    // The three drags are distinct recogniser types so that each keeps its own instance.
    struct Horizontal final {};
    struct Vertical final {};
    struct Pan final {};
    // Appends its factory directly instead of through GestureRecognizerFactory::of, which would
    // key all three drags by DragGestureRecognizer. The tag type is only a key; no tag object is
    // ever made.
    auto drag = [&](std::type_index type, DragAxis axis, auto onDown, auto onStart, auto onUpdate,
                    auto onEnd, auto onCancel) {
        if (!any(onDown, onStart, onUpdate, onEnd, onCancel))
            return;
        // A local copy, so that the [=] closure below stores the value and not `this`; the factory
        // may be used after this view is gone.
        DragStartBehavior dsb = dragStartBehavior;
        g.push_back({type, [axis] { return std::make_unique<DragGestureRecognizer>(axis); },
                     [=](GestureRecognizer& base) {
                         // Valid because the `create` beside it makes a DragGestureRecognizer,
                         // whatever tag the entry is keyed by.
                         auto& r = static_cast<DragGestureRecognizer&>(base);
                         r.dragStartBehavior = dsb;
                         r.onDown = onDown;
                         r.onStart = onStart;
                         r.onUpdate = onUpdate;
                         r.onEnd = onEnd;
                         r.onCancel = onCancel;
                     }});
    };
    drag(typeid(Vertical), DragAxis::vertical, c.onVerticalDragDown, c.onVerticalDragStart,
         c.onVerticalDragUpdate, c.onVerticalDragEnd, c.onVerticalDragCancel);
    drag(typeid(Horizontal), DragAxis::horizontal, c.onHorizontalDragDown, c.onHorizontalDragStart,
         c.onHorizontalDragUpdate, c.onHorizontalDragEnd, c.onHorizontalDragCancel);
    drag(typeid(Pan), DragAxis::free, c.onPanDown, c.onPanStart, c.onPanUpdate, c.onPanEnd,
         c.onPanCancel);
    return make<RawGestureDetector>(std::move(g), child, behavior);
}

}  // namespace engine
