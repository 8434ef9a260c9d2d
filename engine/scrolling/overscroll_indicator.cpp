/*
 * Turns the overscroll notifications of the scrollable beneath into one number from 0 to 1 and
 * shows it as a glow or as a stretch. Each of the two states owns a PullState and feeds it through
 * a NotificationListener; handle() moves the amount and records which end was pulled. The glow's
 * painter reads both values while painting, whereas the stretch is rebuilt by an AnimatedBuilder
 * on the amount. Listeners, builder and painter hold the PullState by raw pointer, so the state
 * has to outlive the views it builds.
 */
#include "engine/scrolling/overscroll_indicator.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/animation.h"
#include "engine/views/basic.h"

namespace engine {

namespace {

constexpr auto kSettle = std::chrono::milliseconds(600);
// A pull of this fraction of the viewport shows the indicator in full.
constexpr double kFullPull = 0.5;
constexpr double kMaxStretch = 0.25;

// Follows the pull of the scrollable beneath: drags add to it, a fling that hits an end
// shows it by its speed, and the end of the scroll lets it settle to 0.
class PullState {
public:
    explicit PullState(TickerProvider& vsync)
        : amount(std::make_shared<AnimationController>(vsync)) {}
    // Shared because the painter and the AnimatedBuilder are handed it too.
    std::shared_ptr<AnimationController> amount;
    // Which end the amount belongs to: true for the far end (positive overscroll), false for the
    // start.
    bool trailing = false;

    // Returns false: the notification goes on up.
    bool handle(const ScrollNotification& n) {
        // A depth above 0 comes from a scrollable nested further down, whose pull must not show at
        // this edge.
        if (n.depth != 0)
            return false;
        if (auto* o = dynamic_cast<const OverscrollNotification*>(&n)) {
            if (o->overscroll == 0)
                return false;
            const bool atTrailing = o->overscroll > 0;
            // The amount built up at one end must not carry over to the other, so a change of end
            // starts again from 0.
            if (atTrailing != trailing && amount->value() > 0)
                amount->setValue(0);
            trailing = atTrailing;
            // At least 1, so a viewport without extent does not divide by zero.
            const double extent = std::max(1.0, n.metrics.viewportDimension);
            // Drags accumulate: in a viewport of 500, an overscroll of 50 adds 50 / 500 / 0.5 =
            // 0.2, so 250 in total shows the indicator in full.
            if (o->dragDetails) {
                amount->setValue(std::clamp(
                    amount->value() + std::abs(o->overscroll) / extent / kFullPull, 0.0, 1.0));
            } else {
                // A fling that hit the end: shown by its speed, then let go.
                amount->setValue(std::clamp(0.3 + std::abs(o->velocity) / 8000, 0.0, 1.0));
                // Settles from the value just set: a velocity of 4000 gives 0.3 + 0.5 = 0.8, and
                // 5600 or more gives 1.
                amount->animateTo(0, kSettle, curves::easeOut);
            }
        } else if (dynamic_cast<const ScrollEndNotification*>(&n) ||
                   dynamic_cast<const ScrollUpdateNotification*>(&n)) {
            // The scroll ended, or moved back inside its ends while the finger is down.
            if (amount->value() > 0 && !amount->isTicking())
                amount->animateTo(0, kSettle, curves::easeOut);
        }
        return false;
    }
};

class GlowPainter final : public CustomPainter {
public:
    GlowPainter(ScrollAxis axis, Color color, const PullState* pull)
        : axis_(axis), color_(color), pull_(pull) {
        // The build does not read the amount, so the painter hands it over as its repaint signal.
        repaint = pull->amount;
    }
    void paint(Canvas& canvas, Size size) const override {
        const double a = pull_->amount->value();
        if (a <= 0)
            return;
        const bool vertical = axis_ == ScrollAxis::vertical;
        const double cross = vertical ? size.width() : size.height();
        const double main = vertical ? size.height() : size.width();
        // A viewport 400 wide and 800 high at half pull gives min(800, 80) * 0.5 = 40.
        const double depth = std::min(main, cross * 0.2) * a;
        // The oval is centred on the edge and twice as deep as the glow. With depth 40 in a height
        // of 800 it spans 760 to 840 at the far end or -40 to 40 at the start, and the clip below
        // cuts off the outer half.
        const double at = pull_->trailing ? main - depth : -depth;
        // Wider than the viewport, so the glow's ends are soft.
        const Rect oval = vertical ? Rect(-cross * 0.25, at, cross * 1.5, 2 * depth)
                                   : Rect(at, -cross * 0.25, 2 * depth, cross * 1.5);
        Paint p;
        // The colour's own alpha is scaled by 0.15 for the faintest pull and by 0.5 for a full
        // one.
        p.color = withOpacity(color_, color_.alphaF() * (0.15 + 0.35 * a));
        canvas.save();
        canvas.clipRect(Rect(0, 0, size.width(), size.height()));
        canvas.drawOval(oval, p);
        canvas.restore();
    }

private:
    ScrollAxis axis_;
    Color color_;
    // Borrowed from the state, which owns it.
    const PullState* pull_;
};

class GlowingOverscrollIndicatorState final
    : public TickerProviderState<GlowingOverscrollIndicator> {
public:
    void initState() override { pull_ = std::make_unique<PullState>(*this); }
    ViewPtr build(BuildContext&) override {
        auto painter = std::make_shared<GlowPainter>(view().axis, view().color, pull_.get());
        return make<NotificationListener<ScrollNotification>>(
            [p = pull_.get()](const ScrollNotification& n) { return p->handle(n); },
            make<CustomPaint>(nullptr, view().child, Size(), painter));
    }

private:
    std::unique_ptr<PullState> pull_;
};

class StretchingOverscrollIndicatorState final
    : public TickerProviderState<StretchingOverscrollIndicator> {
public:
    void initState() override { pull_ = std::make_unique<PullState>(*this); }
    ViewPtr build(BuildContext&) override {
        const ScrollAxis axis = view().axis;
        PullState* p = pull_.get();
        ViewPtr child = view().child;
        return make<NotificationListener<ScrollNotification>>(
            [p](const ScrollNotification& n) { return p->handle(n); },
            make<AnimatedBuilder>(
                p->amount,
                [p, axis](BuildContext&, const ViewPtr& child) -> ViewPtr {
                    // A pull of 0.4 gives a scale of 1.1.
                    const double s = 1 + kMaxStretch * p->amount->value();
                    if (s == 1)
                        return child;
                    const bool vertical = axis == ScrollAxis::vertical;
                    // The scale is anchored at the pulled edge, so that edge stays put and the
                    // content grows towards the opposite one, where ClipRect cuts off what leaves
                    // the bounds.
                    const Alignment from =
                        vertical
                            ? (p->trailing ? Alignment::bottomCenter() : Alignment::topCenter())
                            : (p->trailing ? Alignment::centerRight() : Alignment::centerLeft());
                    return make<ClipRect>(make<Transform>(
                        vertical ? Matrix::fromScale(1, s) : Matrix::fromScale(s, 1), child, from));
                },
                child));
    }

private:
    std::unique_ptr<PullState> pull_;
};

}  // namespace

std::shared_ptr<StateBase> GlowingOverscrollIndicator::createState() const {
    return std::make_shared<GlowingOverscrollIndicatorState>();
}

std::shared_ptr<StateBase> StretchingOverscrollIndicator::createState() const {
    return std::make_shared<StretchingOverscrollIndicatorState>();
}

}  // namespace engine
