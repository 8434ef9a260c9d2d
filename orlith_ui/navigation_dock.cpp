/*
 * Makes a pressed control swell, stretch toward the finger and spring back. Pointer events only
 * set the targets of four springs; their ticks rebuild a transform view, whose render object
 * repaints its child stretched and tells its followers that it moved. Hover comes in separately,
 * from a view further down that finds the nearest press state above it and adds to its count. Hit
 * testing is widened to match, so the swollen area and a margin around small controls still reach
 * the child.
 */
#include "orlith_ui/navigation_dock.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/rendering/proxy_box.h"
#include "engine/views/basic.h"
#include "engine/views/mouse_region.h"
#include "orlith_ui/button_theme.h"

namespace orlith {

using engine::Offset;
using engine::Rect;

// ---- springs ----

SpringDescription springWithDuration(engine::Duration duration, double bounce) {
    // The duration is the period of the undamped spring with mass 1 and must be above zero. For
    // 500 ms the stiffness is (2π / 0.5)² ≈ 157.9, and a bounce of 0.32 gives damping 2·0.68·12.57
    // ≈ 17.1.
    const double seconds = std::chrono::duration<double>(duration).count();
    const double stiffness = std::pow(2 * std::numbers::pi / seconds, 2);
    // Bounce 0 is critical damping, positive values swing, and negative ones creep: -0.5 gives a
    // ratio of 2. It must stay above -1, where the divisor reaches zero.
    const double ratio = bounce > 0 ? 1 - bounce : 1 / (1 + bounce);
    return {1, stiffness, 2 * ratio * std::sqrt(stiffness)};
}

// For example, damping 8 with mass 1 and stiffness 100 gives 8 / (2·10) = 0.4.
double dampingRatioOf(const SpringDescription& s) {
    return s.damping / (2 * std::sqrt(s.mass * s.stiffness));
}

namespace {
using std::chrono::milliseconds;
SpringDescription timed(int ms, double bounce) {
    return springWithDuration(milliseconds(ms), bounce);
}
}  // namespace

// Each spring is a static inside its function, built on first use, so code that runs during static
// initialization can call it from any source file.
#define ORLITH_NAMED_SPRING(name, expr)          \
    const SpringDescription& name() {            \
        static const SpringDescription s = expr; \
        return s;                                \
    }
// The braced values need the outer parentheses; without them the preprocessor would split the
// macro argument at the commas.
ORLITH_NAMED_SPRING(pressSpring, (SpringDescription{1, 311, 20.915337817018397}))
ORLITH_NAMED_SPRING(settleSpring, timed(500, 0.32))
ORLITH_NAMED_SPRING(hoverSpring, timed(260, 0.18))
ORLITH_NAMED_SPRING(trackSpring, timed(120, 0))
ORLITH_NAMED_SPRING(travelSpring, timed(400, 0.15))
ORLITH_NAMED_SPRING(followSpring, (SpringDescription{1, 1024, 57.6}))
ORLITH_NAMED_SPRING(fadeSpring, timed(200, 0))
ORLITH_NAMED_SPRING(liftSpring, timed(250, 0))
ORLITH_NAMED_SPRING(jellySpring, (SpringDescription{1, 100, 8}))
ORLITH_NAMED_SPRING(glowInSpring, timed(100, 0))
ORLITH_NAMED_SPRING(glowOutSpring, timed(500, 0))
ORLITH_NAMED_SPRING(titleSpring, timed(330, 0))
ORLITH_NAMED_SPRING(presenceSpring, timed(416, 0.25))
ORLITH_NAMED_SPRING(pulseUp, timed(292, 0.5))
ORLITH_NAMED_SPRING(pulseDownAcross, timed(416, 0.5))
ORLITH_NAMED_SPRING(pulseDownDown, timed(416, 0.416))
#undef ORLITH_NAMED_SPRING

const std::vector<NamedSpring>& namedSprings() {
    // Nothing ties this list to the definitions above, so a new spring needs an entry here as
    // well.
    static const std::vector<NamedSpring> all{
        {"pressSpring", pressSpring()},         {"settleSpring", settleSpring()},
        {"hoverSpring", hoverSpring()},         {"trackSpring", trackSpring()},
        {"travelSpring", travelSpring()},       {"followSpring", followSpring()},
        {"fadeSpring", fadeSpring()},           {"liftSpring", liftSpring()},
        {"jellySpring", jellySpring()},         {"glowInSpring", glowInSpring()},
        {"glowOutSpring", glowOutSpring()},     {"titleSpring", titleSpring()},
        {"presenceSpring", presenceSpring()},   {"pulseUp", pulseUp()},
        {"pulseDownAcross", pulseDownAcross()}, {"pulseDownDown", pulseDownDown()},
    };
    return all;
}

double rubberBand(double x, double limit) {
    // Zero, NaN and a limit that is not positive give 0; an infinite pull gives the limit itself,
    // with the pull's sign.
    if (!(limit > 0) || x == 0 || !std::isfinite(x)) {
        return std::isinf(x) && limit > 0 ? std::copysign(limit, x) : 0;
    }
    // The result starts at 0.55 of the pull and flattens toward the limit without reaching it.
    // With a limit of 14, a pull of 14 gives 14·(1 - 1/1.55) ≈ 4.97.
    const double pulled = limit * (1 - 1 / (std::abs(x) * 0.55 / limit + 1));
    return std::copysign(pulled, x);
}

Spring::Spring(engine::TickerProvider& vsync, double value, double rest)
    : rest_(rest), value_(value) {
    // The callback captures this object, so the ticker must not outlive it; the destructor drops
    // it first.
    ticker_ = vsync.createTicker([this](engine::Duration elapsed) { tick(elapsed); });
}

Spring::~Spring() {
    ticker_.reset();
}

double Spring::velocity() const {
    // Measured at the last tick, the same instant that value_ belongs to, so the pair can start a
    // new simulation without a jump.
    return simulation_ ? simulation_->dx(elapsed_ - start_) : 0;
}

double Spring::acceleration() const {
    if (!simulation_ || !description_) {
        return 0;
    }
    const SpringDescription& d = *description_;
    // Newton's law for the damped spring: the pull toward the target less the drag, divided by the
    // mass.
    return (d.stiffness * (target_ - value_) - d.damping * velocity()) / d.mass;
}

void Spring::springTo(const SpringDescription& spring, double target) {
    // Position and speed are read before the old simulation is replaced, because velocity() asks
    // that simulation. This lets a spring change target in mid-flight and keep its momentum.
    const double from = value_;
    const double speed = velocity();
    engine::Tolerance tolerance;
    tolerance.distance = rest_;
    tolerance.time = 0.001;
    // A swing of amplitude rest_ peaks at this speed, so the distance and velocity limits describe
    // the same size of remaining motion.
    tolerance.velocity = std::sqrt(spring.stiffness / spring.mass) * rest_;
    simulation_ =
        std::make_unique<engine::SpringSimulation>(spring, from, target, speed, tolerance);
    description_ = spring;
    target_ = target;
    if (!ticker_->isActive()) {
        start_ = elapsed_ = 0;
        ticker_->start();
    } else {
        // A running ticker goes on counting, so the new simulation is dated from the last tick:
        // retargeted at 0.200 s, it is sampled at 0.016 s when the next tick reports 0.216 s.
        start_ = elapsed_;
    }
}

void Spring::jumpTo(double value) {
    // With the simulation gone velocity() reads 0, so a later springTo() starts from a standstill.
    simulation_.reset();
    description_.reset();
    ticker_->stop();
    value_ = value;
    notifyListeners();
}

void Spring::tick(engine::Duration elapsed) {
    elapsed_ = std::chrono::duration<double>(elapsed).count();
    if (!simulation_) {
        ticker_->stop();
        return;
    }
    const double t = elapsed_ - start_;
    if (simulation_->isDone(t)) {
        // Lands on the exact target instead of a value merely within tolerance.
        value_ = target_;
        simulation_.reset();
        ticker_->stop();
    } else {
        value_ = simulation_->x(t);
    }
    // Listeners run last because they may call springTo(): by then a finished spring has stopped
    // its ticker, and the new motion starts it again from zero.
    notifyListeners();
}

// ---- press transform ----

RenderPressTransform::RenderPressTransform(double lift, double press, Offset pull, double growth,
                                           SurfaceRectOf surfaceRect)
    : lift_(lift),
      press_(press),
      pull_(pull),
      growth_(growth),
      surfaceRect_(std::move(surfaceRect)) {}

void RenderPressTransform::setLift(double v) {
    // An unchanged value causes no repaint and no follower calls.
    if (v != lift_) {
        lift_ = v;
        moved();
    }
}

void RenderPressTransform::setPress(double v) {
    if (v != press_) {
        press_ = v;
        moved();
    }
}

void RenderPressTransform::setPull(Offset v) {
    if (v != pull_) {
        pull_ = v;
        moved();
    }
}

void RenderPressTransform::addFollower(Follower f) {
    // Changing the list here would invalidate the iterators of the loop in moved(), so a follower
    // must neither register nor remove followers while it runs.
    if (walking_) {
        throw std::logic_error("Press followers changed while they were being called.");
    }
    followers_.push_back(std::move(f));
}

void RenderPressTransform::removeFollower(const Follower& f) {
    if (walking_) {
        throw std::logic_error("Press followers changed while they were being called.");
    }
    // A follower is found by comparing handles, so the one passed in must be the one that was
    // added. An unknown one is ignored.
    if (auto it = std::find(followers_.begin(), followers_.end(), f); it != followers_.end()) {
        followers_.erase(it);
    }
}

void RenderPressTransform::moved() {
    markNeedsPaint();
    walking_ = true;
    // Clears the flag on every way out; if a follower throws, the list would otherwise stay locked
    // for good.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{walking_};
    for (const Follower& f : followers_) {
        (*f)();
    }
}

Rect RenderPressTransform::surface() const {
    return surfaceRect_ ? surfaceRect_(*this) : Rect(Offset(), size());
}

engine::Matrix RenderPressTransform::transform() const {
    const Rect r = surface();
    // An empty or broken surface has no share to stretch by.
    if (!(r.width() > 0) || !(r.height() > 0) || !std::isfinite(r.width()) ||
        !std::isfinite(r.height())) {
        return {};
    }
    const double longest = std::max(r.width(), r.height());
    // The growth is a length shared over the longer side and capped at a quarter. A growth of 8 on
    // a 64 by 32 surface gives 0.125, so full lift makes it 72 by 36; on a side of 20 the 0.4 is
    // cut to 0.25.
    const double a = std::min(growth_ / longest, 0.25);
    const double s = 1 + lift_ * a;
    // Each axis also stretches by half the pull along it: a pull of 14 on a width of 64, without
    // lift, gives a factor of about 1.109, or 7 more in width.
    const double sx = (std::abs(pull_.x()) / r.width() * 0.5 + 1) * s;
    const double sy = (std::abs(pull_.y()) / r.height() * 0.5 + 1) * s;
    const Offset c = r.center();
    // The c·(1 - s) terms keep the centre fixed while scaling, then the pull moves it. In that
    // example the centre goes from 32 to 46 and the edges from 0 and 64 to 10.5 and 81.5.
    return engine::Matrix(sx, 0, 0, sy, c.x() * (1 - sx) + pull_.x(), c.y() * (1 - sy) + pull_.y());
}

void RenderPressTransform::paint(engine::PaintingContext& context, Offset offset) {
    if (!child_) {
        layer_.reset();
        return;
    }
    const bool sized = size().width() > 0 && size().height() > 0;
    // An unmoved child is painted directly, and the kept layer is dropped since no transform uses
    // it.
    if (!sized || atRest() || transform().isIdentity()) {
        layer_.reset();
        context.paintChild(*child_, offset);
        return;
    }
    layer_ = context.pushTransform(
        needsCompositing(), offset, transform(),
        [this](engine::PaintingContext& c, Offset o) { c.paintChild(*child_, o); }, layer_);
}

bool RenderPressTransform::hitTest(engine::HitTestResult& result, Offset position) {
    const Rect bounds(Offset(), size());
    // Inside the laid-out bounds the position is passed on without undoing the stretch.
    if (bounds.contains(position) || atRest()) {
        return RenderProxyBox::hitTest(result, position);
    }
    if (!child_ || !transform().mapRect(surface()).contains(position)) {
        return false;
    }
    // The visibly swollen or stretched area reaches the child at its nearest edge point.
    const Offset clamped(std::clamp(position.x(), 0.0, std::max(0.0, size().width() - 1e-10)),
                         std::clamp(position.y(), 0.0, std::max(0.0, size().height() - 1e-10)));
    if (hitTestChildren(result, clamped)) {
        // Added after the child's own hits, so the path runs from the inside outward.
        result.add(shared_from_this());
        return true;
    }
    return false;
}

engine::RenderObjectPtr PressTransform::createRenderObject(engine::BuildContext&) const {
    return std::make_shared<RenderPressTransform>(lift, press, pull, growth, surfaceRect);
}

void PressTransform::updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const {
    auto& r = static_cast<RenderPressTransform&>(ro);
    r.setLift(lift);
    r.setPress(press);
    r.setPull(pull);
    r.setGrowth(growth);
    r.setSurfaceRect(surfaceRect);
}

// ---- hit slop ----

bool RenderHitSlop::hitTest(engine::HitTestResult& result, Offset position) {
    const engine::Size s = size();
    // An empty box takes no hits at all, otherwise the margin alone would make it touchable.
    if (!(s.width() > 0) || !(s.height() > 0)) {
        return false;
    }
    const Rect bounds(Offset(), s);
    if (bounds.contains(position)) {
        return RenderProxyBox::hitTest(result, position);
    }
    if (!bounds.adjusted(-kSlop, -kSlop, kSlop, kSlop).contains(position)) {
        return false;
    }
    // A hit in the margin is moved to the box's horizontal middle line, at least half the shorter
    // side from either end, which avoids rounded corners. For a 100 by 40 box, (-5, 10) becomes
    // (20, 20).
    const double half = std::min(s.width(), s.height()) / 2;
    const Offset spine(std::clamp(position.x(), half, s.width() - half), s.height() / 2);
    if (hitTestChildren(result, spine)) {
        result.add(shared_from_this());
        return true;
    }
    return false;
}

engine::RenderObjectPtr HitSlop::createRenderObject(engine::BuildContext&) const {
    return std::make_shared<RenderHitSlop>();
}

// ---- elastic press ----

std::shared_ptr<engine::StateBase> ElasticPress::createState() const {
    return std::make_shared<ElasticPressState>();
}

ElasticPressState* ElasticPress::maybeOf(engine::BuildContext& context) {
    return context.findAncestorStateOfType<ElasticPressState>();
}

std::function<void()> ElasticPress::followPresses(engine::RenderObject& object,
                                                  std::function<void()> onMove) {
    // Shared ownership gives the callback an identity, which removal needs because two
    // std::function objects cannot be compared.
    auto follower = std::make_shared<const std::function<void()>>(std::move(onMove));
    std::vector<std::weak_ptr<engine::RenderObject>> registered;
    // Only the ancestors present now are registered, so an object that moves to another parent has
    // to register again.
    for (engine::RenderObject* p = object.parent(); p; p = p->parent()) {
        if (auto* t = dynamic_cast<RenderPressTransform*>(p)) {
            t->addFollower(follower);
            registered.push_back(t->self());
        }
    }
    // The caller must run this to stop the calls, and not from within onMove, where removal
    // throws. Ancestors that are already gone are skipped through their weak references.
    return [follower, registered = std::move(registered)] {
        for (const auto& w : registered) {
            if (auto t = w.lock()) {
                static_cast<RenderPressTransform&>(*t).removeFollower(follower);
            }
        }
    };
}

Rect ElasticPress::paintBoundsOf(const engine::RenderBox& box) {
    const Rect bounds(Offset(), box.size());
    engine::Matrix m;
    const engine::RenderObject* p = &box;
    for (const engine::RenderObject* a = box.parent(); a; a = a->parent()) {
        // Collects each press transform on the way up; p ends at the outermost one. A transform
        // without a size is passed over, since its surface can depend on that size.
        const auto* t = dynamic_cast<const RenderPressTransform*>(a);
        if (t && t->hasSize()) {
            m = m * p->getTransformTo(a) * t->transform();
            p = a;
        }
    }
    if (p == &box) {
        return bounds;
    }
    bool invertible = true;
    const engine::Matrix back = box.getTransformTo(p).inverted(&invertible);
    // Factors apply from left to right: out through the moved ancestors, then back into the box's
    // own coordinates. If there is no way back, the unmoved bounds are returned.
    return invertible ? (m * back).mapRect(bounds) : bounds;
}

void ElasticPressState::initState() {
    lift_ = std::make_shared<Spring>(*this, 0.0);
    hover_ = std::make_shared<Spring>(*this, 0.0);
    pullX_ = std::make_shared<Spring>(*this, 0.0);
    pullY_ = std::make_shared<Spring>(*this, 0.0);
    motion_ = engine::Listenable::merge({lift_, hover_, pullX_, pullY_});
    // Watches the rise of the lift, so that a release that came early can be carried out once the
    // swell is nearly complete.
    settleListener_ = lift_->addListener([this] { settle(); });
}

void ElasticPressState::didUpdateView(const ElasticPress& old) {
    // The hover count survives being disabled, so enabling the control under a resting pointer
    // brings the hover lift back.
    if (old.options.enabled != view().options.enabled) {
        aimHover();
    }
}

void ElasticPressState::dispose() {
    // The listener has to go while the spring still exists.
    lift_->removeListener(settleListener_);
    motion_.reset();
    lift_.reset();
    hover_.reset();
    pullX_.reset();
    pullY_.reset();
}

engine::RenderBox* ElasticPressState::box() const {
    return mounted() ? dynamic_cast<engine::RenderBox*>(context().findRenderObject()) : nullptr;
}

void ElasticPressState::swellAt(Offset local) {
    origin_ = local;
    // A new press cancels a waiting release, which would otherwise let the lift fall under the
    // finger.
    releasing_ = false;
    lift_->springTo(pressSpring(), 1);
}

void ElasticPressState::pullToward(Offset local) {
    engine::RenderBox* b = box();
    if (!b || !b->hasSize()) {
        return;
    }
    const ElasticPressOptions& o = view().options;
    const Rect r = o.surfaceRectOf ? o.surfaceRectOf(*b) : Rect(Offset(), b->size());
    // By default the pull is limited to 0.21875 of the shorter side, which is 14 for a 64 by 64
    // surface.
    const double limit = o.pullLimit ? *o.pullLimit : 0.21875 * std::min(r.width(), r.height());
    // With edgePull the distance counts from the nearest point of the surface, so nothing
    // stretches until the finger leaves it; otherwise it counts from where the press began.
    const Offset anchor =
        o.edgePull ? Offset(std::clamp(local.x(), r.left(), std::max(r.left(), r.right())),
                            std::clamp(local.y(), r.top(), std::max(r.top(), r.bottom())))
                   : origin_;
    const Offset d = local - anchor;
    const double x = rubberBand(d.x(), limit), y = rubberBand(d.y(), limit);
    if (x != pullX_->destination()) {
        pullX_->springTo(trackSpring(), x);
    }
    if (y != pullY_->destination()) {
        pullY_->springTo(trackSpring(), y);
    }
}

void ElasticPressState::press(Offset globalPosition) {
    engine::RenderBox* b = box();
    if (!b || !view().options.enabled) {
        return;
    }
    swellAt(b->globalToLocal(globalPosition));
}

void ElasticPressState::drag(Offset globalPosition) {
    if (engine::RenderBox* b = box()) {
        pullToward(b->globalToLocal(globalPosition));
    }
}

void ElasticPressState::release() {
    if (!mounted()) {
        return;
    }
    tracked_.reset();
    // The stretch goes back at once, while the lift may first finish rising, so a quick tap still
    // shows a swell.
    pullX_->springTo(pressSpring(), 0);
    pullY_->springTo(pressSpring(), 0);
    releasing_ = true;
    // Called directly as well, because a lift that has come to rest sends no more ticks to trigger
    // it.
    settle();
}

void ElasticPressState::settle() {
    if (releasing_ && lift_->value() >= 0.975) {
        // Cleared before the descent starts; the first ticks on the way down can still be above
        // 0.975 and would restart the spring.
        releasing_ = false;
        lift_->springTo(pressSpring(), 0);
    }
}

void ElasticPressState::hover(bool entered) {
    if (!mounted()) {
        return;
    }
    // A count, not a flag, because several hover regions can share one press state; the lift stays
    // until the last is left.
    hoverCount_ = std::max(0, hoverCount_ + (entered ? 1 : -1));
    aimHover();
}

void ElasticPressState::aimHover() {
    const double target = view().options.enabled && hoverCount_ > 0 ? 0.4 : 0;
    if (target != hover_->destination()) {
        hover_->springTo(settleSpring(), target);
    }
}

engine::ViewPtr ElasticPressState::build(engine::BuildContext&) {
    auto self = weak(this);
    engine::PointerCallbacks callbacks;
    callbacks.onDown = [self](const engine::PointerEvent& e) {
        ElasticPressState* s = self.get();
        // One pointer is followed at a time: a second finger is ignored until the first is lifted
        // or cancelled.
        if (!s || !s->mounted() || !s->view().options.enabled || s->tracked_ ||
            !(e.buttons & engine::kPrimaryButton)) {
            return;
        }
        s->tracked_ = e.pointer;
        s->swellAt(e.localPosition);
    };
    callbacks.onMove = [self](const engine::PointerEvent& e) {
        ElasticPressState* s = self.get();
        // After a release tracked_ is empty and matches no pointer, so late moves are dropped.
        if (s && s->mounted() && s->tracked_ == e.pointer) {
            s->pullToward(e.localPosition);
        }
    };
    auto end = [self](const engine::PointerEvent& e) {
        ElasticPressState* s = self.get();
        if (s && s->mounted() && s->tracked_ == e.pointer) {
            s->release();
        }
    };
    callbacks.onUp = end;
    callbacks.onCancel = end;
    auto listened = engine::make<engine::Listener>(std::move(callbacks), view().child);
    // The listener subtree is handed over as a ready child, so a tick makes a new transform
    // without rebuilding it.
    return engine::make<engine::AnimatedBuilder>(
        motion_,
        [self](engine::BuildContext&, const engine::ViewPtr& child) -> engine::ViewPtr {
            ElasticPressState* s = self.get();
            const double l = s->lift_->value(), h = s->hover_->value();
            const ElasticPressOptions& o = s->view().options;
            // Hover fills a share of what the press leaves open: lift 0.5 and hover 0.4 give 0.5 +
            // 0.5·0.4 = 0.7, and at full lift hover adds nothing.
            return engine::make<PressTransform>(l + (1 - l) * h, l,
                                                Offset(s->pullX_->value(), s->pullY_->value()),
                                                child, o.swell, o.surfaceRectOf);
        },
        listened);
}

// ---- hover and button ----

namespace {

class ElasticHoverState final : public engine::State<ElasticHover> {
public:
    // A region removed under the pointer gives its count back here, without waiting for an exit
    // event.
    void dispose() override { leave(); }
    engine::ViewPtr build(engine::BuildContext&) override {
        auto self = weak(this);
        engine::MouseRegionCallbacks callbacks;
        callbacks.onEnter = [self](const engine::PointerEvent&) {
            ElasticHoverState* s = self.get();
            if (!s || !s->mounted() || s->entered_) {
                return;
            }
            if (ElasticPressState* press = ElasticPress::maybeOf(s->context())) {
                press->hover(true);
                // Remembers the state that was counted, so leaving is reported to the same one;
                // the weak reference allows for it being gone by then.
                s->entered_ = press->weak(press);
            }
        };
        callbacks.onExit = [self](const engine::PointerEvent&) {
            if (ElasticHoverState* s = self.get()) {
                s->leave();
            }
        };
        return engine::make<engine::MouseRegion>(std::move(callbacks), view().child,
                                                 engine::MouseCursor::defer, false);
    }

private:
    void leave() {
        if (ElasticPressState* press = entered_.get()) {
            press->hover(false);
        }
        entered_ = {};
    }
    engine::WeakRef<ElasticPressState> entered_;
};

}  // namespace

std::shared_ptr<engine::StateBase> ElasticHover::createState() const {
    return std::make_shared<ElasticHoverState>();
}

engine::ViewPtr ElasticButton::build(engine::BuildContext&) const {
    ButtonStyle plain;
    // The usual press look is turned off for all four button kinds set below, leaving the elastic
    // motion as the response to a press.
    plain.pressLook = PressLook::none;
    ButtonThemeData data;
    data.icon = plain;
    data.text = plain;
    data.filled = plain;
    data.outlined = plain;
    return engine::make<ElasticPress>(ButtonTheme::merge(child, std::move(data)));
}

}  // namespace orlith
