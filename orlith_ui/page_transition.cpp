/*
 * Moves full-screen pages: a critically damped spring drives a route's animation, and CardRoute
 * turns that route's state into bar items, a snapshot flag and the animations and notifiers it
 * hands to CardTransition. RenderCardTransition listens to those sources while attached and
 * derives one card rectangle from them, which painting, hit testing and coordinate mapping share.
 * A covered card learns about the card above through followNextCard, which decides whether it
 * slides aside or recedes and mirrors the upper card's overdrag. BaseNavigator picks a card route
 * or a fade route by layout, and reopens a faded page that left the tree without being popped.
 */
#include "orlith_ui/page_transition.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "base/completer.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/keyboard_inset_hold.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"

namespace orlith {

using engine::Offset;
using engine::Rect;
using engine::Size;

// ---- springs and geometry ----

const SpringDescription& pushSpring() {
    // With a mass of 1, a damping of 2 * sqrt(k) is exactly critical, so a card released at rest
    // reaches its target without swinging past it. Here k is about 438.6 and the damping about
    // 41.9. Built once, on the first call.
    static const SpringDescription s = [] {
        const double k = std::pow(2 * std::numbers::pi / 0.3, 2);
        return SpringDescription{1, k, 2 * std::sqrt(k)};
    }();
    return s;
}

// settlingTimeOf and CardRoute::settleTo both use these bands, so the duration computed in advance
// and the real motion agree on when the spring has come to rest.
engine::Tolerance routeSettleTolerance() {
    engine::Tolerance t;
    t.distance = 0.001;
    t.time = 0.001;
    t.velocity = 0.01;
    return t;
}

// Walks the simulation from 0 to 1 in steps of one millisecond and returns the first at which
// position and speed are both inside their bands. Testing position alone would stop a swinging
// spring as it passes the target at full speed.
std::chrono::milliseconds settlingTimeOf(const SpringDescription& spring, double velocity) {
    const engine::Tolerance tol = routeSettleTolerance();
    const engine::SpringSimulation sim(spring, 0, 1, velocity, tol);
    // Accepts an exact 0 as well, so a band of 0 can still be met.
    auto within = [](double v, double band) { return v == 0 || std::abs(v) < band; };
    // A spring that never rests (no damping, a broken description) must not hang the UI.
    constexpr int kLimitMs = 10000;
    for (int ms = 0; ms < kLimitMs; ++ms) {
        const double t = ms / 1000.0;
        if (within(sim.x(t) - 1, tol.distance) && within(sim.dx(t), tol.velocity)) {
            return std::chrono::milliseconds(ms);
        }
    }
    return std::chrono::milliseconds(kLimitMs);
}

// The 9 matches the default in settleTo, which starts a full push from 0 to 1 at (1 - 0) * 9. With
// pushSpring the speed band is the last to be met, after roughly 450 ms. The search runs once and
// its result is kept.
std::chrono::milliseconds cardTransitionDuration() {
    static const std::chrono::milliseconds d = settlingTimeOf(pushSpring(), 9);
    return d;
}

// Scales about the centre of `size`, not of `rect`, so a rectangle off the centre also moves
// towards it. In a width of 400 with factor 0.9, a left edge at 0 goes to 200 - 200 * 0.9 = 20.
Rect scaleTowardCenter(const Rect& rect, Size size, double factor) {
    const double cx = size.width() / 2, cy = size.height() / 2;
    return Rect(
        Offset(cx + (rect.left() - cx) * factor, cy + (rect.top() - cy) * factor),
        engine::Offset(cx + (rect.right() - cx) * factor, cy + (rect.bottom() - cy) * factor));
}

// The share of its size that a fully receded card loses. A width of 400 gives 34.667 / 400, about
// 0.087, which leaves some 17.3 free on the left and on the right; below a width of about 173 the
// share is capped at 0.2. The negated test sends a NaN width to the cap as well as 0.
double recededShrinkOf(Size size) {
    if (!(size.width() > 0)) {
        return 1 - 0.8;
    }
    return std::min(34.667 / size.width(), 1 - 0.8);
}

Rect recededRect(const Rect& rect, Size size, double amount) {
    return scaleTowardCenter(rect, size, 1 - recededShrinkOf(size) * amount);
}

// Undoes recededRect when given the same size and amount. For amounts from 0 to 1 the divisor
// stays at about 0.8 or more, because the shrink is capped at 0.2.
Rect unrecededRect(const Rect& rect, Size size, double amount) {
    return scaleTowardCenter(rect, size, 1 / (1 - recededShrinkOf(size) * amount));
}

// Falls back to 0 without media or radii, and with a radius of 0 RenderCardTransition paints the
// card unclipped.
double displayRadiusOf(engine::BuildContext& context) {
    const MediaQueryData* media =
        MediaQuery::maybeOf(context, MediaQueryAspect::displayCornerRadii);
    // A card has one radius: the display's top corners, which it meets as it slides in.
    return media && media->displayCornerRadii ? media->displayCornerRadii->topLeft : 0;
}

namespace {
// Read by RenderCardTransition::applyPaintTransform: while it is set, a moving card reports its
// child's position as if the card stood still.
bool gMeasuringAtRest = false;
}

void measureAtRest(const std::function<void()>& fn) {
    const bool previous = gMeasuringAtRest;
    gMeasuringAtRest = true;
    // Restores the earlier value instead of false, so a nested call does not end the outer
    // measurement, and does so in a destructor, so the flag is also reset when `fn` throws.
    struct Restore {
        bool previous;
        ~Restore() { gMeasuringAtRest = previous; }
    } restore{previous};
    fn();
}

bool measuringAtRest() {
    return gMeasuringAtRest;
}

// ---- card routes ----

namespace {
bool runs(const engine::Animation<double>& a) {
    return a.status() == engine::AnimationStatus::forward ||
           a.status() == engine::AnimationStatus::reverse;
}
}  // namespace

// Flips at the start of a motion, not at its end: a coming card counts from its first step above
// 0, and a leaving one stops counting as soon as it drops below 1. At exactly 0 going forward it
// has not come yet.
bool hasCome(const engine::Animation<double>& a) {
    switch (a.status()) {
        case engine::AnimationStatus::dismissed:
            return false;
        case engine::AnimationStatus::forward:
            return a.value() > 0;
        case engine::AnimationStatus::reverse:
            return a.value() == 1;
        case engine::AnimationStatus::completed:
            return true;
    }
    return false;
}

// Yields default items before installCard and after disposeCard, when no route is set.
BarItems CardRoute::computeBarItems() const {
    if (!route_ || !route_->animation()) {
        return {};
    }
    const auto& a = *route_->animation();
    const auto& s = *route_->secondaryAnimation();
    // A card that recedes takes this branch for as long as the card above is not fully gone,
    // including while it rests on top. The last value then comes from that upper card, or is empty
    // if the card no longer exists.
    if (receding_->value() && s.status() != engine::AnimationStatus::dismissed) {
        CardRoute* next = nextCard();
        return {true, true, !hasCome(s),
                next ? next->barItemsUncovering() : std::optional<double>()};
    }
    // For sliding cards, the third value passes from one card to the other. If a push has brought
    // the new card to 0.1, hasCome is true for its own animation and, where this card's secondary
    // animation follows it, true for `s` here, so this card gives up its items as the new one
    // takes them.
    return {false, runs(a) || runs(s), hasCome(a) && !hasCome(s), std::nullopt};
}

BarItems CardRoute::updateBarItems() {
    BarItems b = computeBarItems();
    barItems_->setValue(b);
    return b;
}

// nextCard_ is a raw pointer into the route that nextRoute_ watches. Read it through this method,
// since it dangles once that route has been destroyed.
CardRoute* CardRoute::nextCard() const {
    return nextRoute_.expired() ? nullptr : nextCard_;
}

// Runs the spring from the current value, so a drag can be released anywhere. Without a given
// velocity the speed is proportional to the way left: from 0.4 to 1 it is 0.6 * 9 = 5.4, and from
// 1 to 0 it is -9. A route without a controller is left alone.
void CardRoute::settleTo(engine::TransitionRoute& route, double target,
                         std::optional<double> velocity) {
    const engine::AnimationControllerPtr& c = route.controller();
    if (!c) {
        return;
    }
    const double v = velocity.value_or((target - c->value()) * 9);
    auto spring = std::make_shared<engine::SpringSimulation>(pushSpring(), c->value(), target, v,
                                                             routeSettleTolerance());
    auto arriving = std::make_shared<ArrivingSimulation>(std::move(spring), target);
    // The direction matters beyond the value: hasCome and updateMotionSnapshot read the
    // animation's status to tell a coming card from a leaving one.
    if (target >= 1) {
        c->animateWith(std::move(arriving));
    } else {
        c->animateBackWith(std::move(arriving));
    }
}

// Decides whether the page may be shown as a still image during the motion. It depends on both
// statuses, on receding_ and on a running user gesture, and so is called from the status and
// receding listeners and again on build.
void CardRoute::updateMotionSnapshot() {
    if (!route_ || !route_->controller()) {
        return;
    }
    const engine::Animation<double>& a = *route_->controller();
    const engine::Animation<double>& s = *route_->secondaryAnimation();
    engine::NavigatorState* navigator = route_->navigator();
    const bool gesture = navigator && navigator->userGestureInProgress()->value();
    const bool sForward = s.status() == engine::AnimationStatus::forward;
    bool snapshot = false;
    // This card shrinks beneath the next one: it has to have arrived itself, and the image is used
    // just while the upper card moves, not once that card rests.
    if (receding_->value()) {
        snapshot = a.isCompleted() && s.isAnimating();
    } else if (!recedesBelow()) {
        // A card that slides the one below aside is also frozen while it leaves, and when it runs
        // forward again during a gesture. Being covered freezes it just when no gesture is in
        // progress.
        snapshot = (sForward && !gesture) || a.status() == engine::AnimationStatus::reverse ||
                   (a.status() == engine::AnimationStatus::forward && gesture);
    } else {
        snapshot = sForward && !gesture;
    }
    snapshot_->setAllowSnapshotting(snapshot);
}

// Turns the flag off and lets updateMotionSnapshot decide afresh, so it comes back on just if the
// current motion still calls for it. Does nothing when no snapshot is allowed.
void CardRoute::retakeSnapshot() {
    if (!snapshot_->allowSnapshotting()) {
        return;
    }
    snapshot_->setAllowSnapshotting(false);
    updateMotionSnapshot();
}

// Needs a route whose controller and secondary animation already exist. The listeners capture
// `this` and their ids are kept in single fields, so pair each call with disposeCard before
// installing again or destroying the card.
void CardRoute::installCard(engine::TransitionRoute& route) {
    route_ = &route;
    auto update = [this] { updateBarItems(); };
    auto status = [this](engine::AnimationStatus) {
        updateMotionSnapshot();
        updateBarItems();
    };
    primaryValue_ = route.controller()->addListener(update);
    primaryStatus_ = route.controller()->addStatusListener(status);
    secondaryValue_ = route.secondaryAnimation()->addListener(update);
    secondaryStatus_ = route.secondaryAnimation()->addStatusListener(status);
    // receding_ selects the branch in both computations, so a change of it has to refresh both
    // even if no animation moves.
    recedeListener_ = receding_->addListener([this] {
        updateMotionSnapshot();
        updateBarItems();
    });
    updateBarItems();
}

// An inactive route is treated as having nothing above it, and so is one whose next route is not a
// card; both clear the pointer, the watch and the mirrored overdrag.
void CardRoute::followNextCard(engine::TransitionRoute& route, engine::Route* next) {
    if (!route.isActive()) {
        next = nullptr;
    }
    nextCard_ = dynamic_cast<CardRoute*>(next);
    nextRoute_ = nextCard_ ? next->weak_from_this() : std::weak_ptr<engine::Route>();
    coveringOverdrag_->setValue(0.0);
    mirrorOverdragOf(nextCard_ ? next : nullptr);
    // With no next card, receding_ keeps its last value, so a card still on its way back does not
    // change from shrinking to sliding halfway.
    if (nextCard_) {
        receding_->setValue(nextCard_->recedesBelow());
    }
    updateBarItems();
}

// Removes what installCard and mirrorOverdragOf added, as those listeners point at this card.
// Clearing route_ makes a second call harmless and makes the compute methods return early.
void CardRoute::disposeCard() {
    if (!route_) {
        return;
    }
    if (const auto& c = route_->controller()) {
        c->removeListener(primaryValue_);
        c->removeStatusListener(primaryStatus_);
    }
    route_->secondaryAnimation()->removeListener(secondaryValue_);
    route_->secondaryAnimation()->removeStatusListener(secondaryStatus_);
    receding_->removeListener(recedeListener_);
    mirrorOverdragOf(nullptr);
    route_ = nullptr;
}

// A route that cannot be dragged back gets a shared notifier fixed at 0. An empty fill means the
// page surface colour, filled in by updateRenderObject; a transparent one makes the render object
// skip the fill at rest.
engine::ViewPtr CardRoute::cardTransition(engine::BuildContext& context,
                                          const engine::DoubleAnimationPtr& animation,
                                          const engine::DoubleAnimationPtr& secondary,
                                          engine::ViewPtr page, bool settledFill) {
    static const auto still = std::make_shared<engine::ValueNotifier<double>>(0.0);
    auto* dragBack = dynamic_cast<DragBackRoute*>(this);
    return engine::make<CardTransition>(
        animation, secondary, dragBack ? dragBack->dragBackOverdrag() : still, coveringOverdrag_,
        displayRadiusOf(context),
        settledFill ? std::nullopt : std::optional<engine::Color>(engine::Color(Qt::transparent)),
        receding_, snapshotWhileMoving(context, std::move(page)));
}

// For a page whose own entrance is not a card slide: its primary animation is fixed at 1, so it
// stays in place and responds just to the card that covers it.
engine::ViewPtr CardRoute::coveredTransition(engine::BuildContext& context,
                                             const engine::DoubleAnimationPtr& secondary,
                                             engine::ViewPtr page) {
    static const auto arrived = std::make_shared<engine::ConstantAnimation<double>>(1.0);
    static const auto still = std::make_shared<engine::ValueNotifier<double>>(0.0);
    return engine::make<CardTransition>(arrived, secondary, still, coveringOverdrag_,
                                        displayRadiusOf(context), engine::Color(Qt::transparent),
                                        receding_, snapshotWhileMoving(context, std::move(page)));
}

engine::ViewPtr CardRoute::snapshotWhileMoving(engine::BuildContext& context,
                                               engine::ViewPtr page) {
    // installCard does not compute the flag, so it is brought up to date here before the snapshot
    // view is built with it.
    updateMotionSnapshot();
    return engine::make<engine::SnapshotView>(
        snapshot_, engine::make<LiquidGlassHost>(LiquidGlassScope::of(context), std::move(page)));
}

engine::ViewPtr CardRoute::draggableCardTransition(engine::BuildContext& context,
                                                   const engine::DoubleAnimationPtr& animation,
                                                   const engine::DoubleAnimationPtr& secondary,
                                                   engine::ViewPtr page) {
    engine::ViewPtr card =
        cardTransition(context, animation, secondary, std::move(page), fillsWhenSettled());
    // The detector goes around the card transition, not inside it, so the area that takes the drag
    // stays put while the card moves under the finger.
    if (auto* dragBack = dynamic_cast<DragBackRoute*>(this)) {
        return dragBackDetector(*dragBack, std::move(card));
    }
    return card;
}

// Detaches from the earlier source first, so passing null, or a route that cannot be dragged back,
// simply ends the mirroring. An id of 0 stands for no listener.
void CardRoute::mirrorOverdragOf(engine::Route* next) {
    if (auto old = mirrored_.lock(); old && mirrorId_) {
        old->removeListener(mirrorId_);
    }
    mirrored_.reset();
    mirrorId_ = 0;
    auto* dragBack = dynamic_cast<DragBackRoute*>(next);
    if (!dragBack) {
        return;
    }
    const std::shared_ptr<engine::ValueNotifier<double>>& source = dragBack->dragBackOverdrag();
    mirrored_ = source;
    // The notifier owns this listener, so a strong reference in the capture would make the
    // notifier keep itself alive.
    std::weak_ptr<engine::ValueNotifier<double>> weak = source;
    mirrorId_ = source->addListener([this, weak] {
        if (auto s = weak.lock()) {
            coveringOverdrag_->setValue(s->value());
        }
    });
}

engine::ViewPtr cardRouteMotion(engine::BuildContext&, const engine::DoubleAnimationPtr&,
                                const engine::DoubleAnimationPtr&, const engine::ViewPtr&) {
    return nullptr;
}

// Marks the page as a route for assistive technology and keeps its children as nodes of their own
// instead of merging them into it.
engine::ViewPtr routeSemanticsScope(engine::ViewPtr page) {
    engine::SemanticsConfiguration config;
    config.scopesRoute = true;
    config.explicitChildNodes = true;
    return engine::make<engine::Semantics>(config, std::move(page));
}

engine::ViewPtr kitPage(engine::ViewPtr page) {
    return routeSemanticsScope(engine::make<KeyboardInsetHold>(std::move(page)));
}

FadePageRoute::FadePageRoute(PageBuilder builder, bool allowDragBack,
                             engine::RouteSettings settings)
    : DeferredPushLayer(std::move(settings)),
      builder(std::move(builder)),
      allowDragBack(allowDragBack) {}

// The flag is raised just when the base class accepts the pop. BaseNavigator::push relies on it to
// tell a popped page from one that was dropped with its part of the tree.
bool FadePageRoute::didPop(const QVariant& result) {
    const bool popped = DeferredPushLayer::didPop(result);
    if (popped) {
        *popped_ = true;
    }
    return popped;
}

engine::Duration FadePageRoute::transitionDuration() const {
    return std::chrono::milliseconds(200);
}

engine::ViewPtr FadePageRoute::buildPage(engine::BuildContext& context,
                                         const engine::DoubleAnimationPtr&,
                                         const engine::DoubleAnimationPtr&) {
    return kitPage(builder(context));
}

// Ignores the secondary animation, so a faded page does not move when another covers it. The
// detector wraps both variants and so stays in place when a drag replaces the fade with the slide.
engine::ViewPtr FadePageRoute::buildTransitions(engine::BuildContext& context,
                                                const engine::DoubleAnimationPtr& animation,
                                                const engine::DoubleAnimationPtr&,
                                                engine::ViewPtr child) {
    // Keyed, so the page keeps its state when the transition around it switches to the slide.
    child = engine::make<engine::KeyedSubtree>(std::move(child), pageKey_);
    engine::ViewPtr moved =
        draggingBack()
            ? dragBackSlide(*this, context, animation, std::move(child))
            : engine::ViewPtr(engine::make<engine::FadeTransition>(animation, std::move(child)));
    return dragBackDetector(*this, std::move(moved));
}

CardPageRoute::CardPageRoute(PageBuilder builder, bool allowDragBack,
                             engine::RouteSettings settings)
    : CardLayer(std::move(settings)), builder(std::move(builder)), allowDragBack(allowDragBack) {}

engine::ViewPtr CardPageRoute::buildPage(engine::BuildContext& context,
                                         const engine::DoubleAnimationPtr&,
                                         const engine::DoubleAnimationPtr&) {
    return kitPage(builder(context));
}

// ---- the card transition ----

namespace {

// The factors are the upper tail of a normal distribution at 0, 0.5, 1, 1.5 and 2 standard
// deviations, then 0 at the end, which gives the falloff of a blurred edge without a blur. The
// strongest alpha is 0.04 * 0.5 = 0.02. The number and order of the colours must match the stops
// in paintShadow.
const std::vector<engine::Color>& cardShadowColors() {
    static const std::vector<engine::Color> colors = [] {
        std::vector<engine::Color> out;
        for (double k : {0.5, 0.3085, 0.1587, 0.0668, 0.0228, 0.0}) {
            engine::Color c(Qt::black);
            c.setAlphaF(0.04 * k);
            out.push_back(c);
        }
        return out;
    }();
    return colors;
}

}  // namespace

RenderCardTransition::~RenderCardTransition() {
    unlisten();
}

// Starts by dropping the old subscriptions, so it can be called again after a source changes.
// Statuses are watched separately because moving() depends on them, and with it the transform that
// semantics see.
void RenderCardTransition::listen() {
    unlisten();
    for (const engine::DoubleAnimationPtr& a : {animation_, secondary_}) {
        if (a) {
            statusListeners_.emplace_back(a, a->addStatusListener([this](engine::AnimationStatus) {
                markNeedsSemanticsUpdate();
            }));
        }
    }
    auto repaint = [this] { markNeedsPaint(); };
    for (const std::shared_ptr<engine::Listenable>& l :
         std::initializer_list<std::shared_ptr<engine::Listenable>>{
             animation_, secondary_, overdrag_, coveringOverdrag_, receding_}) {
        if (l) {
            listeners_.emplace_back(l, l->addListener(repaint));
        }
    }
}

// Works from the stored pairs, not from the current fields: by the time a setter gets here the
// field already holds the new source, while the listener still sits on the old one.
void RenderCardTransition::unlisten() {
    for (auto& [l, id] : listeners_) {
        l->removeListener(id);
    }
    listeners_.clear();
    for (auto& [a, id] : statusListeners_) {
        a->removeStatusListener(id);
    }
    statusListeners_.clear();
}

// Subscriptions last just while the object is in a tree; the sources are shared and may outlive
// it, and their callbacks point at it.
void RenderCardTransition::attach(engine::PipelineOwner* o) {
    RenderProxyBox::attach(o);
    listen();
}

void RenderCardTransition::detach() {
    unlisten();
    RenderProxyBox::detach();
}

template <class T>
static void swapSource(RenderCardTransition& r, T& slot, T value, bool attached,
                       const std::function<void()>& relisten) {
    // Rebuilding with the same source is common, and leaving early avoids subscribing again and
    // repainting. A detached object just stores the source; attach subscribes later.
    if (slot == value) {
        return;
    }
    slot = std::move(value);
    if (attached) {
        relisten();
    }
    r.markNeedsPaint();
}

void RenderCardTransition::setAnimation(engine::DoubleAnimationPtr a) {
    swapSource(*this, animation_, std::move(a), attached(), [this] { listen(); });
}
void RenderCardTransition::setSecondaryAnimation(engine::DoubleAnimationPtr a) {
    swapSource(*this, secondary_, std::move(a), attached(), [this] { listen(); });
}
void RenderCardTransition::setOverdrag(std::shared_ptr<engine::ValueNotifier<double>> v) {
    swapSource(*this, overdrag_, std::move(v), attached(), [this] { listen(); });
}
void RenderCardTransition::setCoveringOverdrag(std::shared_ptr<engine::ValueNotifier<double>> v) {
    swapSource(*this, coveringOverdrag_, std::move(v), attached(), [this] { listen(); });
}
void RenderCardTransition::setReceding(std::shared_ptr<engine::ValueNotifier<bool>> v) {
    swapSource(*this, receding_, std::move(v), attached(), [this] { listen(); });
}

void RenderCardTransition::setRadius(double r) {
    if (r != radius_) {
        radius_ = r;
        markNeedsPaint();
    }
}

void RenderCardTransition::setColors(const Colors& c) {
    if (!(c == colors_)) {
        colors_ = c;
        markNeedsPaint();
    }
}

void RenderCardTransition::setCastsShadow(bool v) {
    if (v != castsShadow_) {
        castsShadow_ = v;
        markNeedsPaint();
    }
}

void RenderCardTransition::setTextDirection(engine::TextDirection d) {
    if (d != direction_) {
        direction_ = d;
        markNeedsPaint();
    }
}

void RenderCardTransition::setDevicePixelRatio(double r) {
    if (r != devicePixelRatio_ || std::isnan(r) || std::isnan(devicePixelRatio_)) {
        devicePixelRatio_ = r;
        markNeedsPaint();
    }
}

// Goes by status, not by value. A card that is fully covered counts as moving even when nothing
// changes, so it keeps its shifted or shrunk geometry until the card above is dismissed. Missing
// animations count as arrived and uncovered.
bool RenderCardTransition::moving() const {
    const bool arrived = !animation_ || animation_->status() == engine::AnimationStatus::completed;
    const bool uncovered =
        !secondary_ || secondary_->status() == engine::AnimationStatus::dismissed;
    return !arrived || !uncovered;
}

// Can go beyond 1 when the upper card is dragged past its resting place, which is why paint limits
// it for the dimming.
double RenderCardTransition::covered() const {
    return (secondary_ ? secondary_->value() : 0) +
           (coveringOverdrag_ ? coveringOverdrag_->value() : 0);
}

// Where the card stands in the box. In a width of 400, an own value of 0.25 puts it at 300 from
// the left, and a resting card fully covered by a sliding one at -0.3 * 400 = -120. Right to left
// mirrors the shift. A receding card shrinks instead of shifting.
Rect RenderCardTransition::cardRect() const {
    const Size s = size();
    const double w = s.width();
    const double v = animation_ ? animation_->value() : 1;
    const double o = overdrag_ ? overdrag_->value() : 0;
    const double p = recedes() ? 0 : 0.3 * w * covered();
    const double ratio =
        devicePixelRatio_ > 0 && std::isfinite(devicePixelRatio_) ? devicePixelRatio_ : 1;
    // Snaps to whole device pixels so the page stays sharp while it slides: at a ratio of 3, a
    // shift of 266.8 becomes 800 / 3, about 266.67. An unusable ratio was replaced by 1 above, so
    // this cannot divide by 0.
    double dx = std::round(((1 - v - o) * w - p) * ratio) / ratio;
    if (direction_ == engine::TextDirection::rtl) {
        dx = -dx;
    }
    Rect card(Offset(), s);
    if (recedes()) {
        card = recededRect(card, s, secondary_ ? secondary_->value() : 0);
    }
    return card.translated(dx, 0);
}

engine::Matrix RenderCardTransition::childTransform() const {
    const Rect card = cardRect();
    const double w = size().width();
    // One factor serves both axes, since recededRect shrinks width and height alike. An empty box
    // gives 1 instead of dividing by 0.
    const double k = w > 0 ? card.width() / w : 1;
    return engine::Matrix::fromScale(k, k) * engine::Matrix::fromTranslate(card.left(), card.top());
}

// Fills what the card leaves bare: a strip on the left and right and a square at each corner. The
// parts reach 1 under the card so no gap shows at its smoothed edge, so it has to be painted
// before the card. With the card at -120 in a width of 400, the right strip runs from 279 to 400
// and the left one is empty and skipped.
void RenderCardTransition::paintBackdrop(engine::Canvas& canvas, Offset offset, const Rect& card) {
    const Rect box(Offset(), size());
    const double r = radius_ + 1;
    const Rect parts[] = {
        Rect(Offset(box.left(), box.top()), Offset(card.left() + 1, box.bottom())),
        Rect(Offset(card.right() - 1, box.top()), Offset(box.right(), box.bottom())),
        Rect(card.left(), card.top(), r, r),
        Rect(card.left(), card.bottom() - r, r, r),
        Rect(card.right() - r, card.top(), r, r),
        Rect(card.right() - r, card.bottom() - r, r, r),
    };
    const engine::Paint paint = engine::Paint::fill(colors_.backdrop);
    for (const Rect& part : parts) {
        const Rect cut = part.intersected(box);
        if (!cut.isEmpty()) {
            canvas.drawRect(cut.translated(offset), paint);
        }
    }
}

// Draws a band of 36 outside the card's leading edge, for example from 64 to 100 for a left edge
// at 100, or beyond the right edge when reading right to left. It leaves out the rounded corners,
// so a card no taller than twice its radius gets no shadow.
void RenderCardTransition::paintShadow(engine::Canvas& canvas, Offset offset, const Rect& card) {
    constexpr double kBand = 3 * 12;
    const double top = card.top() + radius_, bottom = card.bottom() - radius_;
    if (!(bottom > top)) {
        return;
    }
    const bool ltr = direction_ == engine::TextDirection::ltr;
    const double edge = ltr ? card.left() : card.right();
    const double outer = ltr ? edge - kBand : edge + kBand;
    const Rect band(Offset(std::min(edge, outer), top), Offset(std::max(edge, outer), bottom));
    engine::Paint paint;
    // Shader points are in canvas coordinates, so they need the paint offset just as the band
    // does. The stops are the distances of cardShadowColors divided by the band: one standard
    // deviation is 12 of 36.
    paint.shader =
        engine::Shader::linear(Offset(edge, 0) + offset, Offset(outer, 0) + offset,
                               cardShadowColors(), {0, 1.0 / 6, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1});
    canvas.drawRect(band.translated(offset), paint);
}

void RenderCardTransition::paint(engine::PaintingContext& context, Offset offset) {
    if (!child_) {
        return;
    }
    const Rect box(Offset(), size());
    // At rest the page is painted straight into the context, and the kept clip and transform
    // layers are released.
    if (!moving()) {
        clip_.reset();
        transform_.reset();
        if (colors_.settledFill.alpha() > 0) {
            context.canvas().drawRect(box.translated(offset),
                                      engine::Paint::fill(colors_.settledFill));
        }
        context.paintChild(*child_, offset);
        return;
    }
    const bool arrived = animation_ && animation_->status() == engine::AnimationStatus::completed;
    const double c = covered();
    const Rect card = cardRect();
    // Just a card that has arrived paints behind itself; during its own entrance the page below
    // must stay visible there.
    if (c > 0 && arrived) {
        if (recedes()) {
            context.canvas().drawRect(box.translated(offset), engine::Paint::fill(colors_.surface));
        } else {
            paintBackdrop(context.canvas(), offset, card);
        }
    }
    // Painted before the clip is pushed, because the shadow lies outside the card and would be cut
    // away.
    if (castsShadow_ && !arrived) {
        paintShadow(context.canvas(), offset, card);
    }
    const engine::Matrix transform = childTransform();
    // The tolerance keeps rounding noise in the width from costing a transform layer for a card
    // that merely slides.
    const bool scaled = std::abs(card.width() - box.width()) > 1e-9;
    auto paintCard = [this, card, transform, scaled](engine::PaintingContext& ctx, Offset o) {
        // Gives the moving card an opaque ground even when settledFill is transparent; otherwise
        // the page below would show through it.
        ctx.canvas().drawRect(card.translated(o), engine::Paint::fill(colors_.surface));
        if (scaled) {
            transform_ = ctx.pushTransform(
                needsCompositing(), o, transform,
                [this](engine::PaintingContext& inner, Offset io) {
                    inner.paintChild(*child_, io);
                },
                transform_);
        } else {
            transform_.reset();
            ctx.paintChild(*child_, o + card.topLeft());
        }
    };
    // A receding card that has arrived lies on a box already filled with the same surface colour,
    // so rounding its corners would not set it off and the clip is saved.
    if (radius_ <= 0 || (recedes() && arrived)) {
        clip_.reset();
        paintCard(context, offset);
    } else {
        clip_ = context.pushClipRSuperellipse(
            needsCompositing(), offset, box,
            engine::RSuperellipse::fromRectAndRadius(card, engine::Radius::circular(radius_)),
            paintCard, engine::Clip::antiAlias, clip_);
    }
    // The dimming comes last and covers the whole box, card and backdrop alike. Half covered, it
    // has an alpha of 0.075 when receding and 0.05 when sliding; overdrag does not darken it
    // beyond the full value.
    if (c > 0) {
        engine::Color dim(Qt::black);
        dim.setAlphaF(std::clamp((recedes() ? 0.15 : 0.1) * std::min(c, 1.0), 0.0, 1.0));
        context.canvas().drawRect(box.translated(offset), engine::Paint::fill(dim));
    }
}

// Uses the same transform as painting, so a touch during the motion lands on what is seen under
// it.
bool RenderCardTransition::hitTestChildren(engine::HitTestResult& result, Offset position) {
    if (!child_) {
        return false;
    }
    if (!moving()) {
        return child_->hitTest(result, position);
    }
    return hitTestChildWithTransform(*child_, result, position, childTransform());
}

void RenderCardTransition::applyPaintTransform(const engine::RenderObject&,
                                               engine::Matrix& transform) const {
    if (moving() && !measuringAtRest()) {
        transform = transform * childTransform();
    }
}

// Runs the new object through updateRenderObject, so a property added there is also set on
// creation.
engine::RenderObjectPtr CardTransition::createRenderObject(engine::BuildContext& context) const {
    auto r = std::make_shared<RenderCardTransition>();
    updateRenderObject(context, *r);
    return r;
}

void CardTransition::updateRenderObject(engine::BuildContext& context,
                                        engine::RenderObject& ro) const {
    auto& r = static_cast<RenderCardTransition&>(ro);
    const ColorScheme& scheme = Theme::of(context)->scheme();
    const engine::Color surface =
        toEngineColor(SurfaceLevelExt::colorOf(SurfaceLevel::page, scheme));
    r.setAnimation(animation);
    r.setSecondaryAnimation(secondary);
    r.setOverdrag(overdrag);
    r.setCoveringOverdrag(coveringOverdrag);
    r.setRadius(radius);
    r.setReceding(receding);
    r.setColors(
        {settledFill.value_or(surface), surface, toEngineColor(scheme.surfaceContainerLowest)});
    r.setCastsShadow(scheme.brightness == Brightness::light);
    r.setTextDirection(engine::Directionality::of(context));
    const MediaQueryData* media = MediaQuery::maybeOf(context, MediaQueryAspect::devicePixelRatio);
    r.setDevicePixelRatio(media ? media->devicePixelRatio : 1.0);
}

// ---- the navigator ----

const std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>>& rootNavigatorKey() {
    static const auto key = engine::globalKey<engine::NavigatorState>();
    return key;
}

namespace {

// Runs `onDropped` when the page leaves the tree.
class DropWatch final : public engine::StatefulView {
public:
    DropWatch(std::function<void()> onDropped, engine::ViewPtr child)
        : onDropped(std::move(onDropped)), child(std::move(child)) {}
    std::function<void()> onDropped;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class DropWatchState final : public engine::State<DropWatch> {
public:
    // Runs on a normal pop as well as on a drop. The callback has to tell the two apart.
    void dispose() override {
        if (view().onDropped) {
            view().onDropped();
        }
    }
    engine::ViewPtr build(engine::BuildContext&) override { return view().child; }
};

std::shared_ptr<engine::StateBase> DropWatch::createState() const {
    return std::make_shared<DropWatchState>();
}

// Shared by the drop callback, the post-frame callback and the waiting coroutines of one push, so
// it lives until the last of them lets go.
struct PushWatch {
    base::Completer<QVariant> result;
    // Set once the first route has delivered a popped result; the later disposal of its page then
    // must not reopen it.
    bool done = false;
    // The page was dropped unpopped: its route's end says nothing, the reopened one will.
    bool reopening = false;
    std::shared_ptr<const bool> popped;
};

// `poppedFlag`: the first route's; a route that ended without a pop was dropped, and the
// drop watch takes over.
base::Task<void> deliver(base::Task<QVariant> popped, std::shared_ptr<PushWatch> watch,
                         std::shared_ptr<const bool> poppedFlag) {
    QVariant value = co_await std::move(popped);
    if (poppedFlag) {
        // A null flag marks the reopened page, whose result is passed on as it is. For the first
        // route, ending without a pop leaves the result open for the drop callback to settle, so
        // the caller keeps waiting across the reopening.
        if (!*poppedFlag || watch->reopening) {
            co_return;
        }
        watch->done = true;
    }
    watch->result.complete(std::move(value));
}

engine::NavigatorState& navigatorFor(engine::BuildContext& context) {
    engine::NavigatorState* navigator = engine::Navigator::of(context);
    if (!navigator) {
        throw std::logic_error("No navigator above the context that opens a page.");
    }
    return *navigator;
}

}  // namespace

// The builder hands back the same page view on each build. The layout is read once, here, so a
// route keeps its kind if the window is resized later.
engine::RoutePtr BaseNavigator::routeOf(engine::BuildContext& context, engine::ViewPtr page,
                                        bool allowDragBack) {
    PageBuilder builder = [page](engine::BuildContext&) { return page; };
    if (BuildContextExtension::isMobileView(context)) {
        return std::make_shared<CardPageRoute>(std::move(builder), allowDragBack);
    }
    return std::make_shared<FadePageRoute>(std::move(builder), allowDragBack);
}

// In the mobile layout the caller gets the route's own result. Otherwise the result goes through a
// PushWatch, so that one task can span the first route and a reopened one.
base::Task<QVariant> BaseNavigator::push(engine::BuildContext& context, engine::ViewPtr page,
                                         bool allowDragBack) {
    engine::NavigatorState& navigator = navigatorFor(context);
    if (BuildContextExtension::isMobileView(context)) {
        engine::RoutePtr route = routeOf(context, std::move(page), allowDragBack);
        navigator.push(route);
        return route->popped();
    }
    auto watch = std::make_shared<PushWatch>();
    // Held weakly, since the element that opened the page may be gone by the time the page is
    // dropped.
    engine::WeakRef<engine::Element> pusher = context.weak();
    auto reopenIfDropped = [watch, pusher, page, allowDragBack] {
        if (watch->done || watch->reopening || (watch->popped && *watch->popped)) {
            return;
        }
        // Set before anything is scheduled, so a repeated disposal does not open the page twice
        // and deliver ignores the end of the first route.
        watch->reopening = true;
        engine::Scheduler* scheduler = engine::Scheduler::current();
        if (!scheduler) {
            watch->result.complete(QVariant());
            return;
        }
        // Disposal happens while the tree is being changed, so the new push waits until the frame
        // is over. If the opener has left the tree or has no navigator by then, an empty result
        // releases the waiting caller.
        scheduler->addPostFrameCallback([watch, pusher, page, allowDragBack](engine::Duration) {
            engine::Element* e = pusher.get();
            if (!e || !e->mounted() || !engine::Navigator::of(*e)) {
                watch->result.complete(QVariant());
                return;
            }
            // Goes through push again, so the layout is judged afresh and the page may come back
            // as a card. If it is dropped once more, the inner push handles that with its own
            // watch.
            deliver(push(*e, page, allowDragBack), watch, nullptr).detach();
        });
        // A post-frame callback does not ask for a frame itself; without this the reopening could
        // wait until something else draws.
        scheduler->scheduleFrame();
    };
    auto route = std::make_shared<FadePageRoute>(
        [page, reopenIfDropped](engine::BuildContext&) -> engine::ViewPtr {
            return engine::make<DropWatch>(reopenIfDropped, page);
        },
        allowDragBack);
    // Has to be in place before the push, as the drop callback reads it to recognise a popped
    // page.
    watch->popped = route->poppedFlag();
    navigator.push(route);
    deliver(route->popped(), watch, route->poppedFlag()).detach();
    return watch->result.task();
}

}  // namespace orlith
