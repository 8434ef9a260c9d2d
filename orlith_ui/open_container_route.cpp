/*
 * Zooms a small container of one page into a full page and back, both as a route and as the render
 * object that paints each frame of it. On push and again on pop the route measures the container's
 * box, leaves a placeholder in the source page and shows the closed child itself;
 * RenderContainerTransition then listens to the route's animation and drag offset and works out
 * where the outline lies. Frames come from four sources: opening, closing, a page under the
 * pointer, and DragDismiss, which carries a released page into the container. All of them share
 * closedRect_, stored as the box lies while the source page is uncovered. The closed child has to
 * go back to the source page once the route is dismissed or disposed, so returnClosedChild undoes
 * what measureNow set up.
 */
#include "orlith_ui/open_container_route.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/focus/focus_view.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/overlay.h"
#include "engine/painting/image_buffers.h"
#include "engine/painting/inline_fill.h"
#include "engine/painting/inline_image.h"
#include "engine/rendering/view.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/exclude_semantics.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/deferred_push.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/keyboard_inset_hold.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/route_motion_hold.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"

namespace orlith {

using engine::Offset;
using engine::Rect;
using engine::Size;

namespace {

// Turns a period and a bounce into a spring of mass 1: the stiffness is (2 pi / seconds) squared
// and the damping is the critical 2 sqrt(k) reduced by the bounce. For 0.34 s and no bounce that
// gives a stiffness of about 341.5 and a damping of about 37. A bounce of 0 never overshoots from
// rest; seconds must not be 0, as it divides.
SpringDescription springOf(double seconds, double bounce) {
    const double k = std::pow(2 * std::numbers::pi / seconds, 2);
    return SpringDescription{1, k, (1 - bounce) * 2 * std::sqrt(k)};
}

// t is not clamped, so a t below 0 or above 1 extends the line past its ends. Callers that cannot
// take this, such as the corner radius in closingFrame, clamp t themselves.
double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

Offset lerp(Offset a, Offset b, double t) {
    return a + (b - a) * t;
}

Rect lerp(const Rect& a, const Rect& b, double t) {
    return Rect(lerp(a.topLeft(), b.topLeft(), t), lerp(a.bottomRight(), b.bottomRight(), t));
}

Rect around(Offset centre, double width, double height) {
    return Rect(centre.x() - width / 2, centre.y() - height / 2, width, height);
}

}  // namespace

const SpringDescription& containerOpenSpring() {
    static const SpringDescription s = springOf(0.34, 0);
    return s;
}

const SpringDescription& containerCloseSpring() {
    static const SpringDescription s = springOf(0.34, 0.08);
    return s;
}

// The speed a spring of this stiffness gains in 0.016 s when held 1 away from its target: 341.5 *
// 0.016 is about 5.5 per second. settleTo scales it by the distance left, and
// containerOpenDuration starts from it too, so the two must keep using the same value.
double containerOpenSpeed() {
    return containerOpenSpring().stiffness * 0.016;
}

std::chrono::milliseconds containerOpenDuration() {
    static const auto d = settlingTimeOf(containerOpenSpring(), containerOpenSpeed());
    return d;
}

std::chrono::milliseconds containerCloseDuration() {
    static const auto d = settlingTimeOf(containerCloseSpring(), 0);
    return d;
}

// Moves the two corners of the container c to those of the page o, with t = 0 at the container and
// t = 1 at the page. Halfway the radius scale is 0.5, the blur 21.5 and the drop 3.5. The radius
// scale alone is clamped, so it stays within 0 and 1 when t does not.
ZoomFrame closingFrame(const Rect& c, const Rect& o, double t) {
    return {lerp(c, o, t), lerp(1, 0, std::clamp(t, 0.0, 1.0)), lerp(3, 40, t), lerp(-3, 10, t)};
}

// Works in the page's own scale and then shrinks the result, so height, radius, blur and drop are
// interpolated before the factor s is applied. For a 100 x 50 container and a 400 x 800 page, s0
// is 0.25; at t = 0.5, s is 0.625, the width 250 and the height 500 * 0.625 = 312.5, where
// closingFrame would give 425. The radius scale is then 1.25, so it can pass 1 on the way. At t =
// 0 and t = 1 both functions agree.
ZoomFrame openingFrame(const Rect& c, const Rect& o, double t) {
    // Both widths end up as divisors below. The negated test also catches a width that is not a
    // number, which a plain <= 0 would let through.
    if (!(c.width() > 0) || !(o.width() > 0)) {
        return closingFrame(c, o, t);
    }
    const double s0 = c.width() / o.width();
    const double s = lerp(s0, 1, t);
    const Offset centre = lerp(c.center(), o.center(), t);
    const double h = lerp(c.height() / s0, o.height(), t);
    return {around(centre, o.width() * s, h * s), lerp(1 / s0, 0, t) * s, lerp(3 / s0, 40, t) * s,
            lerp(-3 / s0, 10, t) * s};
}

// Adds the fraction k of the difference between two frames to f, edge by edge, so the rectangle's
// size changes along with its place. With f equal to from, k = 1 gives exactly to and k = 0 leaves
// f as it is.
ZoomFrame movedBy(const ZoomFrame& f, const ZoomFrame& from, const ZoomFrame& to, double k) {
    auto edge = [k](double v, double a, double b) { return v + (b - a) * k; };
    const Rect r(Offset(edge(f.rect.left(), from.rect.left(), to.rect.left()),
                        edge(f.rect.top(), from.rect.top(), to.rect.top())),
                 Offset(edge(f.rect.right(), from.rect.right(), to.rect.right()),
                        edge(f.rect.bottom(), from.rect.bottom(), to.rect.bottom())));
    return {r, edge(f.radiusScale, from.radiusScale, to.radiusScale),
            edge(f.blur, from.blur, to.blur), edge(f.drop, from.drop, to.drop)};
}

// ---- the drag dismissal ----

namespace {

// The morph 400 ms, no bounce; the scale chases on 420 ms with bounce 0.2, the place on 450 ms
// with bounce 0.18.
const SpringDescription& morphSpring() {
    static const SpringDescription s = springOf(0.4, 0);
    return s;
}
const SpringDescription& scaleChaseSpring() {
    static const SpringDescription s = springOf(0.42, 0.2);
    return s;
}
const SpringDescription& placeChaseSpring() {
    static const SpringDescription s = springOf(0.45, 0.18);
    return s;
}
// The first move of a drag 200 ms, the way back to rest 250 ms; neither bounces.
const SpringDescription& firstMoveSpring() {
    static const SpringDescription s = springOf(0.2, 0);
    return s;
}
const SpringDescription& returnSpring() {
    static const SpringDescription s = springOf(0.25, 0);
    return s;
}

constexpr engine::Tolerance kDismissTolerance{0.001, 0.001, 0.001};

// One step of a spring pulling x toward target (semi-implicit Euler).
void chase(double& x, double& v, double target, const SpringDescription& s, double dt) {
    // The velocity is updated first and the place then uses the new velocity. Swapping the two
    // lines would make this explicit Euler, which adds energy to a spring at each step.
    v += (-s.stiffness * (x - target) - s.damping * v) / s.mass * dt;
    x += v * dt;
}

}  // namespace

// The spring on the value starts at rest from the animation's present value and runs to 0, while
// scale and place take over the pose and velocity of the dragged page. That is what lets the page
// go on without a jump when the pointer is released.
DragDismiss::DragDismiss(Pose from, Pose velocity, double value, Target target)
    : engine::Simulation(kDismissTolerance),
      morph_(morphSpring(), value, 0, 0, kDismissTolerance),
      target_(std::move(target)),
      scale_(from.scale),
      scaleVelocity_(velocity.scale),
      place_(from.centre),
      placeVelocity_(velocity.centre) {}

// Steps the chasing springs up to the given time. The state is kept between calls and only moves
// forward: asking for an earlier time changes nothing, and the pose stays that of the latest time
// asked for. Steps are at most 1/480 s, with a shorter last one, so a frame of 16 ms takes seven
// full steps and a part. The result thus depends little on the frame rate.
void DragDismiss::advance(double time) const {
    while (elapsed_ < time) {
        const double dt = std::min(time - elapsed_, 1.0 / 480);
        elapsed_ += dt;
        const double m = morph_.isDone(elapsed_) ? 0 : morph_.x(elapsed_);
        // The target is asked for anew at each step, because the container's place can change with
        // the value when the source page recedes.
        const Pose to = target_(m);
        chase(scale_, scaleVelocity_, to.scale, scaleChaseSpring(), dt);
        double x = place_.x(), vx = placeVelocity_.x(), y = place_.y(), vy = placeVelocity_.y();
        chase(x, vx, to.centre.x(), placeChaseSpring(), dt);
        chase(y, vy, to.centre.y(), placeChaseSpring(), dt);
        place_ = Offset(x, y);
        placeVelocity_ = Offset(vx, vy);
    }
}

// Advancing here is what moves the pose that RenderContainerTransition reads while painting. Once
// the value's spring is done the result is exactly 0, not a remainder within the tolerance.
double DragDismiss::x(double time) const {
    advance(time);
    return morph_.isDone(time) ? 0 : morph_.x(time);
}

double DragDismiss::dx(double time) const {
    return morph_.dx(time);
}

// The value can reach 0 while scale and place still swing, so the run goes on until these are
// close to the target and slow as well. Place is compared by distance, under 0.05 away and under
// 0.5 per second, and scale within 0.0001.
bool DragDismiss::isDone(double time) const {
    advance(time);
    const double m = morph_.isDone(time) ? 0 : morph_.x(time);
    const Pose to = target_(m);
    const Offset off = place_ - to.centre;
    return morph_.isDone(time) && std::abs(scale_ - to.scale) < 0.0001 &&
           std::abs(scaleVelocity_) < 0.001 && std::hypot(off.x(), off.y()) < 0.05 &&
           std::hypot(placeVelocity_.x(), placeVelocity_.y()) < 0.5;
}

// ---- the placeholder in the source page ----

std::shared_ptr<engine::StateBase> Hideable::createState() const {
    return std::make_shared<HideableState>();
}

// A new measurement that gives the same size causes no rebuild.
void HideableState::setPlaceholderSize(std::optional<Size> size) {
    if (size != placeholderSize_) {
        setState([&] { placeholderSize_ = size; });
    }
}

void HideableState::setVisible(bool visible) {
    if (visible != visible_) {
        setState([&] { visible_ = visible; });
    }
}

// The placeholder size takes precedence over visible_. While it is set the child is not built here
// at all, and an empty box of that size keeps the source page's layout as it was. Without a size
// the child stays in this place and visible_ decides whether it shows.
engine::ViewPtr HideableState::build(engine::BuildContext&) {
    if (placeholderSize_) {
        return engine::make<engine::SizedBox>(placeholderSize_->width(),
                                              placeholderSize_->height());
    }
    return engine::make<engine::Visibility>(visible_, view().child, true);
}

// ---- the route ----

namespace {

// Hands the route's state to the render object. Without a closed child an empty box stands in as
// the first of the two children, so the open page stays second; hasClosed tells the render object
// which of the two cases it has.
class ContainerTransition final : public engine::MultiChildRenderObjectView {
public:
    ContainerTransition(OpenContainerRoute& route, engine::Color pageFill, engine::Color settled,
                        engine::ViewPtr closed, engine::ViewPtr open)
        : MultiChildRenderObjectView(
              {closed ? closed : engine::make<engine::SizedBox>(0.0, 0.0), std::move(open)}),
          route(&route),
          ref(route.weak_from_this()),
          pageFill(pageFill),
          settled(settled),
          hasClosed(closed != nullptr) {}
    OpenContainerRoute* route;
    // Goes with the raw route pointer and tells whether the route still exists.
    std::weak_ptr<engine::Route> ref;
    engine::Color pageFill, settled;
    bool hasClosed;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& context) const override {
        auto r = std::make_shared<RenderContainerTransition>();
        updateRenderObject(context, *r);
        return r;
    }
    void updateRenderObject(engine::BuildContext& context,
                            engine::RenderObject& ro) const override {
        auto& r = static_cast<RenderContainerTransition&>(ro);
        r.setRoute(route, ref);
        r.setColors(pageFill, settled);
        r.setHasClosed(hasClosed);
        r.setLight(Theme::of(context)->scheme().brightness == Brightness::light);
        r.setTextDirection(engine::Directionality::of(context));
        // Layout depends on the route's closedRect, which none of the setters above reports. The
        // builder in buildPage rebuilds this view when that rectangle changes, and this call
        // passes the change on.
        r.markNeedsLayout();
    }
};

// Maps two opposite corners instead of a corner and a size, so a scale between the box and the
// ancestor is included. normalized() puts the edges in order where a transform mirrors the box.
// Two corners describe the result fully as long as the box is not rotated.
Rect rectOf(engine::RenderBox& box, const engine::RenderObject* ancestor) {
    const Offset topLeft = box.localToGlobal(Offset(), ancestor);
    const Offset bottomRight =
        box.localToGlobal(Offset(box.size().width(), box.size().height()), ancestor);
    return Rect(topLeft, bottomRight).normalized();
}

}  // namespace

OpenContainerRoute::OpenContainerRoute(
    ClosedBuilder closedBuilder, OpenBuilder openBuilder,
    std::shared_ptr<const engine::GlobalKey<HideableState>> hideableKey,
    std::shared_ptr<const engine::GlobalKeyBase> closedKey, BorderRadius closedRadius)
    : CardLayer(engine::RouteSettings{}),
      closedBuilder(std::move(closedBuilder)),
      openBuilder(std::move(openBuilder)),
      hideableKey(std::move(hideableKey)),
      closedKey(std::move(closedKey)),
      closedRadius(closedRadius) {}

// The returned pointer keeps nothing alive, so use it at once and do not store it. It is null when
// no source route was found or when that route is gone.
engine::Route* OpenContainerRoute::sourceRoute() const {
    return source_.lock().get();
}

// How far the source page is covered, taken from its secondary animation. A source that is gone or
// has no such animation counts as uncovered, which is 0.
double OpenContainerRoute::sourceCovered() const {
    auto source = source_.lock();
    auto* transition = dynamic_cast<engine::TransitionRoute*>(source.get());
    if (!transition || !transition->secondaryAnimation()) {
        return 0;
    }
    return transition->secondaryAnimation()->value();
}

// Where the container lies on screen now. closedRect_ holds its place in the uncovered source
// page, so for a source that recedes the present recession is applied here on each call. Empty
// until a measurement has succeeded.
std::optional<Rect> OpenContainerRoute::closedRectIn(Size size) const {
    const std::optional<Rect>& rect = closedRect_->value();
    if (!rect) {
        return std::nullopt;
    }
    return sourceRecedes_ ? recededRect(*rect, size, sourceCovered()) : *rect;
}

// Runs from 0 to 1 over 60 percent of the page's extent along the drag axis: on a page 400 wide a
// drag of 120 gives 120 / 240 = 0.5. A drag the other way, or a page without extent, gives 0.
double OpenContainerRoute::dragProgress(Size size) const {
    const bool vertical = dragBackAxis() == engine::DragAxis::vertical;
    const double extent = vertical ? size.height() : size.width();
    if (!(extent > 0)) {
        return 0;
    }
    const Offset d = dragOffset_->value();
    return std::clamp((vertical ? d.y() : d.x()) / (0.6 * extent), 0.0, 1.0);
}

// Scale and centre of the page under the pointer. The scale falls from 1 to 0.6 with the progress,
// so a progress of 0.5 gives 0.8. The last term of the centre keeps the point where the drag began
// under the pointer: scaled about the new centre, that point lands exactly on start + onScreen.
// With a scale of 0.8 and a start 100 left of the centre, the page shifts 20 further left.
std::pair<double, Offset> OpenContainerRoute::draggedTransform(
    Size size, engine::TextDirection direction) const {
    const double k = 1 - 0.4 * dragProgress(size);
    const Offset centre(size.width() / 2, size.height() / 2);
    Offset onScreen = dragOffset_->value();
    Offset start = dragBackOrigin();
    // The drag offset counts x in reading direction, so it is turned round here for right-to-left
    // text. The origin is used as it is.
    if (direction == engine::TextDirection::rtl) {
        onScreen.setX(-onScreen.x());
    }
    return {k, centre + onScreen + (start - centre) * (1 - k)};
}

bool OpenContainerRoute::settled() const {
    return animation() && animation()->isCompleted();
}

// Becomes false as soon as a dismissal exists, even while draggingBack() still holds. From then on
// DragDismiss and not the pointer moves the page.
bool OpenContainerRoute::followsDrag() const {
    return draggingBack() && !dismiss_;
}

// Under a drag the last value falls from 1 to 0 by a progress of 0.6, while barItemsUncovering
// starts to rise at 0.4. At a progress of 0.5 both are about 0.17, so one set fades out as the
// other fades in. In other motion no such value is given, and a dismissal also turns the third one
// off.
BarItems OpenContainerRoute::computeBarItems() const {
    const BarItems base = CardRoute::computeBarItems();
    if (!animation()) {
        return base;
    }
    if (followsDrag()) {
        const double p = dragProgress(dragBackSize());
        return {true, true, true, std::clamp(1 - p / 0.6, 0.0, 1.0)};
    }
    if (animation()->isCompleted()) {
        return base;
    }
    return {true, true, base.shown && !dismiss_, std::nullopt};
}

std::optional<double> OpenContainerRoute::barItemsUncovering() const {
    if (!followsDrag()) {
        return std::nullopt;
    }
    return std::clamp((dragProgress(dragBackSize()) - 0.4) / 0.6, 0.0, 1.0);
}

void OpenContainerRoute::changedInternalState() {
    CardLayer::changedInternalState();
    updateOpenSnapshot();
}

// The open page is fully opaque from a value of 0.65 on. closedOpacity mirrors this and is full up
// to 0.35, so in between both are partly visible; at 0.5 each is about 0.77. A route without an
// animation counts as fully open.
double OpenContainerRoute::openOpacity() const {
    if (settled() || !animation()) {
        return 1;
    }
    return std::clamp(animation()->value() / 0.65, 0.0, 1.0);
}

double OpenContainerRoute::closedOpacity() const {
    if (settled() || !animation()) {
        return 0;
    }
    return std::clamp((1 - animation()->value()) / 0.65, 0.0, 1.0);
}

// The pop goes to the navigator and not to this route by name. Without the check for the current
// route, a late call from the open page could close a route lying above it.
void OpenContainerRoute::closeContainer(QVariant returnValue) {
    if (!isCurrent()) {
        return;
    }
    if (engine::NavigatorState* nav = navigator()) {
        nav->pop(std::move(returnValue));
    }
}

void OpenContainerRoute::install() {
    CardLayer::install();
    auto self = std::static_pointer_cast<OpenContainerRoute>(shared_from_this());
    std::weak_ptr<OpenContainerRoute> weak = self;
    statusId_ = controller()->addStatusListener([this, weak](engine::AnimationStatus status) {
        // The listener holds a raw this, so nothing of the route may be touched before this check.
        if (weak.expired()) {
            return;
        }
        // A dismissal belongs to the reverse run it was started with. It is dropped before
        // updateOpenSnapshot below, since the bar items computed there depend on it.
        if (status != engine::AnimationStatus::reverse) {
            dismiss_.reset();
        }
        // Without a measurement the closed child never moved into this route. It is then hidden in
        // place once the page is fully open, and returnClosedChild shows it again on dismissal.
        if (status == engine::AnimationStatus::completed && !measured_->value()) {
            if (HideableState* h = hideableKey->currentState()) {
                h->setVisible(false);
            }
        } else if (status == engine::AnimationStatus::dismissed) {
            returnClosedChild();
        }
        updateOpenSnapshot();
    });
    dragId_ = dragOffset_->addListener([this] { updateOpenSnapshot(); });
}

// The source is the route that encloses the container, found through the container's own context.
// source_ and sourceRecedes_ must be set before measureNow, which uses both to convert the box to
// its uncovered place.
void OpenContainerRoute::didPush() {
    if (engine::BuildContext* hideable = hideableKey->currentContext()) {
        if (engine::ModalRoute* source = engine::ModalRoute::enclosing(*hideable)) {
            source_ = source->weak_from_this();
            sourceRecedes_ =
                dynamic_cast<CardRoute*>(source) != nullptr && source->acceptsCoveringBy(*this);
        }
    }
    measureNow();
    CardLayer::didPush();
}

bool OpenContainerRoute::didPop(const QVariant& result) {
    if (!CardLayer::didPop(result)) {
        return false;
    }
    // Measured once more because the source page may have been laid out anew while it was covered,
    // for example after a change of the window's size. Until the new result arrives the old
    // rectangle is used.
    takeMeasurements(true);
    if (draggingBack()) {
        // Comes after the base class's didPop, so that the run started here is the last one given
        // to the controller.
        dismissFromDrag();
    }
    return true;
}

// Like closedRectIn, but for a given value of the cover instead of the present one, and with the
// whole page when nothing was measured. DragDismiss needs this because it asks for targets at its
// own intermediate steps, before the animation has taken on their value.
Rect OpenContainerRoute::closedRectAt(Size size, double value) const {
    const std::optional<Rect>& rect = closedRect_->value();
    if (!rect) {
        return Rect(Offset(), size);
    }
    return sourceRecedes_ ? recededRect(*rect, size, value) : *rect;
}

void OpenContainerRoute::dismissFromDrag() {
    const engine::AnimationControllerPtr& c = controller();
    if (!c) {
        return;
    }
    const Size size = dragBackSize();
    engine::TextDirection direction = engine::TextDirection::ltr;
    if (engine::BuildContext* at = focusScopeNode().context()) {
        direction = engine::Directionality::maybeOf(*at).value_or(direction);
    }
    const auto [scale, centre] = draggedTransform(size, direction);
    const bool vertical = dragBackAxis() == engine::DragAxis::vertical;
    const double extent = vertical ? size.height() : size.width();
    Offset v = follower() ? follower()->velocity : Offset();
    const double along = vertical ? v.y() : v.x();
    // The page's motion under the pointer goes on: shrinking as the drag went, moving with it.
    const double scaleVelocity = extent > 0 ? along * -0.4 / (0.6 * extent) : 0;
    // Turned to screen direction only after the speed along the axis has been read, because the
    // progress is measured in reading direction.
    if (direction == engine::TextDirection::rtl) {
        v.setX(-v.x());
    }
    const Offset pageCentre(size.width() / 2, size.height() / 2);
    // The derivative of the centre in draggedTransform: the pointer's velocity plus the share that
    // comes from scaling about the point where the drag began.
    const Offset placeVelocity = v - (dragBackOrigin() - pageCentre) * scaleVelocity;
    std::weak_ptr<engine::Route> weak = weak_from_this();
    // Gives the pose that scale and place chase: the container's width as a fraction of the
    // page's, and its centre. The size is captured by value, and the weak reference is checked
    // before this is used, as the simulation may outlive the route. Without a route or a width the
    // target is the page at rest.
    auto target = [this, weak, size](double value) -> DragDismiss::Pose {
        if (!weak.lock() || !(size.width() > 0)) {
            return {1, Offset(size.width() / 2, size.height() / 2)};
        }
        const Rect r = closedRectAt(size, value);
        return {r.width() / size.width(), r.center()};
    };
    // Set before the run starts, so that a listener told of the reverse status already finds the
    // dismissal. RenderContainerTransition::onStatus relies on this to leave out its own cut.
    dismiss_ = std::make_shared<DragDismiss>(DragDismiss::Pose{scale, centre},
                                             DragDismiss::Pose{scaleVelocity, placeVelocity},
                                             c->value(), std::move(target));
    c->animateBackWith(dismiss_);
    updateOpenSnapshot();
}

void OpenContainerRoute::takeMeasurements(bool delayForSourceRoute) {
    if (!delayForSourceRoute) {
        measureNow();
        return;
    }
    engine::NavigatorState* nav = navigator();
    if (!nav || !nav->mounted()) {
        return;
    }
    std::weak_ptr<engine::Route> weak = weak_from_this();
    nav->context().addPostFrameCallback([this, weak] {
        // By the time the frame has ended the route may be gone or already dismissed. Measuring
        // after the dismissal would put the placeholder back and take the closed child out of the
        // source page again.
        if (weak.lock() && animation() && !animation()->isDismissed()) {
            measureNow();
        }
    });
}

// Finds the container's box in the navigator's coordinates and takes over the closed child. If the
// navigator, the container or its box is not ready, it returns before changing anything, so an
// earlier measurement stays valid. When called again on a pop, the box measured is normally that
// of the placeholder.
void OpenContainerRoute::measureNow() {
    engine::NavigatorState* nav = navigator();
    engine::BuildContext* hideable = hideableKey->currentContext();
    if (!nav || !nav->mounted() || !hideable) {
        return;
    }
    auto* navBox = dynamic_cast<engine::RenderBox*>(nav->context().findRenderObject());
    auto* box = dynamic_cast<engine::RenderBox*>(hideable->findRenderObject());
    if (!navBox || !navBox->attached() || !box || !box->attached() || !box->hasSize()) {
        return;
    }
    Rect rect = rectOf(*box, navBox);
    // The box is seen where the receding source page has put it now. Converted back to the
    // uncovered page, the stored rectangle remains right while the cover changes.
    if (sourceRecedes_) {
        rect = unrecededRect(rect, navBox->size(), sourceCovered());
    }
    // The closed child is built inside this route, outside the themes that lie between the
    // container and the navigator. They are captured here and wrapped round it in buildPage.
    themes_ = engine::InheritedTheme::capture(*hideable, &nav->context());
    // themes_ cannot be listened to, so a counter announces the change. It is raised after the
    // capture, and the builder that it wakes reads the new themes.
    themesChanged_->setValue(themesChanged_->value() + 1);
    closedRect_->setValue(rect);
    if (HideableState* h = hideableKey->currentState()) {
        h->setPlaceholderSize(rect.size());
    }
    // Comes last, since this flag lets buildPage show the closed child and by then the rectangle,
    // the themes and the placeholder have to be in place.
    measured_->setValue(true);
}

// Undoes measureNow: the container builds its child again, and the cleared measured_ makes
// buildPage drop its own copy. The source page's snapshot is taken anew because it was made
// without the child in its place.
void OpenContainerRoute::returnClosedChild() {
    HideableState* h = hideableKey->currentState();
    if (!h) {
        return;
    }
    h->setPlaceholderSize(std::nullopt);
    h->setVisible(true);
    measured_->setValue(false);
    if (auto* card = dynamic_cast<CardRoute*>(sourceRoute())) {
        card->retakeSnapshot();
    }
}

// The open page may be shown as an image during the motion and is live when settled. A drag leaves
// the animation completed, so the page remains live under the pointer. The bar items of this route
// and of its source are refreshed as well, because both depend on the same state.
void OpenContainerRoute::updateOpenSnapshot() {
    const bool snapshot = !settled();
    if (snapshot != openSnapshot_->allowSnapshotting()) {
        openSnapshot_->setAllowSnapshotting(snapshot);
    }
    updateBarItems();
    if (auto* card = dynamic_cast<CardRoute*>(sourceRoute())) {
        card->updateBarItems();
    }
}

void OpenContainerRoute::dispose() {
    // Given back at once rather than after the frame: the route's page leaves the tree in the
    // next build, and the closed subtree can only move back while it is still alive.
    if (HideableState* h = hideableKey->currentState();
        h && (h->placeholderSize() || !h->isVisible())) {
        returnClosedChild();
    }
    if (const auto& c = controller()) {
        c->removeStatusListener(statusId_);
    }
    // Both listeners come off before the base class is disposed; the drag listener captures a raw
    // this without any check.
    dragOffset_->removeListener(dragId_);
    CardLayer::dispose();
}

// Starts the run towards open or closed. Without a given velocity an opening starts with the
// distance left times containerOpenSpeed, about 5.5 per second from 0 and half that from 0.5,
// while a closing starts at rest. animateBackWith is used for closing because the frames and the
// paint order are chosen by the reverse status.
void OpenContainerRoute::settleTo(engine::TransitionRoute& route, double target,
                                  std::optional<double> velocity) {
    const engine::AnimationControllerPtr& c = route.controller();
    if (!c) {
        return;
    }
    const bool opening = target >= 1;
    const double v = velocity.value_or(opening ? (target - c->value()) * containerOpenSpeed() : 0);
    auto spring = std::make_shared<engine::SpringSimulation>(
        opening ? containerOpenSpring() : containerCloseSpring(), c->value(), target, v,
        routeSettleTolerance());
    auto arriving = std::make_shared<ArrivingSimulation>(std::move(spring), target);
    if (opening) {
        c->animateWith(std::move(arriving));
    } else {
        c->animateBackWith(std::move(arriving));
    }
}

// Built once and kept, so each rebuild gets the same view. It is only a picture of the container:
// pointer, focus and semantics are shut out, and the callback given to the builder does nothing.
// closedKey marks the subtree, so that it can move between the source page and this route with its
// state.
engine::ViewPtr OpenContainerRoute::closedChild() {
    if (closedChild_) {
        return closedChild_;
    }
    auto builder = closedBuilder;
    engine::ViewPtr closed = engine::make<engine::KeyedSubtree>(
        engine::make<engine::Builder>([builder](engine::BuildContext& c) -> engine::ViewPtr {
            if (!builder) {
                return engine::make<engine::SizedBox>(0.0, 0.0);
            }
            return builder(c, [] {});
        }),
        closedKey);
    Surface::Options plain;
    plain.color = colors::transparent;
    closedChild_ =
        engine::make<engine::IgnorePointer>(engine::excludeFocus(engine::make<engine::SnapshotView>(
            closedSnapshot_, engine::make<engine::ExcludeSemantics>(
                                 engine::make<Surface>(plain, std::move(closed))))));
    return closedChild_;
}

engine::ViewPtr OpenContainerRoute::buildPage(engine::BuildContext& context,
                                              const engine::DoubleAnimationPtr&,
                                              const engine::DoubleAnimationPtr&) {
    Surface::Options plain;
    plain.color = colors::transparent;
    std::weak_ptr<engine::Route> weak = weak_from_this();
    engine::ViewPtr open = engine::make<engine::SnapshotView>(
        openSnapshot_, engine::make<engine::RepaintBoundary>(engine::make<Surface>(
                           plain, engine::make<KeyboardInsetHold>(engine::make<engine::Builder>(
                                      [this, weak](engine::BuildContext& c) -> engine::ViewPtr {
                                          // The open page may keep this callback for longer than
                                          // the route lives, hence the weak reference in front of
                                          // closeContainer.
                                          return openBuilder(c, [this, weak](QVariant value) {
                                              if (weak.lock()) {
                                                  closeContainer(std::move(value));
                                              }
                                          });
                                      })))));
    updateOpenSnapshot();
    if (!closedChanges_) {
        // Merged once and reused, so a rebuild of the page does not make the AnimatedBuilder
        // subscribe to a new listenable.
        closedChanges_ = engine::Listenable::merge({closedRect_, measured_, themesChanged_});
    }
    (void)context;
    // The open page is passed in as the child and not built in the builder, so a new measurement
    // rebuilds the transition but not the page. The closed child is left out until it has been
    // measured; before that it still belongs to the source page.
    return routeSemanticsScope(engine::make<engine::AnimatedBuilder>(
        closedChanges_,
        [this, weak](engine::BuildContext& c, const engine::ViewPtr& child) -> engine::ViewPtr {
            const ColorScheme& scheme = Theme::of(c)->scheme();
            const engine::Color fill =
                toEngineColor(SurfaceLevelExt::colorOf(SurfaceLevel::page, scheme));
            engine::ViewPtr closed =
                weak.lock() && measured_->value() ? themes_.wrap(closedChild()) : nullptr;
            return engine::make<ContainerTransition>(*this, fill, toEngineColor(scheme.surface),
                                                     std::move(closed), child);
        },
        open));
}

engine::ViewPtr OpenContainerRoute::buildTransitions(engine::BuildContext& context,
                                                     const engine::DoubleAnimationPtr&,
                                                     const engine::DoubleAnimationPtr& secondary,
                                                     engine::ViewPtr child) {
    // The route's own animation goes unused here, because RenderContainerTransition listens to it
    // directly. Only the motion of being covered by a further route is added.
    return dragBackDetector(*this, coveredTransition(context, secondary, std::move(child)));
}

// The page follows the pointer one to one for 60 percent of the extent, the same distance at which
// dragProgress reaches 1, and with resistance beyond. On a page 400 wide an offset of 300 becomes
// 240 plus the banded remaining 60. Backward and sideways movement is banded from the start.
Offset OpenContainerRoute::dragBackTargetOf(Offset offset) const {
    const Size size = dragBackSize();
    const double w = size.width();
    const bool vertical = dragBackAxis() == engine::DragAxis::vertical;
    const double extent = vertical ? size.height() : size.width();
    const double a = vertical ? offset.y() : offset.x();
    const double b = vertical ? offset.x() : offset.y();
    // The band's dimension is the width on both axes.
    const double free = 0.6 * extent;
    const double along =
        a < 0 ? -rubberBand(-a, w) : (a <= free ? a : free + rubberBand(a - free, w));
    const double across = rubberBand(b, w);
    return vertical ? Offset(across, along) : Offset(along, across);
}

const SpringDescription& OpenContainerRoute::dragBackFollowSpring(bool first) const {
    return first ? firstMoveSpring() : dragFollowSpring();
}

void OpenContainerRoute::didFollowDragBack(Offset position) {
    dragOffset_->setValue(position);
}

// Judges by where the drag would be 0.1 s later at its present speed. An offset of 100 with a
// speed of 500 gives 150 and pops; an offset of 180 moving back at 400 gives 140 and does not.
bool OpenContainerRoute::dragBackPops(Offset offset, Offset velocity) const {
    const bool vertical = dragBackAxis() == engine::DragAxis::vertical;
    const double along = vertical ? offset.y() : offset.x();
    const double speed = vertical ? velocity.y() : velocity.x();
    return along + 0.1 * speed >= 150;
}

// A pop goes through the navigator, and the returned task follows the controller. Otherwise the
// offset springs back to zero, or jumps there when no follower exists to move it. An empty result
// means there is nothing to wait for.
std::optional<base::Task<void>> OpenContainerRoute::settleDragBack(bool pops, Offset) {
    updateOpenSnapshot();
    if (pops) {
        // The pop starts the dismissal from the dragged page (see didPop).
        if (isCurrent()) {
            if (engine::NavigatorState* nav = navigator()) {
                nav->pop();
            }
        }
        const engine::AnimationControllerPtr& c = controller();
        if (!c || c->isDismissed()) {
            return std::nullopt;
        }
        return whenStill(c);
    }
    if (!follower()) {
        dragOffset_->setValue(Offset());
        return std::nullopt;
    }
    return follower()->moveTo(Offset(), returnSpring());
}

// ---- the render object ----

RenderContainerTransition::~RenderContainerTransition() {
    // The listeners capture a raw this, so they must be gone before the object is.
    unlisten();
    releaseLayers();
}

// These layers are handed back to the push calls in paint for reuse. A layer that was not pushed
// in a paint is dropped, so that a later one does not start from an outdated layer.
void RenderContainerTransition::releaseLayers() {
    clip_.reset();
    openTransform_.reset();
    closedTransform_.reset();
    openOpacity_.reset();
    closedOpacity_.reset();
}

void RenderContainerTransition::setRoute(OpenContainerRoute* route,
                                         std::weak_ptr<engine::Route> ref) {
    // Compares the owners of the weak references as well as the addresses. A new route allocated
    // where an old one was has the same address but another owner, and must be listened to anew.
    if (route == route_ && !ref_.owner_before(ref) && !ref.owner_before(ref_)) {
        return;
    }
    route_ = route;
    ref_ = std::move(ref);
    if (attached()) {
        listen();
    }
    markNeedsPaint();
}

void RenderContainerTransition::setColors(engine::Color pageFill, engine::Color settled) {
    if (pageFill != pageFill_ || settled != settled_) {
        pageFill_ = pageFill;
        settled_ = settled;
        markNeedsPaint();
    }
}

void RenderContainerTransition::setLight(bool light) {
    if (light != light_) {
        light_ = light;
        markNeedsPaint();
    }
}

void RenderContainerTransition::setTextDirection(engine::TextDirection direction) {
    if (direction != direction_) {
        direction_ = direction;
        markNeedsPaint();
    }
}

void RenderContainerTransition::setHasClosed(bool hasClosed) {
    if (hasClosed != hasClosed_) {
        hasClosed_ = hasClosed;
        markNeedsPaint();
    }
}

// Null when the first child is only the empty box that ContainerTransition puts in.
engine::RenderBox* RenderContainerTransition::closedChild() const {
    return hasClosed_ && children_.size() == 2 ? children_[0].get() : nullptr;
}

engine::RenderBox* RenderContainerTransition::openChild() const {
    return children_.size() == 2 ? children_[1].get() : nullptr;
}

// Keeps hold of the animation and the drag offset it subscribes to. unlisten can thus remove the
// listeners from the right objects even after route_ has changed or the route is gone.
void RenderContainerTransition::listen() {
    unlisten();
    OpenContainerRoute* r = route();
    if (!r || !r->animation()) {
        return;
    }
    listened_ = r->animation();
    valueId_ = listened_->addListener([this] { changed(); });
    statusId_ = listened_->addStatusListener([this](engine::AnimationStatus s) { onStatus(s); });
    listenedDrag_ = r->dragOffset();
    dragId_ = listenedDrag_->addListener([this] { changed(); });
}

void RenderContainerTransition::unlisten() {
    if (listened_) {
        listened_->removeListener(valueId_);
        listened_->removeStatusListener(statusId_);
        listened_.reset();
    }
    if (listenedDrag_) {
        listenedDrag_->removeListener(dragId_);
        listenedDrag_.reset();
    }
}

void RenderContainerTransition::attach(engine::PipelineOwner* o) {
    RenderBoxContainer::attach(o);
    OpenContainerRoute* r = route();
    // Taken from the present opacity, so that changed() reports only a real change later.
    openInSemantics_ = !r || r->openOpacity() > 0;
    listen();
}

void RenderContainerTransition::detach() {
    unlisten();
    RenderBoxContainer::detach();
}

// Each tick repaints, but the semantics are updated only when the open page's opacity goes to or
// from 0.
void RenderContainerTransition::changed() {
    markNeedsPaint();
    OpenContainerRoute* r = route();
    const bool inSemantics = !r || r->openOpacity() > 0;
    if (inSemantics != openInSemantics_) {
        openInSemantics_ = inSemantics;
        markNeedsSemanticsUpdate();
    }
}

void RenderContainerTransition::onStatus(engine::AnimationStatus status) {
    if (status == engine::AnimationStatus::reverse) {
        OpenContainerRoute* r = route();
        const double t = listened_ ? listened_->value() : 0;
        cut_.reset();
        // A drag's dismissal draws its own frames; a pop mid-open goes on from where it was.
        if (r && !r->dismissal() && hasSize() && !size().isEmpty() && t > 0 && t < 1) {
            auto [c, o] = ends();
            cut_ = Cut{t, closingFrame(c, o, t), openingFrame(c, o, t)};
        }
    } else if (status == engine::AnimationStatus::forward) {
        cut_.reset();
    }
    changed();
}

// Container and page rectangle in this box. Without a measurement both are the whole box, so the
// outline stays still and just the opacities change.
std::pair<Rect, Rect> RenderContainerTransition::ends() const {
    const Rect box(Offset(), size());
    OpenContainerRoute* r = route();
    std::optional<Rect> c = r ? r->closedRectIn(size()) : std::nullopt;
    return {c.value_or(box), box};
}

ZoomFrame RenderContainerTransition::draggedFrame() const {
    OpenContainerRoute* r = route();
    const Size s = size();
    auto [k, centre] = r ? r->draggedTransform(s, direction_) : std::pair(1.0, Offset());
    // The radius scale is 0, and blur and drop are those of the fully open page, reduced with its
    // scale.
    return {around(centre, s.width() * k, s.height() * k), 0, 40 * k, 10 * k};
}

// The dragged page on its way into the container: its scale and centre from the dismissal, its
// aspect turning from the page's to the container's as the value falls.
ZoomFrame RenderContainerTransition::dismissingFrame(const DragDismiss& dismiss,
                                                     double value) const {
    OpenContainerRoute* r = route();
    const Size s = size();
    const DragDismiss::Pose pose = dismiss.pose();
    const Rect closed = r ? r->closedRectAt(s, value) : Rect(Offset(), s);
    // Height over width. A container without width takes the page's aspect, so nothing is divided
    // by zero.
    const double page = s.width() > 0 ? s.height() / s.width() : 1;
    const double aspect = closed.width() > 0 ? closed.height() / closed.width() : page;
    const double width = pose.scale * s.width();
    // At a value of 1 the aspect is the page's and the radius, blur and drop equal those of
    // draggedFrame for the same scale, so the first frame of the dismissal continues the last one
    // of the drag. At 0 they are the values of closingFrame for the container.
    return {around(pose.centre, width, width * lerp(aspect, page, value)), lerp(1, 0, value),
            lerp(3, 40 * pose.scale, value), lerp(-3, 10 * pose.scale, value)};
}

// Chooses the frame for the present state; an empty result means that the page is at rest and is
// painted plainly. The order counts: the dismissal comes before the drag, since draggingBack() may
// still hold, and the drag before the completed state, since the animation stays completed under
// the pointer.
std::optional<ZoomFrame> RenderContainerTransition::frame() const {
    OpenContainerRoute* r = route();
    if (!r || !r->animation() || !hasSize()) {
        return std::nullopt;
    }
    const engine::Animation<double>& a = *r->animation();
    const bool reverse = a.status() == engine::AnimationStatus::reverse;
    if (const auto& dismiss = r->dismissal(); dismiss && reverse) {
        return dismissingFrame(*dismiss, a.value());
    }
    // The drag leaves the route's animation where it is: the frame follows the pointer alone
    // (until a dismissal has ended it).
    if (r->draggingBack() && !reverse && !a.isDismissed()) {
        return draggedFrame();
    }
    if (a.isCompleted()) {
        return std::nullopt;
    }
    const double t = a.value();
    auto [c, o] = ends();
    if (!reverse) {
        return openingFrame(c, o, t);
    }
    ZoomFrame f = closingFrame(c, o, t);
    if (cut_) {
        // At the value of the cut the share is 1 and the frame is the one last shown while
        // opening; it falls to 0 together with the value. In the example at openingFrame, cut at
        // 0.5, the blur was 16.25 against a closing 21.5. At 0.25 the closing blur of 12.25 is
        // corrected by half of -5.25, to about 9.6.
        f = movedBy(f, cut_->closing, cut_->from, t / cut_->t0);
    }
    return f;
}

// The box fills its constraints whatever the children are, so these must be bounded. The closed
// child is laid out at its measured size and the open page at full size; the zoom is a transform
// in paint, so the motion needs no layout.
void RenderContainerTransition::performLayout() {
    const auto& c = constraints();
    setSize(c.biggest());
    OpenContainerRoute* r = route();
    const std::optional<Rect> closed = r ? r->closedRect()->value() : std::nullopt;
    if (children_.size() == 2) {
        const Size cs = closed ? closed->size() : Size(0, 0);
        children_[0]->layout(engine::BoxConstraints::tight(cs));
        children_[1]->layout(engine::BoxConstraints::tight(size()));
    }
}

// Scales the closed child to the frame's width and hangs it from the top left corner. The left
// factor applies first, so the translation is not scaled. What is taller than the frame is cut off
// by the clip.
std::optional<engine::Matrix> RenderContainerTransition::closedTransform(const ZoomFrame& f) const {
    OpenContainerRoute* r = route();
    const std::optional<Rect> closed = r ? r->closedRect()->value() : std::nullopt;
    if (!closed || !(closed->width() > 0)) {
        return std::nullopt;
    }
    const double k = f.rect.width() / closed->width();
    return engine::Matrix::fromScale(k, k) *
           engine::Matrix::fromTranslate(f.rect.left(), f.rect.top());
}

double RenderContainerTransition::devicePixelRatio() const {
    for (const engine::RenderObject* r = this; r; r = r->parent()) {
        if (auto* view = dynamic_cast<const engine::RenderView*>(r)) {
            return view->configuration().devicePixelRatio;
        }
    }
    return 1.0;
}

// The shadow is the outline blurred, outside the outline. Blurred at a resolution where the blur
// spans two pixels, it is brought back to full resolution only at the four corners and along one
// line across each edge, where the outline is cut out sharp; along the edges it does not change,
// so each line is repeated up to the next corner. All pieces sit on whole device pixels.
bool RenderContainerTransition::paintShadowPieces(engine::Canvas& canvas, const ZoomFrame& f,
                                                  const engine::RSuperellipse& outline,
                                                  engine::Color color, const Rect& box) const {
    const engine::Matrix m = canvas.currentTransform();
    const double dpr = devicePixelRatio();
    // The pieces are placed on whole device pixels, which works for a pure translation only. A
    // scaled or rotated canvas is left to the caller.
    if (m.type() > QTransform::TxTranslate || !(dpr > 0) || !(f.blur > 0)) {
        return false;
    }
    const QTransform toDevice = m * QTransform::fromScale(dpr, dpr);
    const QTransform toCanvas = toDevice.inverted();
    const QPainterPath cut = toDevice.map(outline.toPath());
    const QPainterPath shape = toDevice.map(outline.shifted(Offset(0, f.drop)).toPath());
    const QRectF frame = toDevice.mapRect(QRectF(outline.rect));
    const double sigma = f.blur * dpr;
    const double drop = f.drop * dpr;
    const engine::RSuperellipse::Corners corners = outline.corners();
    const double extent = dpr * std::max({corners.topLeft.extent, corners.topRight.extent,
                                          corners.bottomRight.extent, corners.bottomLeft.extent});
    // Beyond this the blur of one side no longer reaches.
    const double reach = 3 * sigma + 1;
    const int left = int(std::ceil(frame.left() + extent + reach));
    const int right = int(std::floor(frame.right() - extent - reach));
    // Above and below, both the outline and the dropped shape must be past their corners. With a
    // 400 x 800 frame at the origin, square corners, a blur of 40, a drop of 10 and a ratio of 1,
    // reach is 121, left is 121, right 279, top 131 and bottom 689.
    const int top =
        int(std::ceil(std::max(frame.top() + extent, frame.top() + drop + extent + reach)));
    const int bottom =
        int(std::floor(std::min(frame.bottom() - extent, frame.bottom() + drop - extent - reach)));
    // No straight stretch is left between the corners. In the example above this would happen with
    // a frame 200 wide, where right would be 79 and left 121.
    if (right <= left || bottom <= top) {
        return false;
    }
    const QRectF clip =
        frame.translated(0, drop).adjusted(-3 * sigma, -3 * sigma, 3 * sigma, 3 * sigma);
    const QRect all(QPoint(int(std::floor(clip.left())), int(std::floor(clip.top()))),
                    QPoint(int(std::ceil(clip.right())) - 1, int(std::ceil(clip.bottom())) - 1));
    // The navigator clips its routes to their box: pieces outside it are never seen.
    const QRect visible = toDevice.mapRect(QRectF(box)).toAlignedRect();

    // Blurred where the blur spans two pixels, from the shape around the piece alone.
    const double q = sigma > 2 ? 2 / sigma : 1;
    const double margin = reach + 2 / q;
    // The shadow over `area` (device pixels) at full resolution, the outline cut out. Qt would
    // hand the fills and the stretch of a tall piece to its pool: they are drawn here instead.
    auto piece = [&](const QRect& area) {
        // On one grid for all pieces, so that they meet without a seam.
        auto onGrid = [&](double v, double from) { return from + std::floor((v - from) * q) / q; };
        const QPointF origin(onGrid(area.left() - margin, all.left()),
                             onGrid(area.top() - margin, all.top()));
        QImage small = engine::transparentImage(
            QSize(int(std::ceil((area.right() + 1 + margin - origin.x()) * q)) + 1,
                  int(std::ceil((area.bottom() + 1 + margin - origin.y()) * q)) + 1));
        {
            QPainter p(&small);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(q, q);
            p.translate(-origin);
            p.fillPath(shape,
                       engine::fillsInline(color) ? engine::inlineFillBrush(color) : QBrush(color));
        }
        small = engine::gaussianBlur(small, sigma * q, sigma * q);
        QImage img = engine::transparentImage(area.size());
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        engine::drawImageInline(
            p, QRectF(0, 0, area.width(), area.height()), small,
            QRectF((area.left() - origin.x()) * q, (area.top() - origin.y()) * q, area.width() * q,
                   area.height() * q));
        // The outline is cut at full resolution after the stretch, so its edge stays sharp however
        // small the blurred image was.
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.translate(-area.topLeft());
        p.fillPath(cut, engine::inlineFillBrush(Qt::black));
        return img;
    };
    // Each piece lands on whole pixels, where Qt blends an image of 96 rows or more in its pool:
    // a taller one is drawn in bands of 64 rows.
    auto draw = [&](const QImage& img, const QRect& area) {
        if (area.isEmpty()) {
            return;
        }
        for (int y = 0; y < area.height(); y += 64) {
            const int rows = std::min(64, area.height() - y);
            canvas.drawImageRect(
                img, Rect(0, y, img.width(), rows),
                toCanvas.mapRect(QRectF(area.left(), area.top() + y, area.width(), rows)));
        }
    };
    // The first line across an edge (a column for the top and bottom edges, a row for the
    // sides), repeated along it over `area`.
    auto edge = [&](const QRect& whole, bool column) {
        const QRect area = whole.intersected(visible);
        if (area.isEmpty()) {
            return;
        }
        // Just one line is blurred and stretched, which costs little however long the edge is.
        // This holds between left and right, and between top and bottom, where no corner reaches.
        const QImage one =
            piece(QRect(area.topLeft(), column ? QSize(1, area.height()) : QSize(area.width(), 1)));
        // Every pixel is written below: the image need not be cleared first.
        QImage img = engine::imageToCover(area.size());
        for (int y = 0; y < area.height(); ++y) {
            auto* to = reinterpret_cast<QRgb*>(img.scanLine(y));
            if (column) {
                std::fill(to, to + area.width(),
                          reinterpret_cast<const QRgb*>(one.constScanLine(y))[0]);
            } else {
                const auto* from = reinterpret_cast<const QRgb*>(one.constScanLine(0));
                std::copy(from, from + area.width(), to);
            }
        }
        draw(img, area);
    };
    // QRect::bottom() and right() name the last pixel inside. One is added here to get exclusive
    // ends, and taken off again where a QRect is made from two points.
    const int outerTop = all.top(), outerBottom = all.bottom() + 1;
    const int outerLeft = all.left(), outerRight = all.right() + 1;
    const QRect corners4[] = {
        QRect(QPoint(outerLeft, outerTop), QPoint(left - 1, top - 1)),
        QRect(QPoint(right, outerTop), QPoint(outerRight - 1, top - 1)),
        QRect(QPoint(outerLeft, bottom), QPoint(left - 1, outerBottom - 1)),
        QRect(QPoint(right, bottom), QPoint(outerRight - 1, outerBottom - 1)),
    };
    for (const QRect& corner : corners4) {
        const QRect c = corner.intersected(visible);
        if (!c.isEmpty()) {
            draw(piece(c), c);
        }
    }
    // Inside the outline's straight edges nothing is drawn: each edge piece ends at its line.
    const int aboveEnd = int(std::ceil(frame.top()));
    const int belowStart = int(std::floor(frame.bottom()));
    const int leftEnd = int(std::ceil(frame.left()));
    const int rightStart = int(std::floor(frame.right()));
    edge(QRect(left, outerTop, right - left, aboveEnd - outerTop), true);
    edge(QRect(left, belowStart, right - left, outerBottom - belowStart), true);
    edge(QRect(outerLeft, top, leftEnd - outerLeft, bottom - top), false);
    edge(QRect(rightStart, top, outerRight - rightStart, bottom - top), false);
    return true;
}

// True when the open page is drawn as an image without an alpha channel that fills the whole
// frame. The image has to match the page's size within half a unit, so one left from another size
// does not count. A 400 x 800 page scaled by 0.25 is 200 tall and covers a frame 50 tall, but not
// one of 400.
bool RenderContainerTransition::openCoversFrame(const ZoomFrame& f) const {
    auto* snapshot = dynamic_cast<engine::RenderSnapshot*>(openChild());
    if (!snapshot || !snapshot->controller() || !snapshot->controller()->allowSnapshotting() ||
        !snapshot->image() || snapshot->image()->format() != QImage::Format_RGB32 ||
        !snapshot->hasSize()) {
        return false;
    }
    const QSizeF imageSize = snapshot->image()->deviceIndependentSize();
    const Size page = snapshot->size();
    const double w = size().width();
    if (std::abs(imageSize.width() - page.width()) > 0.5 ||
        std::abs(imageSize.height() - page.height()) > 0.5 || !(w > 0)) {
        return false;
    }
    const double k = f.rect.width() / w;
    return page.height() * k >= f.rect.height() - 1e-6 && page.width() * k >= f.rect.width() - 1e-6;
}

engine::Matrix RenderContainerTransition::openTransform(const ZoomFrame& f) const {
    const double w = size().width();
    const double k = w > 0 ? f.rect.width() / w : 1;
    return engine::Matrix::fromScale(k, k) *
           engine::Matrix::fromTranslate(f.rect.left(), f.rect.top());
}

void RenderContainerTransition::paint(engine::PaintingContext& context, Offset offset) {
    const std::optional<ZoomFrame> f = frame();
    OpenContainerRoute* r = route();
    engine::RenderBox* open = openChild();
    if (!f || !r) {
        // At rest there is no clip, transform or opacity, so none of the old layers is kept.
        releaseLayers();
        context.canvas().drawRect(Rect(Offset(), size()).translated(offset),
                                  engine::Paint::fill(settled_));
        if (open) {
            context.paintChild(*open, offset);
        }
        return;
    }
    const double t = r->animation()->value();
    const RoundedSuperellipseBorder shape{BorderSide::none(),
                                          r->closedRadius.scale(f->radiusScale)};
    const engine::RSuperellipse outline = shape.shapeIn(f->rect, direction_);
    const bool square = outline.isRect();
    engine::Color shadow(Qt::black);
    shadow.setAlphaF(std::clamp(0.4 * t, 0.0, 1.0));
    // paintShadowPieces draws as part of this test, and the block runs just when it could not.
    // There an odd-even clip of the shadow's surroundings and the outline leaves the inside of the
    // outline unpainted, as the shadow must not show through a page that is still fading in.
    if (light_ && t > 0 &&
        !paintShadowPieces(context.canvas(), *f, outline.shifted(offset), shadow,
                           Rect(offset, size()))) {
        engine::Canvas& canvas = context.canvas();
        canvas.save();
        engine::Path region;
        region.setFillRule(Qt::OddEvenFill);
        region.addRect(f->rect.translated(0, f->drop)
                           .adjusted(-3 * f->blur, -3 * f->blur, 3 * f->blur, 3 * f->blur)
                           .translated(offset));
        region.addPath(outline.shifted(offset).toPath());
        canvas.clipPath(region);
        engine::Paint paint = engine::Paint::fill(shadow);
        paint.maskBlurSigma = std::max(0.0, f->blur);
        canvas.drawRSuperellipse(outline.shifted(offset + Offset(0, f->drop)), paint);
        canvas.restore();
    }
    engine::Color fill = pageFill_;
    fill.setAlphaF(std::clamp(pageFill_.alphaF() * t, 0.0, 1.0));
    const bool reverse = r->animation()->status() == engine::AnimationStatus::reverse;
    const double closedAlpha = r->closedOpacity();
    const double openAlpha = r->openOpacity();
    auto paintClosed = [this, f, closedAlpha](engine::PaintingContext& ctx, Offset o) {
        engine::RenderBox* closed = closedChild();
        const std::optional<engine::Matrix> m = closedTransform(*f);
        if (!closed || !m || closedAlpha <= 0) {
            closedTransform_.reset();
            closedOpacity_.reset();
            return;
        }
        auto transformed = [this, closed, m](engine::PaintingContext& c2, Offset o2) {
            closedTransform_ = c2.pushTransform(
                needsCompositing(), o2, *m,
                [closed](engine::PaintingContext& c3, Offset o3) { c3.paintChild(*closed, o3); },
                closedTransform_);
        };
        if (closedAlpha >= 1) {
            closedOpacity_.reset();
            transformed(ctx, o);
        } else {
            closedOpacity_ = ctx.pushOpacity(o, static_cast<int>(std::lround(closedAlpha * 255)),
                                             transformed, closedOpacity_);
        }
    };
    // Under an opaque page that covers the frame the page fill never shows; left out, the page
    // is one image that fades without an offscreen.
    const bool covered = openCoversFrame(*f);
    auto paintOpen = [this, f, open, openAlpha, covered](engine::PaintingContext& ctx, Offset o) {
        if (!open || openAlpha <= 0) {
            openTransform_.reset();
            openOpacity_.reset();
            return;
        }
        const engine::Matrix m = openTransform(*f);
        auto body = [this, f, open, m, covered](engine::PaintingContext& c2, Offset o2) {
            if (!covered) {
                c2.canvas().drawRect(f->rect.translated(o2), engine::Paint::fill(pageFill_));
            }
            openTransform_ = c2.pushTransform(
                needsCompositing(), o2, m,
                [open](engine::PaintingContext& c3, Offset o3) { c3.paintChild(*open, o3); },
                openTransform_);
        };
        if (openAlpha >= 1) {
            openOpacity_.reset();
            body(ctx, o);
        } else {
            openOpacity_ = ctx.pushOpacity(o, static_cast<int>(std::lround(openAlpha * 255)), body,
                                           openOpacity_);
        }
    };
    // An opaque open page on top hides all that is drawn before it inside the frame.
    const bool hidden = covered && openAlpha >= 1 && !reverse;
    auto inside = [this, f, fill, reverse, hidden, paintClosed, paintOpen](
                      engine::PaintingContext& ctx, Offset o) {
        if (hidden) {
            closedTransform_.reset();
            closedOpacity_.reset();
            paintOpen(ctx, o);
            return;
        }
        ctx.canvas().drawRect(f->rect.translated(o), engine::Paint::fill(fill));
        // The side the motion leads to lies on top: the closed child when closing, the open page
        // when opening.
        if (reverse) {
            paintOpen(ctx, o);
            paintClosed(ctx, o);
        } else {
            paintClosed(ctx, o);
            paintOpen(ctx, o);
        }
    };
    const Rect box(Offset(), size());
    if (square) {
        // The cast gives null when the last frame used the other kind of clip, and a new layer is
        // then made. This happens when the corners become square or round.
        auto old = std::dynamic_pointer_cast<engine::ClipRectLayer>(clip_);
        clip_ = context.pushClipRect(needsCompositing(), offset, f->rect, inside,
                                     engine::Clip::antiAlias, old);
    } else {
        auto old = std::dynamic_pointer_cast<engine::ClipRSuperellipseLayer>(clip_);
        clip_ = context.pushClipRSuperellipse(needsCompositing(), offset, box, outline, inside,
                                              engine::Clip::antiAlias, old);
    }
}

// The closed child is never hit. The open page can be hit inside the frame once its opacity is
// above 0, through the same transform it is painted with.
bool RenderContainerTransition::hitTestChildren(engine::HitTestResult& result, Offset position) {
    engine::RenderBox* open = openChild();
    OpenContainerRoute* r = route();
    if (!open || !r) {
        return false;
    }
    const std::optional<ZoomFrame> f = frame();
    if (!f) {
        return open->hitTest(result, position);
    }
    if (!f->rect.contains(position) || r->openOpacity() <= 0) {
        return false;
    }
    return hitTestChildWithTransform(*open, result, position, openTransform(*f));
}

// Must match the transforms used in paint, so that positions computed through this object agree
// with the screen. While measuringAtRest() holds the zoom is left out, and children are found
// where they lie without it.
void RenderContainerTransition::applyPaintTransform(const engine::RenderObject& child,
                                                    engine::Matrix& transform) const {
    const std::optional<ZoomFrame> f = frame();
    if (!f || measuringAtRest()) {
        return;
    }
    if (&child == closedChild()) {
        if (auto m = closedTransform(*f)) {
            transform = transform * *m;
        }
    } else {
        transform = transform * openTransform(*f);
    }
}

}  // namespace orlith
