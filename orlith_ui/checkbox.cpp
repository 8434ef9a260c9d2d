/*
 * Runs and draws the tick box around one animation controller, whose value goes from 0 (unticked)
 * to 1 (ticked). A tap merely reports the opposite value through onChanged; the box moves once its
 * owner rebuilds the view with that value and didUpdateView starts the run. build() resolves the
 * theme into a CheckLook, so colour and enabled changes reach the painter through a new look,
 * while progress reaches it through the shared controller.
 */
#include "orlith_ui/checkbox.h"

#include <cmath>

#include "engine/animation/animation.h"
#include "engine/views/basic.h"
#include "orlith_ui/color_blend.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/press_region.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/theme.h"

namespace orlith {

namespace {

// Shape and colours already resolved from the theme, so the painter needs no context. The equality
// is what shouldRepaint relies on, so a new field takes part in it automatically.
struct CheckLook {
    RoundedSuperellipseBorder shape;
    Color fill, outline, check;
    bool operator==(const CheckLook&) const = default;
};

class CheckPainter final : public engine::CustomPainter {
public:
    CheckPainter(engine::DoubleAnimationPtr progress, CheckLook look)
        : progress_(std::move(progress)), look_(look) {
        // The animation doubles as the repaint source, so progress does not depend on build()
        // making a new painter for each frame.
        repaint = progress_;
    }
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        const double t = progress_->value();
        const double w = size.width();
        const engine::Rect box(engine::Offset(), size);
        if (t < 1) {
            engine::Paint p =
                engine::Paint::stroke(toEngineColor(scaleAlpha(look_.outline, 1 - t)), 2);
            // The path is inset by 1, half the stroke width, so the 2 wide outline stays inside
            // the box instead of spilling over its edge.
            canvas.drawPath(look_.shape.outerPath(box.adjusted(1, 1, -1, -1)), p);
        }
        // At rest unticked, the outline is the whole picture. Leaving here also avoids stroking a
        // zero-length tick with square caps.
        if (t <= 0) {
            return;
        }
        look_.shape.paintInterior(canvas, box, scaleAlpha(look_.fill, t));
        // Only the first t of the tick's length is drawn.
        const engine::Offset a(0.22 * w, 0.52 * w), b(0.42 * w, 0.72 * w), c(0.78 * w, 0.30 * w);
        const double first = std::hypot(b.x() - a.x(), b.y() - a.y());
        const double second = std::hypot(c.x() - b.x(), c.y() - b.y());
        // Both arms share one length budget, so the pen moves at an even pace. For an 18 wide box
        // the arms are about 5.1 and 10.0 long: at t = 0.5 about 7.5 is drawn, the whole short arm
        // and a quarter of the long one.
        double drawn = std::min(t, 1.0) * (first + second);
        engine::Path tick;
        tick.moveTo(a);
        if (drawn <= first) {
            tick.lineTo(a + (b - a) * (drawn / first));
        } else {
            tick.lineTo(b);
            tick.lineTo(b + (c - b) * ((drawn - first) / second));
        }
        engine::Paint p = engine::Paint::stroke(toEngineColor(look_.check), 2);
        p.strokeCap = engine::StrokeCap::square;
        canvas.drawPath(tick, p);
    }
    // Progress is compared by identity, not by value: rebuilds pass the same controller, so here a
    // changed look is what asks for a repaint.
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const CheckPainter*>(&old);
        return !o || o->progress_ != progress_ || !(o->look_ == look_);
    }

private:
    engine::DoubleAnimationPtr progress_;
    CheckLook look_;
};

class CheckboxState final : public engine::TickerProviderState<Checkbox> {
public:
    void initState() override {
        engine::AnimationController::Options o;
        // Starting at the end value means a box first built ticked appears ticked, without playing
        // the animation.
        o.value = view().value ? 1 : 0;
        controller_ = std::make_shared<engine::AnimationController>(*this, o);
    }
    // A change of onChanged alone leaves the controller untouched; its colours switch at the next
    // build without a fade.
    void didUpdateView(const Checkbox& old) override {
        // Each change runs from the progress on screen, eased out.
        if (old.value != view().value) {
            static const engine::CurvePtr ease =
                std::make_shared<engine::Cubic>(0.0, 0.0, 0.58, 1.0);
            controller_->animateTo(
                view().value ? 1 : 0,
                BuildContextExtension::motionDuration(
                    context(), std::chrono::duration_cast<engine::Duration>(Checkbox::kDuration)),
                ease);
        }
    }
    // Drops the state's own reference; a painter that is still alive keeps its share through
    // progress_.
    void dispose() override { controller_.reset(); }
    engine::ViewPtr build(engine::BuildContext& context) override {
        const ColorScheme& s = Theme::of(context)->scheme();
        const bool enabled = view().onChanged != nullptr;
        CheckLook look;
        look.shape = AppShape::all(2);
        // Shared by fill and outline when disabled. The painter multiplies this alpha by its
        // progress, so halfway through a run the disabled fill has alpha 0.19.
        const Color off = s.onSurface.withAlpha(0.38f);
        look.fill = enabled ? s.primary : off;
        look.outline = enabled ? s.onSurfaceVariant : off;
        look.check = enabled ? s.onPrimary : s.surface;
        engine::ViewPtr box = engine::make<engine::SizedBox>(
            18.0, 18.0,
            engine::make<engine::CustomPaint>(std::make_shared<CheckPainter>(controller_, look)));

        PressRegion::Options r;
        r.shape = AppShape::pill();
        r.excludeSemantics = true;
        // A halo under the pointer: without one the box gives no sign that it can be pressed.
        static const PressOverlay halo = PressOverlay::standard();
        r.overlay = halo;
        auto self = weak(this);
        std::function<void()> toggle;
        if (enabled) {
            // The view is read when the tap arrives, not when the closure is made, so the latest
            // value and callback are used. The weak handle covers a closure that outlives the
            // state, and onChanged is tested again because the box may have been disabled since.
            toggle = [self] {
                if (self && self->view().onChanged) {
                    self->view().onChanged(!self->view().value);
                }
            };
            r.onPressed = toggle;
        }
        // Focus shows as the kit's ring: the region's own tint is too faint to find.
        engine::ViewPtr region = engine::make<FocusRing>(
            AppShape::pill(),
            engine::make<PressRegion>(std::move(r), engine::make<engine::Center>(box)));
        engine::SemanticsConfiguration sem;
        sem.isChecked = view().value;
        sem.isEnabled = enabled;
        // The region adds no tap of its own: the box's one node toggles.
        if (toggle) {
            sem.actions[engine::SemanticsAction::tap] = toggle;
        }
        // Three nested sizes: the semantics node spans 48, the press region and its ring 40, the
        // drawn box 18. That leaves 11 around the box for the halo and 4 more outside it.
        return engine::make<engine::Semantics>(
            std::move(sem),
            engine::make<engine::SizedBox>(
                48.0, 48.0,
                engine::make<engine::Center>(engine::make<engine::SizedBox>(40.0, 40.0, region))));
    }

private:
    engine::AnimationControllerPtr controller_;
};

}  // namespace

std::shared_ptr<engine::StateBase> Checkbox::createState() const {
    return std::make_shared<CheckboxState>();
}

}  // namespace orlith
