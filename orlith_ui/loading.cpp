/*
 * Two waiting indicators are built here, each by a state that owns its animations and hands them
 * to a new painter on each build. The painters keep the animations by pointer and read them while
 * painting, so a moving frame needs a repaint but no rebuild: a tick changes the value, listeners
 * fire, and the painter's `repaint` listenable asks for the paint. The activity indicator takes
 * its phase from the scheduler's clock, while the loading bar runs two controllers, one for its
 * height and one for its sweep. The reduced flag is read at build time and switches the way each
 * painter draws.
 */
#include "orlith_ui/loading.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/views/basic.h"
#include "engine/views/icon_theme.h"
#include "orlith_ui/detail/latched_curve.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/null_status.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;
constexpr double kPi = std::numbers::pi;

// Rounds down rather than towards zero, so a negative difference wraps round the loop: -0.25 gives
// 0.75, where std::fmod would give -0.25.
double positiveFraction(double x) {
    return x - std::floor(x);
}

// One shared instance, made on first use and kept for the process, so the returned reference stays
// valid. Both the relay's rise and the bar's growth use it.
const engine::CurvePtr& easeOutCubic() {
    static const engine::CurvePtr c = std::make_shared<engine::Cubic>(0.215, 0.61, 0.355, 1.0);
    return c;
}

void fillSuperellipse(engine::Canvas& canvas, const engine::Rect& r, double radius,
                      const engine::Paint& paint) {
    canvas.drawRSuperellipse(
        engine::RSuperellipse::fromRectAndRadius(r, engine::Radius::circular(radius)), paint);
}

// Replaces the alpha rather than scaling it, so callers multiply by the colour's own alpha first:
// a colour at 0.5 with a 0.2 ring is passed as 0.1. The clamp keeps rounding or an overshooting
// animation within 0 to 1.
engine::Color withAlpha(engine::Color c, double alpha) {
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// The progress of an indicator's loop: the scheduler's frame time modulo the loop, so that
// indicators made at different moments (and, in tests, on virtual time) turn in step. A ticker
// of the owning state advances it each frame, muted where tickers are.
class LoopPhase final : public engine::Animation<double> {
public:
    LoopPhase(engine::TickerProvider& vsync, engine::Scheduler* scheduler, engine::Duration loop)
        : scheduler_(scheduler), loop_(loop) {
        // Set before the first tick, so that a paint made before then already shows the shared
        // phase instead of 0.
        value_ = phaseAt(clock());
        ticker_ = vsync.createTicker([this](engine::Duration elapsed) {
            // `elapsed` counts from this ticker's own start, so it is only the fallback without a
            // scheduler; indicators then no longer share a phase.
            value_ = phaseAt(scheduler_ ? scheduler_->currentFrameTimeStamp() : elapsed);
            notifyListeners();
        });
        ticker_->start();
    }
    double value() const override { return value_; }
    // The loop has no end, so the status stays at forward and listeners waiting for completion get
    // nothing from it.
    engine::AnimationStatus status() const override { return engine::AnimationStatus::forward; }
    engine::Duration loop() const { return loop_; }

private:
    engine::Duration clock() const {
        if (!scheduler_) {
            return engine::Duration(0);
        }
        // While the scheduler is idle there is no current frame to take the time from, so now() is
        // read. During a frame the frame's stamp is used, which gives indicators built in the same
        // frame the same phase.
        return scheduler_->phase() == engine::SchedulerPhase::idle
                   ? scheduler_->now()
                   : scheduler_->currentFrameTimeStamp();
    }
    // Integer arithmetic keeps long uptimes exact, and the second modulo lifts a negative time
    // into range. With a loop of 3200 ms, 4000 ms leaves 800 and gives 0.25, and -800 ms gives
    // 0.75. The result is at least 0 and below 1; the loop must not be zero, as it is the divisor.
    double phaseAt(engine::Duration t) const {
        const auto l = loop_.count();
        return double(((t.count() % l) + l) % l) / double(l);
    }

    engine::Scheduler* scheduler_;
    engine::Duration loop_;
    double value_ = 0;
    // The ticker's callback captures a bare `this`, so the ticker has to be owned here and die
    // with the object. As the last member it is destroyed first, while the fields its callback
    // reads still exist.
    std::unique_ptr<engine::Ticker> ticker_;
};
using LoopPhasePtr = std::shared_ptr<LoopPhase>;

// The relay's grow-in: eased over the first 240 ms of the loop after it was made, then 1 for
// good. It notifies with the progress controller.
class RiseAnimation final : public engine::Animation<double> {
public:
    // `loopMs_` and `start_` are read from `progress_`, which must therefore stay declared before
    // them. Duration counts are microseconds, hence the division by 1000.
    explicit RiseAnimation(LoopPhasePtr progress)
        : progress_(std::move(progress)),
          loopMs_(double(progress_->loop().count()) / 1000),
          start_(progress_->value()) {}
    // Listeners are registered on `progress_` itself, so the id belongs to it and removeListener
    // has to pass it back there.
    engine::ListenerId addListener(std::function<void()> fn) override {
        return progress_->addListener(std::move(fn));
    }
    void removeListener(engine::ListenerId id) override { progress_->removeListener(id); }
    engine::AnimationStatus status() const override { return progress_->status(); }
    double value() const override {
        if (done_) {
            return 1;
        }
        // The time since the start is recovered from the phase alone, across the loop's wrap:
        // started at 0.9 and now at 0.05, the fraction is 0.15, which is 180 ms of a 1200 ms loop
        // and eases at 0.75. This works only for loops longer than 240 ms.
        const double elapsed = positiveFraction(progress_->value() - start_) * loopMs_;
        if (elapsed >= 240) {
            // Without this latch the phase would pass `start_` again one loop later and the relay
            // would grow in a second time. value() is const, which is why `done_` is mutable.
            done_ = true;
            return 1;
        }
        return easeOutCubic()->transform(elapsed / 240);
    }

private:
    LoopPhasePtr progress_;
    double loopMs_;
    double start_;
    mutable bool done_ = false;
};

class ArcPainter final : public engine::CustomPainter {
public:
    ArcPainter(LoopPhasePtr progress, engine::Color color, bool reduced)
        : progress_(std::move(progress)), color_(color), reduced_(reduced) {
        // Ticks reach the painter through this listenable; shouldRepaint covers only a change of
        // configuration between two painters.
        repaint = progress_;
    }

    void paint(engine::Canvas& canvas, engine::Size size) const override {
        const double s = std::min(size.width(), size.height());
        const double w = std::clamp(s / 9, 1.5, 4.0);
        // The ring's outer diameter is 5/6 of the side, and half the stroke lies outside the
        // radius. For a side of 24 the stroke is 2.67 and the radius 8.67, so ring and stroke
        // together span 20. At sides of 1.8 or less the minimum stroke leaves no radius and
        // nothing is drawn.
        const double r = (s * 5 / 6 - w) / 2;
        if (r <= 0) {
            return;
        }
        const double t = progress_->value();
        const double a = color_.alphaF();
        const engine::Offset c(size.width() / 2, size.height() / 2);
        engine::Paint paint = engine::Paint::stroke(withAlpha(color_, a * 0.2), w);
        canvas.drawCircle(c, r, paint);
        if (reduced_) {
            // The cosine runs two pulses per loop, with the factor going from 0.3 to 0.8: t = 0
            // gives 0.3 and t = 0.25 gives 0.8. The full circle is drawn over the faint one, so
            // nothing moves.
            paint.color = withAlpha(color_, a * ((0.5 - 0.5 * std::cos(4 * kPi * t)) * 0.5 + 0.3));
            canvas.drawCircle(c, r, paint);
            return;
        }
        // `q` swells from 0 to 1 and back twice per loop and drives both the arc's length, 0.1 to
        // 0.62 of a turn, and a small extra lead of its start. At t = 0.25 the arc is 0.62 long
        // and starts at 0.75 + 0.14 = 0.89 of a turn.
        const double q = 0.5 - 0.5 * std::cos(4 * kPi * t);
        const double sweep = 0.1 + (0.62 - 0.1) * q;
        // The multiplier of t must stay a whole number: at the end of the loop the start has made
        // 3 full turns and `q` is back at 0, so the wrap to t = 0 shows no jump.
        const double start = (3 * t + 0.14 * q) * 2 * kPi;
        // Clockwise on screen from the start angle, as the angles grow with y downwards.
        const engine::Rect box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        engine::Path arc;
        arc.arcMoveTo(box, -start * 180 / kPi);
        arc.arcTo(box, -start * 180 / kPi, -sweep * 360);
        paint.color = color_;
        paint.strokeCap = engine::StrokeCap::round;
        canvas.drawPath(arc, paint);
    }

    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto& o = static_cast<const ArcPainter&>(old);
        return o.progress_ != progress_ || o.color_ != color_ || o.reduced_ != reduced_;
    }

private:
    LoopPhasePtr progress_;
    engine::Color color_;
    bool reduced_;
};

// Circle, scalloped circle and squircle of unit size about the origin, sampled at 96 angles.
const std::array<engine::Path, 3>& relayShapes() {
    static const std::array<engine::Path, 3> shapes = [] {
        auto outline = [](const std::function<double(double)>& rho) {
            engine::Path p;
            for (int i = 0; i < 96; ++i) {
                const double a = double(i) / 96 * 2 * kPi;
                const engine::Offset pt(std::cos(a) * rho(a), std::sin(a) * rho(a));
                if (i == 0) {
                    p.moveTo(pt);
                } else {
                    p.lineTo(pt);
                }
            }
            p.closeSubpath();
            return p;
        };
        return std::array<engine::Path, 3>{
            outline([](double) { return 1.0; }),
            outline([](double a) { return 1 + 0.055 * std::cos(12 * a); }),
            outline([](double a) {
                // The polar form of a superellipse with exponent 4.5. The radius is 0.92 along the
                // axes and about 1.115 on the diagonals, which makes up for the flatter sides next
                // to the circle's 1.
                return 0.92 / std::pow(std::pow(std::abs(std::cos(a)), 4.5) +
                                           std::pow(std::abs(std::sin(a)), 4.5),
                                       1 / 4.5);
            }),
        };
    }();
    return shapes;
}

class RelayPainter final : public engine::CustomPainter {
public:
    RelayPainter(LoopPhasePtr progress, engine::DoubleAnimationPtr rise,
                 engine::DoubleAnimationPtr presence, engine::ListenablePtr repaintOn,
                 engine::Color color, bool reduced)
        : progress_(std::move(progress)),
          rise_(std::move(rise)),
          presence_(std::move(presence)),
          color_(color),
          reduced_(reduced) {
        // A merged listenable rather than `progress_` alone, since the presence can change on its
        // own clock and has to trigger a paint as well.
        repaint = std::move(repaintOn);
    }

    void paint(engine::Canvas& canvas, engine::Size size) const override {
        // The smaller value wins, so a relay that leaves while still growing in shrinks from the
        // size it has rather than jumping. Without a presence above it only the rise counts.
        const double v = std::min(rise_->value(), presence_ ? presence_->value() : 1.0);
        const double s = std::min(size.width(), size.height());
        if (s <= 0 || v <= 0) {
            return;
        }
        // Opacity runs three times as fast as size and is full from a third of the growth on: v =
        // 0.2 gives 0.6.
        const double b = std::min(3 * v, 1.0);
        const double c = progress_->value();
        const double alpha = color_.alphaF();
        static const engine::CurvePtr jumpCurve = std::make_shared<engine::Cubic>(0.3, 0, 0.3, 1);
        canvas.save();
        canvas.translate(size.width() / 2, size.height() / 2);
        // From here on coordinates are in a 160-unit square centred on the origin, shrunk about
        // its centre by `v`. The early return above keeps this scale from being zero.
        canvas.scale(s / 160 * v, s / 160 * v);
        for (int i = 0; i < 3; ++i) {
            // Each shape lags the one to its left by a sixth of the loop, 200 ms of 1200. With c =
            // 0.1 the third shape is at 0.1 - 0.333, which wraps to 0.767, so it is at rest.
            const double m = positiveFraction(c - i / 6.0);
            const double x = (i - 1) * 52.0;
            // The base plate is drawn before the inner translate, so it stays put while its shape
            // hops.
            fillSuperellipse(canvas, engine::Rect(x - 22, 38, 44, 6), 3,
                             engine::Paint::fill(withAlpha(color_, alpha * 0.4 * b)));
            const double g = reduced_ ? 0.4 + 0.6 * (0.5 - 0.5 * std::cos(2 * kPi * m)) : 1.0;
            double j = 0;
            if (!reduced_) {
                // The hop rises in the first quarter of the shape's phase, falls in the second and
                // rests for the remaining half. Both branches meet at 1 when m = 0.25, so the top
                // has no jump. A `j` of 1 lifts the centre from y = 6 to y = -24.
                if (m < 0.25) {
                    j = jumpCurve->transform(m / 0.25);
                } else if (m < 0.5) {
                    j = 1 - jumpCurve->transform(m / 0.25 - 1);
                }
            }
            canvas.save();
            canvas.translate(x, 6 - 30 * j);
            canvas.scale(20, 20);
            canvas.drawPath(relayShapes()[size_t(i)],
                            engine::Paint::fill(withAlpha(color_, alpha * b * g)));
            canvas.restore();
        }
        canvas.restore();
    }

    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto& o = static_cast<const RelayPainter&>(old);
        return o.progress_ != progress_ || o.rise_ != rise_ || o.presence_ != presence_ ||
               o.color_ != color_ || o.reduced_ != reduced_;
    }

private:
    LoopPhasePtr progress_;
    engine::DoubleAnimationPtr rise_, presence_;
    engine::Color color_;
    bool reduced_;
};

class ActivityIndicatorState final : public engine::TickerProviderState<ActivityIndicator> {
public:
    void dispose() override {
        // Released from the dependants back to the source: `repaintOn_` merges the other two, and
        // a RiseAnimation shares `progress_`.
        repaintOn_.reset();
        rise_.reset();
        progress_.reset();
    }

    ViewPtr build(engine::BuildContext& context) override {
        // Made on the first build rather than earlier because the scheduler comes from the
        // context; later builds keep it, so the phase carries on.
        if (!progress_) {
            // The loop length stays what it was made with, also when `relay` changes.
            progress_ = std::make_shared<LoopPhase>(
                *this, context.scheduler(),
                view().relay ? ActivityIndicator::kRelayLoop : ActivityIndicator::kArcLoop);
        }
        const engine::Color color =
            toEngineColor(BuildContextExtension::colorScheme(context).primary);
        const bool reduced = BuildContextExtension::disableAnimations(context);
        double side;
        engine::CustomPainterPtr painter;
        if (view().relay) {
            side = 0.8 * EmptyIllustration::dimensionOf(context);
            // Chosen once, at the first relay build. A later change of the reduced-motion setting
            // leaves it as it is, so a finished rise does not start over.
            if (!rise_) {
                rise_ = reduced ? engine::DoubleAnimationPtr(
                                      std::make_shared<engine::ConstantAnimation<double>>(1.0))
                                : std::make_shared<RiseAnimation>(progress_);
            }
            auto presence = ActivityPresence::maybeOf(context);
            // The merge is redone only when the presence is another object. The test for a null
            // `repaintOn_` is needed as well: without a presence, both pointers are null on the
            // first build and would compare equal.
            if (!repaintOn_ || presence != presenceHeard_) {
                presenceHeard_ = presence;
                std::vector<engine::ListenablePtr> parts{progress_, rise_};
                if (presence) {
                    parts.push_back(presence);
                }
                repaintOn_ = engine::Listenable::merge(std::move(parts));
            }
            painter = std::make_shared<RelayPainter>(progress_, rise_, presence, repaintOn_, color,
                                                     reduced);
        } else {
            side = view().size.value_or(engine::IconTheme::of(context).size.value_or(24));
            painter = std::make_shared<ArcPainter>(progress_, color, reduced);
        }
        return make<engine::RepaintBoundary>(make<engine::SizedBox>(
            side, side, make<engine::CustomPaint>(painter, nullptr, engine::Size(side, side))));
    }

private:
    LoopPhasePtr progress_;
    engine::DoubleAnimationPtr rise_;
    engine::DoubleAnimationPtr presenceHeard_;
    engine::ListenablePtr repaintOn_;
};

// Paints from the top edge down to the current height: a faint track over the full width, then
// either a pulse or two running segments. A height of 0 paints nothing.
class LoadingBarPainter final : public engine::CustomPainter {
public:
    LoadingBarPainter(engine::DoubleAnimationPtr height, engine::AnimationControllerPtr loop,
                      engine::ListenablePtr repaintOn, engine::Color color, bool reduced)
        : height_(std::move(height)), loop_(std::move(loop)), color_(color), reduced_(reduced) {
        repaint = std::move(repaintOn);
    }

    void paint(engine::Canvas& canvas, engine::Size size) const override {
        const double W = size.width(), H = size.height();
        const double h = height_->value();
        if (h <= 0 || W <= 0) {
            return;
        }
        // Opacity is full once a quarter of the height is reached, so the growing bar reads as
        // solid early: h = 0.1 gives 0.4.
        const double a = std::min(4 * h, 1.0);
        const double alpha = color_.alphaF();
        const double barHeight = H * h;
        canvas.drawRect(engine::Rect(0, 0, W, barHeight),
                        engine::Paint::fill(withAlpha(color_, 0.2 * alpha * a)));
        const double t = loop_->value();
        if (reduced_) {
            canvas.drawRect(
                engine::Rect(0, 0, W, barHeight),
                engine::Paint::fill(withAlpha(
                    color_, alpha * a * ((0.5 - 0.5 * std::cos(2 * kPi * t)) * 0.5 + 0.3))));
            return;
        }
        static const engine::CurvePtr p1 = std::make_shared<engine::Cubic>(0.65, 0.8, 0.35, 0.95);
        static const engine::CurvePtr p2 = std::make_shared<engine::Cubic>(0.15, 0.55, 0.5, 1.0);
        const engine::Paint paint = engine::Paint::fill(withAlpha(color_, alpha * a));
        // Takes its ends as fractions of the width and cuts them at the bar's edges, which is how
        // a segment slides in and out. Ends that clamp to the same edge draw nothing.
        auto segment = [&](double start, double end) {
            start = std::clamp(start, 0.0, 1.0) * W;
            end = std::clamp(end, 0.0, 1.0) * W;
            if (end <= start) {
                return;
            }
            fillSuperellipse(canvas, engine::Rect(start, 0, end - start, barHeight), barHeight / 2,
                             paint);
        };
        // The first segment runs during the first 60% of the loop. Halfway along its curve it
        // covers 0.325 to 0.95, so 65 to 190 on a bar 200 wide; at the curve's end both ends are
        // at or past 1 and it is gone.
        const double first = p1->transform(std::clamp(t / 0.6, 0.0, 1.0));
        segment(-0.35 + 1.35 * first, 1.9 * first);
        // The second starts at t = 0.45, while the first may still be on its way out. It ends at
        // 1.07 to 1.08, wholly past the edge, so the loop restarts from an empty track without a
        // jump.
        const double second = p2->transform(std::clamp((t - 0.45) / 0.55, 0.0, 1.0));
        segment(-2 + 3.07 * second, 1.08 * second);
    }

    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto& o = static_cast<const LoadingBarPainter&>(old);
        return o.height_ != height_ || o.loop_ != loop_ || o.color_ != color_ ||
               o.reduced_ != reduced_;
    }

private:
    engine::DoubleAnimationPtr height_;
    engine::AnimationControllerPtr loop_;
    engine::Color color_;
    bool reduced_;
};

class LoadingBarState final : public engine::TickerProviderState<LoadingBar> {
public:
    void initState() override {
        engine::AnimationController::Options presence;
        // A bar that is created active starts at full height, without growing in.
        presence.value = view().active ? 1.0 : 0.0;
        presence.duration = engine::fromMillis(240);
        presence.reverseDuration = engine::fromMillis(200);
        presence_ = std::make_shared<engine::AnimationController>(*this, presence);
        static const engine::CurvePtr easeInOut =
            std::make_shared<engine::Cubic>(0.42, 0.0, 0.58, 1.0);
        height_ =
            std::make_shared<detail::LatchedCurveAnimation>(presence_, easeOutCubic(), easeInOut);
        engine::AnimationController::Options loop;
        loop.duration = engine::fromMillis(1800);
        loop.behavior = engine::AnimationBehavior::preserve;
        loop_ = std::make_shared<engine::AnimationController>(*this, loop);
        repaintOn_ = engine::Listenable::merge({height_, loop_});
        // The loop runs on while the bar shrinks and is stopped only once it is fully dismissed.
        // The setState is needed because the end of the animation rebuilds nothing by itself, and
        // build has to swap the bar for the empty box. The weak handle covers a call after the
        // state is gone.
        statusId_ = presence_->addStatusListener([w = weak(this)](engine::AnimationStatus s) {
            if (w && s == engine::AnimationStatus::dismissed) {
                w->loop_->stop();
                w->setState();
            }
        });
        if (view().active) {
            loop_->repeat();
        }
    }

    void didUpdateView(const LoadingBar& old) override {
        // A rebuild with the same flag must leave the running loop and presence alone.
        if (view().active == old.active) {
            return;
        }
        if (view().active) {
            loop_->repeat();
            presence_->forward();
        } else {
            presence_->reverse();
        }
    }

    void dispose() override {
        // The listener goes first, while `presence_` still exists to remove it from; the derived
        // animations are then dropped before the controllers they were made from.
        presence_->removeStatusListener(statusId_);
        repaintOn_.reset();
        height_.reset();
        presence_.reset();
        loop_.reset();
    }

    ViewPtr build(engine::BuildContext& context) override {
        // Both tests are needed: an inactive bar that is still shrinking has to stay in the tree,
        // and a newly activated one must be there before its first frame of growth.
        if (!view().active && presence_->isDismissed()) {
            return make<engine::SizedBox>(0.0, 0.0);
        }
        const engine::Color color =
            toEngineColor(BuildContextExtension::colorScheme(context).primary);
        const bool reduced = BuildContextExtension::disableAnimations(context);
        return make<engine::IgnorePointer>(make<engine::RepaintBoundary>(
            make<engine::SizedBox>(engine::kInfinity, 3.0,
                                   make<engine::CustomPaint>(std::make_shared<LoadingBarPainter>(
                                       height_, loop_, repaintOn_, color, reduced)))));
    }

private:
    engine::AnimationControllerPtr presence_, loop_;
    engine::DoubleAnimationPtr height_;
    engine::ListenablePtr repaintOn_;
    engine::ListenerId statusId_ = 0;
};

}  // namespace

std::shared_ptr<engine::StateBase> ActivityIndicator::createState() const {
    return std::make_shared<ActivityIndicatorState>();
}

std::shared_ptr<engine::StateBase> LoadingBar::createState() const {
    return std::make_shared<LoadingBarState>();
}

}  // namespace orlith
