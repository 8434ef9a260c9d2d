/*
 * Animates the items of a bar while the routes that carry them move. BarItemPresenceState derives
 * a target from the route's BarItems record and drives three controllers: presence (how far the
 * item is there), swap (one glyph turning into another) and pulse (a short swell). While anything
 * moves, the content leaves its slot for an overlay and a box of the same size holds its place;
 * RenderLiftedItem paints it where the slot currently is, and RenderPresence applies the fade and
 * scale. After a frame in which springs started, a pairing pass looks for an arriving and a
 * leaving item in the same slot and turns the two motions into one glyph swap. Content is held by
 * a global key, so it keeps its state on the way to the overlay and back.
 */
#include "orlith_ui/bar_item_presence.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/animation/simulation.h"
#include "engine/navigation/overlay.h"
#include "engine/navigation/routes.h"
#include "engine/views/basic.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/route_motion_hold.h"

namespace orlith {

using engine::Offset;
using engine::Rect;
using engine::Size;

// Reduces the route's record to what one kind of item should obey. Without a record the item
// simply stands in its slot. Titles, feet and held items also do so unless the record is lifted,
// and they drop its moving flag.
BarItems effectiveBarItems(PresenceKind kind, const BarItems* record,
                           const engine::Animation<double>* covering) {
    const BarItems plain{false, false, true, std::nullopt};
    if (!record) {
        return plain;
    }
    switch (kind) {
        case PresenceKind::item:
            return *record;
        case PresenceKind::title:
        case PresenceKind::foot:
            if (!record->lifted) {
                return plain;
            }
            return {true, false, record->shown, record->tracking};
        case PresenceKind::held: {
            if (!record->lifted) {
                return plain;
            }
            std::optional<double> tracking = record->tracking;
            if (!tracking && !record->shown) {
                // A held item that is not shown follows the route covering its page: with that
                // animation at 0.25 its presence is 0.75. With no covering animation it stays at
                // 1.
                tracking = covering ? 1 - covering->value() : 1.0;
            }
            return {true, false, record->shown, tracking};
        }
    }
    return plain;
}

namespace {

double springAt(const SpringDescription& spring, double t) {
    // Callers pass a time minus a delay, so zero and negative times mean the spring has not
    // started yet.
    if (t <= 0) {
        return 0;
    }
    return engine::SpringSimulation(spring, 0, 1, 0).x(t);
}

// A spring that lands exactly on its target once at rest.
class SnappingSpring final : public engine::Simulation {
public:
    SnappingSpring(const SpringDescription& spring, double from, double to, double velocity)
        : spring_(spring, from, to, velocity), to_(to) {}
    double x(double t) const override { return spring_.isDone(t) ? to_ : spring_.x(t); }
    double dx(double t) const override { return spring_.dx(t); }
    bool isDone(double t) const override { return spring_.isDone(t); }

private:
    engine::SpringSimulation spring_;
    double to_;
};

// Scales about the centre, so the item grows equally to both sides. With a width of 40 and sx of
// 1.2 the left edge moves from 0 to -4 and the right edge from 40 to 44.
engine::Matrix scaledAbout(Size size, double sx, double sy) {
    engine::Matrix m;
    m.translate(size.width() / 2, size.height() / 2);
    m.scale(sx, sy);
    m.translate(-size.width() / 2, -size.height() / 2);
    return m;
}

bool finiteRect(const Rect& r) {
    // Empty rectangles are refused as well as infinite or NaN ones, since they give no usable
    // place or scale.
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.width()) &&
           std::isfinite(r.height()) && r.width() > 0 && r.height() > 0;
}

}  // namespace

// Maps the controller's 0 to 1 onto 0.9 seconds, matching the 900 ms duration set in initState().
// One spring swells both axes towards 1.2 and two delayed springs take the swell back, the
// vertical one starting at 0.113 s and the horizontal one at 0.142 s. At value 0.1 the time is
// 0.09 s, so neither has started and both axes are equal; at value 0 the result is exactly 1 by 1.
std::pair<double, double> presencePulseAt(double value) {
    const double t = value * 0.9;
    const double u = springAt(pulseUp(), t);
    const double a = springAt(pulseDownAcross(), t - 0.142);
    const double d = springAt(pulseDownDown(), t - 0.113);
    return {1 + 0.2 * (u - a), 1 + 0.2 * (u - d)};
}

engine::ViewPtr blurAbsent(engine::ViewPtr child, double t) {
    // The clamp matters because presence comes from an unbounded spring: 0.75 gives a sigma of
    // 2.5, while an overshoot to 1.05 gives 0 and returns the child without a filter.
    const double sigma = std::clamp(1 - t, 0.0, 1.0) * 10;
    if (sigma <= 0) {
        return child;
    }
    return engine::make<engine::ImageFiltered>(engine::ImageFilter::blur(sigma, sigma),
                                               std::move(child));
}

// ---- RenderPresence ----

RenderPresence::RenderPresence(engine::AnimationControllerPtr presence,
                               engine::AnimationControllerPtr pulse, bool scales)
    : presence_(std::move(presence)), pulse_(std::move(pulse)), scales_(scales) {
    // The flags start from the controllers' current values, so the first update() reports only a
    // real change. Both controllers must be non-null here, although the later methods accept null.
    present_ = presence_->value() == 1 && (pulse_->value() == 0 || pulse_->value() == 1);
    absent_ = presence_->value() <= 0;
}

RenderPresence::~RenderPresence() {
    unlisten();
}

// An id of 0 means not registered, so calling this twice adds no second listener. Registration
// waits for attach(), so a render object outside a tree does not react to ticks.
void RenderPresence::listen() {
    if (presence_ && !presenceId_) {
        presenceId_ = presence_->addListener([this] { update(); });
    }
    if (pulse_ && !pulseId_) {
        pulseId_ = pulse_->addListener([this] { update(); });
    }
}

void RenderPresence::unlisten() {
    if (presence_ && presenceId_) {
        presence_->removeListener(presenceId_);
    }
    if (pulse_ && pulseId_) {
        pulse_->removeListener(pulseId_);
    }
    presenceId_ = pulseId_ = 0;
}

void RenderPresence::attach(engine::PipelineOwner* o) {
    RenderProxyBox::attach(o);
    listen();
}

void RenderPresence::detach() {
    unlisten();
    RenderProxyBox::detach();
}

void RenderPresence::setPresence(engine::AnimationControllerPtr c) {
    if (c == presence_) {
        return;
    }
    // The ids belong to the old controllers, so both listeners are removed before the pointer
    // changes; listen() then registers both again if the object is attached.
    unlisten();
    presence_ = std::move(c);
    if (attached()) {
        listen();
    }
    update();
}

void RenderPresence::setPulse(engine::AnimationControllerPtr c) {
    if (c == pulse_) {
        return;
    }
    unlisten();
    pulse_ = std::move(c);
    if (attached()) {
        listen();
    }
    update();
}

void RenderPresence::setScales(bool v) {
    if (v == scales_) {
        return;
    }
    scales_ = v;
    markNeedsPaint();
}

// Runs on controller ticks. Paint is requested on every call, but compositing bits and semantics
// only when their flag flips, which keeps the cost of a running spring down. A pulse counts as at
// rest at either end, 0 before it runs and 1 after it.
void RenderPresence::update() {
    const double p = presence_ ? presence_->value() : 1;
    const double pulse = pulse_ ? pulse_->value() : 0;
    const bool present = p == 1 && (pulse == 0 || pulse == 1);
    const bool absent = p <= 0;
    if (present != present_) {
        present_ = present;
        markNeedsCompositingBitsUpdate();
    }
    if (absent != absent_) {
        absent_ = absent;
        markNeedsSemanticsUpdate();
    }
    markNeedsPaint();
}

engine::Matrix RenderPresence::transform() const {
    const double p = presence_ ? presence_->value() : 1;
    // Presence is deliberately left unclamped here, so the spring's overshoot shows in the size: 0
    // gives 1.2, 0.5 gives 1.1 and 1.03 gives 0.994. The opacity in paint() is clamped instead.
    const double a = scales_ ? 1.2 - (1.2 - 1) * p : 1;
    const auto [px, py] = presencePulseAt(pulse_ ? pulse_->value() : 0);
    return scaledAbout(size(), px * a, py * a);
}

void RenderPresence::paint(engine::PaintingContext& context, Offset offset) {
    if (!child_) {
        return;
    }
    if (present_) {
        painted_ = true;
        // The kept layer is dropped when no transform is pushed, so a stale one is not handed to
        // pushTransform() later.
        layer_.reset();
        context.paintChild(*child_, offset);
        return;
    }
    const double p = std::clamp(presence_ ? presence_->value() : 1, 0.0, 1.0);
    const int alpha = static_cast<int>(std::lround(p * 255));
    // Presence below about 0.002 rounds to an alpha of 0, and the child is then not painted at
    // all.
    if (alpha == 0) {
        painted_ = false;
        layer_.reset();
        return;
    }
    painted_ = true;
    const engine::Matrix m = transform();
    // The transform is pushed inside the fade, and the previous layer is passed back in so that it
    // can be reused from frame to frame.
    LiquidGlassFade::push(context, offset, alpha, [this, m](engine::PaintingContext& c, Offset o) {
        layer_ = c.pushTransform(
            needsCompositing(), o, m,
            [this](engine::PaintingContext& inner, Offset io) { inner.paintChild(*child_, io); },
            layer_);
    });
}

bool RenderPresence::hitTestChildren(engine::HitTestResult& result, Offset position) {
    if (!child_) {
        return false;
    }
    if (present_) {
        return child_->hitTest(result, position);
    }
    // Uses the same matrix as paint(), so a tap lands on the item where it is drawn in mid-scale.
    return hitTestChildWithTransform(*child_, result, position, transform());
}

void RenderPresence::applyPaintTransform(const engine::RenderObject&,
                                         engine::Matrix& transform) const {
    // Must agree with paint(): coordinate conversions through this object would otherwise place
    // descendants at their unscaled position. In the present state nothing is pushed, so nothing
    // is multiplied in.
    if (!present_) {
        transform = transform * this->transform();
    }
}

void RenderPresence::describeSemanticsConfiguration(engine::SemanticsConfiguration& config) const {
    if (absent_) {
        config.isHidden = true;
    }
}

// ---- RenderLiftedItem ----

RenderLiftedItem::~RenderLiftedItem() {
    if (follow_ && followId_) {
        follow_->removeListener(followId_);
    }
}

void RenderLiftedItem::setRest(Size s) {
    if (s == rest_) {
        return;
    }
    rest_ = s;
    markNeedsLayout();
}

void RenderLiftedItem::setSlot(std::optional<engine::BoxConstraints> c) {
    if (c == slot_) {
        return;
    }
    slot_ = c;
    markNeedsLayout();
}

void RenderLiftedItem::setFollow(engine::ListenablePtr l) {
    if (l == follow_) {
        return;
    }
    if (follow_ && followId_) {
        follow_->removeListener(followId_);
        followId_ = 0;
    }
    follow_ = std::move(l);
    // Before attachment only the pointer is stored and attach() registers the listener; the id
    // reset above is what lets it do so.
    if (attached() && follow_) {
        followId_ = follow_->addListener([this] { markNeedsPaint(); });
    }
    markNeedsPaint();
}

void RenderLiftedItem::attach(engine::PipelineOwner* o) {
    RenderProxyBox::attach(o);
    if (follow_ && !followId_) {
        followId_ = follow_->addListener([this] { markNeedsPaint(); });
    }
}

void RenderLiftedItem::detach() {
    if (follow_ && followId_) {
        follow_->removeListener(followId_);
        followId_ = 0;
    }
    RenderProxyBox::detach();
}

// The object itself fills the overlay when the constraints are bounded, else takes the smallest
// size. The child is laid out under the constraints last seen in the bar, so it gets the size it
// would have there. Only without such constraints is it forced to the rest size.
void RenderLiftedItem::performLayout() {
    const engine::BoxConstraints& c = constraints();
    setSize(engine::isFiniteSize(c.biggest()) ? c.biggest() : c.smallest());
    if (!child_) {
        return;
    }
    if (slot_) {
        child_->layout(*slot_, true);
        // The size is reported during layout, so the receiver may store it but must put off any
        // rebuild; sizeReported() does so.
        if (onSize_) {
            onSize_(child_->size());
        }
    } else {
        child_->layout(engine::BoxConstraints::tight(rest_), false);
    }
}

// Placement first, then scale about the item's top left corner. Without a placement this is the
// identity, but paint() and hit testing both stop before using it.
engine::Matrix RenderLiftedItem::matrix() const {
    engine::Matrix m;
    if (last_) {
        m.translate(last_->rect.left(), last_->rect.top());
        m.scale(last_->scale, last_->scale);
    }
    return m;
}

void RenderLiftedItem::paint(engine::PaintingContext& context, Offset offset) {
    if (place_) {
        // The place is looked up again at every paint, which is how the item follows a moving
        // route without a rebuild. If the lookup fails for a moment the last known place is kept,
        // so the item does not vanish; before the first success nothing is painted.
        if (std::optional<Placement> p = place_()) {
            last_ = p;
        }
    }
    if (!child_ || !last_) {
        layer_.reset();
        return;
    }
    // Without scaling an offset is enough, so no transform layer is made.
    if (last_->scale == 1) {
        layer_.reset();
        context.paintChild(*child_, offset + last_->rect.topLeft());
        return;
    }
    layer_ = context.pushTransform(
        needsCompositing(), offset, matrix(),
        [this](engine::PaintingContext& c, Offset o) { c.paintChild(*child_, o); }, layer_);
}

bool RenderLiftedItem::hitTestChildren(engine::HitTestResult& result, Offset position) {
    if (!child_ || !last_) {
        return false;
    }
    return hitTestChildWithTransform(*child_, result, position, matrix());
}

void RenderLiftedItem::applyPaintTransform(const engine::RenderObject&,
                                           engine::Matrix& transform) const {
    transform = transform * matrix();
}

// ---- RenderSlotProbe ----

void RenderSlotProbe::performLayout() {
    // Reported before the child's layout, so the stored constraints are current even when the
    // child turns out to be the empty placeholder.
    if (onLayout_) {
        onLayout_(constraints());
    }
    RenderProxyBox::performLayout();
}

// ---- views ----

namespace {

class PresenceScope final : public engine::InheritedView {
public:
    PresenceScope(engine::AnimationControllerPtr presence, engine::AnimationControllerPtr swap,
                  engine::ViewPtr from, std::shared_ptr<engine::ValueNotifier<bool>> filled,
                  engine::ViewPtr child)
        : InheritedView(std::move(child)),
          presence(std::move(presence)),
          swap(std::move(swap)),
          from(std::move(from)),
          filled(std::move(filled)) {}
    engine::AnimationControllerPtr presence, swap;
    engine::ViewPtr from;
    std::shared_ptr<engine::ValueNotifier<bool>> filled;
    // Compares identities only. Changes of value inside the controllers or the filled notifier do
    // not rebuild dependents; whoever needs those listens to the objects themselves.
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        const auto& o = static_cast<const PresenceScope&>(old);
        return o.presence != presence || o.swap != swap || o.from != from || o.filled != filled;
    }
};

class Presence final : public engine::SingleChildRenderObjectView {
public:
    Presence(engine::AnimationControllerPtr presence, engine::AnimationControllerPtr pulse,
             bool scales, engine::ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)),
          presence(std::move(presence)),
          pulse(std::move(pulse)),
          scales(scales) {}
    engine::AnimationControllerPtr presence, pulse;
    bool scales;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderPresence>(presence, pulse, scales);
    }
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        auto& r = static_cast<RenderPresence&>(ro);
        r.setPresence(presence);
        r.setPulse(pulse);
        r.setScales(scales);
    }
};

class LiftedItem final : public engine::SingleChildRenderObjectView {
public:
    LiftedItem(Size rest, RenderLiftedItem::Place place, engine::ListenablePtr follow,
               std::optional<engine::BoxConstraints> slot, RenderLiftedItem::OnSize onSize,
               engine::ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)),
          rest(rest),
          place(std::move(place)),
          follow(std::move(follow)),
          slot(slot),
          onSize(std::move(onSize)) {}
    Size rest;
    RenderLiftedItem::Place place;
    engine::ListenablePtr follow;
    std::optional<engine::BoxConstraints> slot;
    RenderLiftedItem::OnSize onSize;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& c) const override {
        auto r = std::make_shared<RenderLiftedItem>();
        // The new object is not attached yet, so setFollow() only stores the listenable here and
        // attach() subscribes to it.
        updateRenderObject(c, *r);
        return r;
    }
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        auto& r = static_cast<RenderLiftedItem&>(ro);
        r.setRest(rest);
        r.setPlace(place);
        r.setFollow(follow);
        r.setSlot(slot);
        r.setOnSize(onSize);
    }
};

class SlotProbe final : public engine::SingleChildRenderObjectView {
public:
    SlotProbe(RenderSlotProbe::OnLayout onLayout, engine::ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)), onLayout(std::move(onLayout)) {}
    RenderSlotProbe::OnLayout onLayout;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderSlotProbe>(onLayout);
    }
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        static_cast<RenderSlotProbe&>(ro).setOnLayout(onLayout);
    }
};

// One shared notifier for items without a bar record: lifted() needs something to listen to, and a
// single instance avoids a new subscription at each rebuild.
const std::shared_ptr<engine::ValueNotifier<bool>>& neverChanging() {
    static auto n = std::make_shared<engine::ValueNotifier<bool>>(false);
    return n;
}

// The glyph a content shows: the child of its single BarItemGlyph, else none.
engine::ViewPtr glyphUnder(engine::Element* root) {
    if (!root) {
        return nullptr;
    }
    std::vector<const BarItemGlyph*> found;
    std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
        if (const auto* g = dynamic_cast<const BarItemGlyph*>(&e.view())) {
            found.push_back(g);
        }
        e.visitChildren(visit);
    };
    visit(*root);
    // With no glyph or more than one, it is unclear what a swap should show, so the result is null
    // and takeOver() leaves both items to their own springs.
    return found.size() == 1 ? found.front()->child : nullptr;
}

bool sameGlyph(const engine::ViewPtr& a, const engine::ViewPtr& b) {
    if (a == b) {
        return true;
    }
    const auto* ga = dynamic_cast<const GlyphIcon*>(a.get());
    const auto* gb = dynamic_cast<const GlyphIcon*>(b.get());
    // Rebuilt icons are different objects, so glyph icons are compared by glyph and options. Other
    // kinds of view match only when they are the very same instance.
    return ga && gb && ga->glyph == gb->glyph && ga->options == gb->options;
}

class BarItemPresenceState;
// Raw pointers to the existing states, through which items on different routes find one another.
// initState() adds and dispose() removes, so an entry must not be used after its state has left
// the list.
std::vector<BarItemPresenceState*>& live() {
    static std::vector<BarItemPresenceState*> states;
    return states;
}
bool gPairingQueued = false;

// An item is in one of two places, and rest_ tells which: empty means in its slot, set means
// lifted into the overlay. target_ is where presence should end, while following_ says that a
// tracking value currently sets presence directly. Changes to the record, route or semantics come
// in through handleMotion(), which picks the motion and ends in updateLift(), which picks the
// place.
class BarItemPresenceState final : public engine::TickerProviderState<BarItemPresence> {
public:
    void initState() override {
        live().push_back(this);
        // Unbounded, so the springs can pass their targets. Swap rests at 1, meaning that only the
        // item's own glyph shows.
        presence_ = engine::AnimationController::unbounded(*this, 0);
        swap_ = engine::AnimationController::unbounded(*this, 1);
        engine::AnimationController::Options o;
        o.duration = std::chrono::milliseconds(900);
        pulse_ = std::make_shared<engine::AnimationController>(*this, o);
        auto self = weak(this);
        swap_->addStatusListener([self](engine::AnimationStatus) {
            if (!self) {
                return;
            }
            // Once the swap stops, the outgoing glyph is released; this also lets arriving()
            // accept the item again.
            if (!self->swap_->isTicking() && self->from_) {
                self->setState([s = self.get()] { s->from_.reset(); });
            }
            self->updateLift();
        });
        presence_->addStatusListener([self](engine::AnimationStatus) {
            if (self) {
                self->updateLift();
            }
        });
        pulse_->addStatusListener([self](engine::AnimationStatus) {
            if (self) {
                self->updateLift();
            }
        });
        // With an assistive tool items fade in place, so one that comes or goes mid-motion
        // changes whether this item is lifted.
        if (engine::PipelineOwner* pipeline = context().pipelineOwner()) {
            semanticsSwitch_ = engine::ListenerHandle(pipeline->semanticsSwitch(), [self] {
                if (self && self->mounted()) {
                    self->handleMotion();
                }
            });
        }
    }

    void didChangeTickerMode(bool enabled) override {
        if (!enabled) {
            // With the tickers off a running spring would stay halfway, so every motion jumps to
            // its end.
            finishMotion();
            return;
        }
        updateLift();
    }

    void didChangeDependencies() override {
        TickerProviderState::didChangeDependencies();
        engine::ModalRoute* modal = engine::ModalRoute::of(context());
        CardRoute* card = dynamic_cast<CardRoute*>(modal);
        auto routeNow = card ? modal->weak_from_this() : std::weak_ptr<engine::Route>();
        // Neither weak pointer ordering before the other means both have the same owner. The raw
        // address alone is not enough, since a new route can be allocated where an old one was.
        // When nothing has changed and target_ is set, the existing listeners stay.
        if (card == card_ && !routeRef_.owner_before(routeNow) &&
            !routeNow.owner_before(routeRef_) && target_) {
            return;
        }
        unlisten();
        card_ = card;
        routeRef_ = routeNow;
        std::vector<engine::ListenablePtr> parts;
        for (engine::ModalRoute* r : routesCarrying(context())) {
            if (r->animation()) {
                parts.push_back(r->animation());
            }
            if (r->secondaryAnimation()) {
                parts.push_back(r->secondaryAnimation());
            }
        }
        // The merged animations of the routes that carry this item make the lifted copy repaint as
        // they move, and each repaint looks its place up again.
        follow_ = parts.empty() ? nullptr : engine::Listenable::merge(parts);
        if (card) {
            barItems_ = card->barItems();
            barItemsId_ = barItems_->addListener([this] { handleMotion(); });
            if (view().kind == PresenceKind::held) {
                covering_ = modal->secondaryAnimation();
                coveringId_ = covering_->addListener([this] { handleMotion(); });
            }
        }
        if (!target_) {
            const BarItems e = effective();
            // The first value is set without a spring. An item on a page at rest appears at once,
            // whereas one created while the bar is lifted starts at 0, and handleMotion() below
            // springs it in if it is shown and not tracked.
            target_ = e.shown && !e.lifted ? 1.0 : 0.0;
            presence_->setValue(*target_);
        }
        handleMotion();
    }

    void didUpdateView(const BarItemPresence&) override {
        // A new child may change the item's place in the bar. In the slot ordinary layout covers
        // that; only a lifted item needs measuring.
        if (rest_) {
            queueRemeasure();
        }
    }

    void dispose() override {
        std::erase(live(), this);
        if (live().empty()) {
            // A pass queued on a host that went away never runs; the next one must not wait.
            gPairingQueued = false;
        }
        // The listeners on the record and the covering animation capture a raw this, so they must
        // be removed before the state goes away.
        unlisten();
        semanticsSwitch_ = engine::ListenerHandle();
        presence_->stop();
        swap_->stop();
        pulse_->stop();
    }

    engine::ViewPtr build(engine::BuildContext&) override {
        // While lifted, a box of the item's last size stays behind. It keeps the neighbours in the
        // bar from moving, and it is what placeIn() measures to find where the overlay copy
        // belongs.
        engine::ViewPtr slot =
            rest_
                ? engine::ViewPtr(engine::make<engine::SizedBox>(
                      liftedSize_.value_or(Size()).width(), liftedSize_.value_or(Size()).height()))
                : presented();
        auto self = weak(this);
        auto probe = engine::make<SlotProbe>(
            [self](const engine::BoxConstraints& c) {
                if (self) {
                    // Runs during layout, so it only stores the constraints and asks for no
                    // rebuild.
                    self->slot_ = c;
                }
            },
            slot);
        return engine::make<engine::OverlayPortal>(
            portal_,
            [self](engine::BuildContext&) -> engine::ViewPtr {
                return self ? self->lifted() : engine::make<engine::SizedBox>(0.0, 0.0);
            },
            probe, toRoot_);
    }

    // ---- pairing ----

    bool arriving() const {
        return view().kind == PresenceKind::item && target_ == 1.0 && presence_->value() <= 0.1 &&
               !from_;
    }
    bool leaving() const {
        return view().kind == PresenceKind::item && target_ == 0.0 && presence_->value() >= 0.9;
    }
    bool sharesSlotWith(BarItemPresenceState& other) {
        if (!other.leaving()) {
            return false;
        }
        auto mine = routeRef_.lock();
        auto theirs = other.routeRef_.lock();
        // Both routes must still exist, differ and belong to the same navigator: two items on one
        // page are neighbours, not successors.
        if (!mine || !theirs || mine == theirs || !mine->navigator() ||
            mine->navigator() != theirs->navigator()) {
            return false;
        }
        std::optional<RenderLiftedItem::Placement> a = placeIn(nullptr);
        std::optional<RenderLiftedItem::Placement> b = other.placeIn(nullptr);
        if (!a || !b) {
            return false;
        }
        const auto dist = [](Offset p, Offset q) {
            return std::hypot(p.x() - q.x(), p.y() - q.y());
        };
        // Both corners are compared in root coordinates, so position and size must agree. Corners
        // 0.3 apart still pass; an item 1 pixel wider does not.
        return dist(a->rect.topLeft(), b->rect.topLeft()) < 0.5 &&
               dist(a->rect.bottomRight(), b->rect.bottomRight()) < 0.5;
    }

    void takeOver(BarItemPresenceState& leaver) {
        engine::ViewPtr mine = glyphUnder(key_->currentContext());
        engine::ViewPtr theirs = glyphUnder(leaver.key_->currentContext());
        if (!mine || !theirs) {
            return;
        }
        // Carry on from where the leaver's animations stand.
        const double swapFrom = leaver.swap_->isTicking() ? 1 - leaver.swap_->value() : 0.0;
        const double pulseFrom = leaver.pulse_->isTicking() ? leaver.pulse_->value() : 0.0;
        leaver.handOver();
        if (!sameGlyph(mine, theirs)) {
            swap_->animateWith(std::make_shared<SnappingSpring>(presenceSpring(), swapFrom, 1, 0));
            pulse_->forward(pulseFrom);
            setState([this, theirs] { from_ = theirs; });
        }
        // The slot now passes straight to this item: the leaver was set to 0 and this one goes to
        // 1, so neither fades. With equal glyphs nothing visible changes at all.
        presence_->setValue(1);
        updateLift();
    }

    static void runPairing() {
        // Cleared first, so a motion started during the pass can queue another one.
        gPairingQueued = false;
        const std::vector<BarItemPresenceState*> states = live();
        for (BarItemPresenceState* a : states) {
            // The loop runs over a copy because live() may change during a takeover; each pointer
            // is looked up in the current list before it is used.
            if (std::find(live().begin(), live().end(), a) == live().end() || !a->arriving()) {
                continue;
            }
            for (BarItemPresenceState* b : states) {
                if (b != a && std::find(live().begin(), live().end(), b) != live().end() &&
                    a->sharesSlotWith(*b)) {
                    a->takeOver(*b);
                    // One leaver per newcomer. The leaver's presence is now 0, so leaving() is
                    // false and no other newcomer can take it.
                    break;
                }
            }
        }
    }

private:
    BarItems effective() const {
        return effectiveBarItems(view().kind, barItems_ ? &barItems_->value() : nullptr,
                                 covering_.get());
    }

    void unlisten() {
        if (barItems_ && barItemsId_) {
            barItems_->removeListener(barItemsId_);
        }
        if (covering_ && coveringId_) {
            covering_->removeListener(coveringId_);
        }
        barItems_.reset();
        covering_.reset();
        barItemsId_ = coveringId_ = 0;
    }

    void handleMotion() {
        if (!mounted()) {
            return;
        }
        const BarItems e = effective();
        // Goes false only while the item is lifted, not shown and not tracked. It reads tracking
        // from the route's own record, so the value a held item derives from its covering route
        // does not count.
        filled_->setValue(!e.lifted || e.shown || (barItems_ && barItems_->value().tracking));
        if (e.tracking) {
            following_ = true;
            presence_->setValue(*e.tracking);
        } else {
            const double x = e.shown ? 1 : 0;
            // following_ is checked as well as the target, because tracking can end where it
            // began. An item with target 1 that was tracked down to 0.4 and is still shown has an
            // unchanged target, yet must spring back to 1.
            if (following_ || target_ != x) {
                following_ = false;
                target_ = x;
                settle(x);
            }
        }
        updateLift();
    }

    void settle(double x) {
        // Held items are placed directly and have no spring of their own.
        if (view().kind == PresenceKind::held) {
            presence_->setValue(x);
            return;
        }
        if (!presence_->isTicking() && presence_->value() == x) {
            return;
        }
        // A spring that is turned round keeps its speed, so the motion has no visible break.
        const double v = presence_->isTicking() ? presence_->velocity() : 0;
        const SpringDescription& spring =
            view().kind == PresenceKind::item ? presenceSpring() : titleSpring();
        presence_->animateWith(std::make_shared<SnappingSpring>(spring, presence_->value(), x, v));
        // Queued for every kind, but arriving() and leaving() accept only PresenceKind::item, so
        // titles and feet are not paired.
        queuePairing();
    }

    void queuePairing() {
        if (gPairingQueued) {
            return;
        }
        engine::Scheduler* scheduler = context().scheduler();
        if (!scheduler) {
            return;
        }
        // One flag serves all items, so many springs started in one frame lead to a single pass.
        // By the time it runs, every item has its new target and the slots have been laid out. The
        // frame is requested explicitly because the callback needs one to run after.
        gPairingQueued = true;
        scheduler->addPostFrameCallback([](engine::Duration) { runPairing(); });
        scheduler->scheduleFrame();
    }

    void handOver() {
        endSwap();
        presence_->setValue(0);
        updateLift();
    }

    void endSwap() {
        swap_->setValue(1);
        pulse_->setValue(0);
        // from_ is checked so that no rebuild is asked for when there was no swap, and mounted()
        // because setState() needs a mounted state.
        if (from_ && mounted()) {
            setState([this] { from_.reset(); });
        }
    }

    void finishMotion() {
        if (presence_->isTicking()) {
            presence_->setValue(target_.value_or(presence_->value()));
        }
        if (swap_->isTicking() || pulse_->isTicking()) {
            endSwap();
        }
        updateLift();
    }

    bool semanticsOn() {
        engine::PipelineOwner* pipeline = context().pipelineOwner();
        return pipeline && pipeline->semanticsEnabled();
    }

    // Any running controller keeps the item lifted, even after the routes have come to rest, so it
    // does not drop back into the bar in the middle of a spring, swap or pulse. With semantics on
    // it stays in its slot and the same animations play there.
    bool lifts() {
        // An item of a page that is not shown (a tab behind another, its tickers off) is not in
        // the bar: lifted, it would show over the pages that move.
        if (semanticsOn() || !tickersEnabled()) {
            return false;
        }
        const BarItems e = effective();
        return e.lifted || e.moving || presence_->isTicking() || swap_->isTicking() ||
               pulse_->isTicking() || following_;
    }

    void updateLift() {
        if (!mounted()) {
            return;
        }
        engine::Scheduler* scheduler = context().scheduler();
        // Build, layout and paint run in this phase, where lifting must not call setState() or
        // measure boxes not yet laid out. The check moves to after the frame, and the flag lets
        // many requests share one. lifts() is evaluated then, so the latest state decides.
        if (scheduler && scheduler->phase() == engine::SchedulerPhase::persistentCallbacks) {
            if (!liftCheckPending_) {
                liftCheckPending_ = true;
                auto self = weak(this);
                context().addPostFrameCallback([self] {
                    if (self) {
                        self->liftCheckPending_ = false;
                        self->updateLift();
                    }
                });
            }
            return;
        }
        const bool should = lifts();
        // Acts only when the wanted place differs from the current one, so the frequent calls from
        // listeners cost little.
        if (should != rest_.has_value()) {
            should ? lift() : lower();
        }
    }

    engine::RenderBox* slotBox() const {
        return dynamic_cast<engine::RenderBox*>(context().findRenderObject());
    }

    engine::RenderBox* overlayBox() const {
        engine::OverlayState* overlay = engine::Overlay::of(context(), toRoot_);
        return overlay && overlay->mounted()
                   ? dynamic_cast<engine::RenderBox*>(overlay->context().findRenderObject())
                   : nullptr;
    }

    // Gives the slot's rectangle in the ancestor's coordinates, or in the root's for null. The
    // scale comes from the width: a slot 40 wide that maps to 36 gives 0.9. The width check before
    // it also rules out a division by zero.
    std::optional<RenderLiftedItem::Placement> placeIn(const engine::RenderObject* ancestor) const {
        engine::RenderBox* item = slotBox();
        if (!item || !item->attached() || !item->hasSize() || item->size().width() <= 0) {
            return std::nullopt;
        }
        engine::Matrix m;
        measureAtRest([&] { m = item->getTransformTo(ancestor); });
        const Rect r = m.mapRect(Rect(Offset(), item->size()));
        if (!finiteRect(r)) {
            return std::nullopt;
        }
        return RenderLiftedItem::Placement{r, r.width() / item->size().width()};
    }

    void lift() {
        engine::TransitionRoute* route = dynamic_cast<engine::TransitionRoute*>(card_);
        // The root overlay is used when another route is over this one or on its way. This must be
        // decided before overlayBox(), which reads toRoot_ to choose the overlay.
        toRoot_ = routeRef_.lock() && route && route->secondaryAnimation() &&
                  !route->secondaryAnimation()->isDismissed();
        engine::RenderBox* overlay = overlayBox();
        if (!overlay) {
            // Leaving early keeps rest_ empty, so the item stays in its slot and a later
            // updateLift() tries again.
            return;
        }
        std::optional<RenderLiftedItem::Placement> p = placeIn(overlay);
        if (!p) {
            return;
        }
        rest_ = p->rect;
        // Measured while the real content is still in the slot; the rebuild below replaces it with
        // a box of this size.
        liftedSize_ = slotBox()->size();
        portal_->show();
        setState();
    }

    void lower() {
        rest_.reset();
        liftedSize_.reset();
        portal_->hide();
        setState();
    }

    void queueRemeasure() {
        if (remeasurePending_) {
            return;
        }
        remeasurePending_ = true;
        auto self = weak(this);
        context().addPostFrameCallback([self] {
            if (!self) {
                return;
            }
            self->remeasurePending_ = false;
            if (!self->mounted() || !self->rest_) {
                return;
            }
            // Measured after the frame, once layout has settled. No rebuild is needed for the new
            // rectangle, since the lifted copy finds its own place at paint.
            if (engine::RenderBox* overlay = self->overlayBox()) {
                if (auto p = self->placeIn(overlay); p && p->rect != *self->rest_) {
                    self->rest_ = p->rect;
                }
            }
        });
    }

    void sizeReported(Size s) {
        // This ends the cycle of lifted layout, report, rebuild and new layout: once the size
        // repeats, nothing more is scheduled. A real change resizes the placeholder after the
        // frame, and the place is then measured again.
        if (liftedSize_ == s) {
            return;
        }
        liftedSize_ = s;
        auto self = weak(this);
        context().addPostFrameCallback([self] {
            if (self && self->mounted() && self->rest_) {
                self->setState();
                self->queueRemeasure();
            }
        });
    }

    engine::ViewPtr content() const {
        engine::ViewPtr c =
            view().kind == PresenceKind::held
                ? view().child
                : engine::ViewPtr(engine::make<LiquidGlassGroup>(this, view().child));
        // The global key moves the same subtree between slot and overlay, so its state survives
        // the change. takeOver() also starts its search for the glyph at this key.
        return engine::make<engine::KeyedSubtree>(c, key_);
    }

    engine::ViewPtr presented() const {
        return engine::make<PresenceScope>(
            presence_, swap_, from_, filled_,
            engine::make<Presence>(presence_, pulse_, view().kind == PresenceKind::item,
                                   content()));
    }

    engine::ViewPtr lifted() {
        auto self = weak(this);
        engine::ListenablePtr listenable =
            barItems_ ? engine::ListenablePtr(barItems_) : engine::ListenablePtr(neverChanging());
        return engine::make<engine::AnimatedBuilder>(
            listenable, [self](engine::BuildContext&, const engine::ViewPtr&) -> engine::ViewPtr {
                if (!self || !self->rest_) {
                    return engine::make<engine::SizedBox>(0.0, 0.0);
                }
                BarItemPresenceState* s = self.get();
                auto route = s->routeRef_.lock();
                // Taps reach the lifted copy only while the item is shown and its route is the
                // current one. An item on its way out, or on a covered page, must not take them.
                const bool live = s->effective().shown && (!route || route->isCurrent());
                auto place = [self]() -> std::optional<RenderLiftedItem::Placement> {
                    if (!self) {
                        return std::nullopt;
                    }
                    engine::RenderBox* overlay = self->overlayBox();
                    return overlay ? self->placeIn(overlay) : std::nullopt;
                };
                auto onSize = [self](Size size) {
                    if (self) {
                        self->sizeReported(size);
                    }
                };
                // The boundary keeps the content's painting apart, so moving the lifted item does
                // not have to repaint its glyph.
                return engine::make<engine::IgnorePointer>(
                    engine::make<LiftedItem>(s->liftedSize_.value_or(Size()), place, s->follow_,
                                             s->slot_, onSize,
                                             engine::make<engine::RepaintBoundary>(s->presented())),
                    !live);
            });
    }

    std::shared_ptr<const engine::GlobalKey<>> key_ = engine::globalKey<>();
    engine::OverlayPortalControllerPtr portal_ =
        std::make_shared<engine::OverlayPortalController>();
    engine::AnimationControllerPtr presence_, swap_, pulse_;
    engine::ListenerHandle semanticsSwitch_;
    engine::ViewPtr from_;
    std::shared_ptr<engine::ValueNotifier<BarItems>> barItems_;
    engine::ListenerId barItemsId_ = 0;
    engine::DoubleAnimationPtr covering_;
    engine::ListenerId coveringId_ = 0;
    std::shared_ptr<engine::ValueNotifier<bool>> filled_ =
        std::make_shared<engine::ValueNotifier<bool>>(true);
    // The raw pointer serves for comparison and calls; routeRef_ beside it tells whether the route
    // still exists. It stays null when the enclosing route is not a CardRoute, and the item then
    // has no record and stands still.
    CardRoute* card_ = nullptr;
    std::weak_ptr<engine::Route> routeRef_;
    engine::ListenablePtr follow_;
    // Empty until didChangeDependencies() has first run, which is how that method recognises the
    // initial pass.
    std::optional<double> target_;
    std::optional<Rect> rest_;
    std::optional<Size> liftedSize_;
    std::optional<engine::BoxConstraints> slot_;
    bool toRoot_ = false;
    bool liftCheckPending_ = false;
    bool remeasurePending_ = false;
    bool following_ = false;
};

// Draws the glyph inside a bar item from the nearest PresenceScope. During a swap it stacks the
// outgoing glyph under its own; otherwise it shows only its own. Blur is added only at ultra
// quality. The keyed subtree keeps the glyph's state as these wrappers come and go.
class BarItemGlyphState final : public engine::State<BarItemGlyph> {
public:
    engine::ViewPtr build(engine::BuildContext& context) override {
        engine::ViewPtr content = engine::make<engine::KeyedSubtree>(view().child, key_);
        const auto* scope = context.dependOnInheritedViewOfExactType<PresenceScope>();
        if (!scope) {
            return content;
        }
        const bool ultra = LiquidGlassScope::of(context) &&
                           LiquidGlassScope::qualityOf(context) == LiquidGlassQuality::ultra;
        if (scope->from) {
            engine::AnimationControllerPtr swap = scope->swap;
            engine::ViewPtr from = scope->from;
            return engine::make<engine::AnimatedBuilder>(
                swap,
                [swap, from, content, ultra](engine::BuildContext&,
                                             const engine::ViewPtr&) -> engine::ViewPtr {
                    const double v = swap->value();
                    // The two run in opposite directions: at 0.3 the old glyph has progress 0.7
                    // and the new one 0.3.
                    return engine::make<engine::Stack>(
                        std::vector<engine::ViewPtr>{glyphSwap(1 - v, ultra, from),
                                                     glyphSwap(v, ultra, content)},
                        engine::Alignment::center());
                });
        }
        if (ultra) {
            engine::AnimationControllerPtr presence = scope->presence;
            return engine::make<engine::AnimatedBuilder>(
                presence, [presence, content](engine::BuildContext&, const engine::ViewPtr&) {
                    return blurAbsent(content, presence->value());
                });
        }
        return content;
    }

private:
    static engine::ViewPtr glyphSwap(double progress, bool blur, engine::ViewPtr child) {
        engine::ViewPtr c = blur ? blurAbsent(std::move(child), progress) : std::move(child);
        // Grows from a fifth of the size to full size: progress 0.5 gives 0.6. An overshoot passes
        // through to the scale, but the opacity below is clamped because it must stay between 0
        // and 1.
        const double s = 0.8 * progress + 0.2;
        engine::Matrix m;
        m.scale(s, s);
        return engine::make<engine::Opacity>(std::clamp(progress, 0.0, 1.0),
                                             engine::make<engine::Transform>(m, c));
    }
    std::shared_ptr<const engine::GlobalKey<>> key_ = engine::globalKey<>();
};

}  // namespace

std::shared_ptr<engine::StateBase> BarItemPresence::createState() const {
    return std::make_shared<BarItemPresenceState>();
}

// Returns null outside a bar item. The caller depends on the scope, not on the notifier's value,
// so it must listen to the notifier to see it change.
std::shared_ptr<engine::ValueNotifier<bool>> BarItemPresence::filledOf(
    engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<PresenceScope>();
    return scope ? scope->filled : nullptr;
}

std::shared_ptr<engine::StateBase> BarItemGlyph::createState() const {
    return std::make_shared<BarItemGlyphState>();
}

}  // namespace orlith
