/*
 * Lays out equal-width destinations on a coloured surface and animates a pill behind the selected
 * icon. The bar keeps no selection of its own: a tap only calls the callback, and the mark moves
 * when the owner rebuilds the bar with another index. Each destination then sees its selected flag
 * flip and drives its own controller, whose value the painter turns into the pill's width and
 * opacity.
 */
#include "orlith_ui/navigation_bar.h"

#include <algorithm>

#include "engine/animation/animation.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/icon_theme.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/press_region.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

namespace {

// Two cubic Béziers joined at a midpoint, each scaled into its own span.
class ThreePointCubic final : public engine::Curve {
public:
    // The points are given in the coordinates of the whole curve, a1 and b1 for the first segment,
    // a2 and b2 for the second. The midpoint must lie strictly between 0 and 1 on both axes,
    // because its distances from the two ends are used as divisors.
    ThreePointCubic(engine::Offset a1, engine::Offset b1, engine::Offset mid, engine::Offset a2,
                    engine::Offset b2)
        : a1_(a1), b1_(b1), mid_(mid), a2_(a2), b2_(b2) {}
    double transformInternal(double t) const override {
        if (t < mid_.x()) {
            const double sx = mid_.x(), sy = mid_.y();
            // With the points of emphasizedEaseInOut() this is about Cubic(0.3, 0, 0.8, 0.15):
            // 0.05 / 0.166666 = 0.3 and 0.06 / 0.4 = 0.15.
            const engine::Cubic c(a1_.x() / sx, a1_.y() / sy, b1_.x() / sx, b1_.y() / sy);
            return c.transform(t / sx) * sy;
        }
        const double sx = 1 - mid_.x(), sy = 1 - mid_.y();
        // The same points give about Cubic(0.05, 0.7, 0.1, 1) here, for example (0.82 - 0.4) / 0.6
        // = 0.7.
        const engine::Cubic c((a2_.x() - mid_.x()) / sx, (a2_.y() - mid_.y()) / sy,
                              (b2_.x() - mid_.x()) / sx, (b2_.y() - mid_.y()) / sy);
        // At t equal to the midpoint's x the cubic contributes 0 and the result is the midpoint's
        // y, so the segments join without a jump.
        return c.transform((t - mid_.x()) / sx) * sy + mid_.y();
    }

private:
    engine::Offset a1_, b1_, mid_, a2_, b2_;
};

// Both the bar's fill and the pill's colour start from this level, so changing it here keeps the
// two in step.
SurfaceLevel barLevel(const ColorScheme& s) {
    return s.isDark() ? SurfaceLevel::block : SurfaceLevel::card;
}

class IndicatorPainter final : public engine::CustomPainter {
public:
    IndicatorPainter(Color color, double value) : color_(color), value_(value) {}
    // The whole pill, scaled sideways about its centre: its round ends scale with it.
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        // Width follows the value without an upper limit, while opacity stops at 1. At 0.25 a 64
        // wide pill is drawn 16 wide at a quarter of its opacity.
        const double v = std::max(value_, 0.0);
        const double alpha = std::clamp(value_, 0.0, 1.0);
        if (v <= 0 || alpha <= 0 || size.isEmpty()) {
            return;
        }
        const double centre = size.width() / 2;
        canvas.save();
        // Scaling works about the canvas origin, so the centre is moved there and back: x lands at
        // centre + v·(x - centre). Without the two shifts the pill would grow from the left edge.
        canvas.translate(centre, 0);
        canvas.scale(v, 1);
        canvas.translate(-centre, 0);
        AppShape::pill().paintInterior(canvas, engine::Rect(0, 0, size.width(), size.height()),
                                       color_.withAlpha(float(color_.a() * alpha)));
        canvas.restore();
    }
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        // A painter of another type gives null here and counts as changed.
        const auto* o = dynamic_cast<const IndicatorPainter*>(&old);
        return !o || o->color_ != color_ || o->value_ != value_;
    }

private:
    Color color_;
    double value_;
};

class Destination final : public engine::StatefulView {
public:
    Destination(NavigationDestination destination, bool selected, std::function<void()> onTap)
        : destination(std::move(destination)), selected(selected), onTap(std::move(onTap)) {}
    NavigationDestination destination;
    bool selected;
    std::function<void()> onTap;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class DestinationState final : public engine::TickerProviderState<Destination> {
public:
    void initState() override {
        controller_ = std::make_shared<engine::AnimationController>(*this);
        // A destination that is selected from the start shows its full pill at once, with no
        // animation.
        controller_->setValue(view().selected ? 1 : 0);
    }
    void didUpdateView(const Destination& old) override {
        // Only a flip of the flag moves the pill; a rebuild with a new label or icon leaves a
        // running animation alone.
        if (old.selected != view().selected) {
            const bool off =
                MediaQuery::maybeOf(context()) && MediaQuery::maybeOf(context())->disableAnimations;
            const double target = view().selected ? 1 : 0;
            if (off) {
                // With animations disabled the pill jumps straight to its end state.
                controller_->setValue(target);
            } else {
                controller_->animateTo(target, NavigationBar::kIndicatorDuration,
                                       emphasizedEaseInOut());
            }
        }
    }
    void dispose() override { controller_.reset(); }
    ViewPtr build(engine::BuildContext& c) override {
        const Destination& v = view();
        const ColorScheme& s = Theme::of(c)->scheme();
        const Color mark = SurfaceLevelExt::colorOf(SurfaceLevelExt::raised(barLevel(s)), s);
        // The closure below holds its own share of the controller, so the object lives on for it
        // even after dispose() has dropped the state's share.
        auto ctl = controller_;
        // A tick rebuilds just the pill; the icon and label are made outside this builder.
        ViewPtr indicator = make<engine::AnimatedBuilder>(
            ctl, [ctl, mark](engine::BuildContext&, const ViewPtr&) -> ViewPtr {
                return make<engine::CustomPaint>(
                    std::make_shared<IndicatorPainter>(mark, ctl->value()));
            });
        engine::IconThemeData it;
        it.size = 24;
        it.color = toEngineColor(v.selected ? s.primary : s.onSurfaceVariant);
        ViewPtr icon = make<engine::IconTheme>(it, v.destination.icon);
        // The pill comes first in the stack and so is painted behind the icon.
        ViewPtr box = make<engine::SizedBox>(
            64.0, 32.0,
            make<engine::Stack>(std::vector<ViewPtr>{engine::Positioned::fill(indicator),
                                                     make<engine::Center>(icon)},
                                engine::Alignment::center(), engine::StackFit::loose,
                                engine::Clip::none));
        engine::TextStyle ls = textStyleOf(c, AppTextStyle::caption1, true);
        ls.color = toEngineColor(v.selected ? s.onSurface : s.onSurfaceVariant);
        engine::Text::Options to;
        to.style = ls;
        to.maxLines = 1;
        to.overflow = engine::TextOverflow::ellipsis;
        ViewPtr content = engine::column(
            {box, make<engine::Text>(v.destination.label, to)},
            engine::columnConfig(engine::MainAxisAlignment::center,
                                 engine::CrossAxisAlignment::center, engine::MainAxisSize::max, 4));
        PressRegion::Options po;
        po.onPressed = v.onTap;
        // The region wraps the whole column, so a press on the label counts as well as one on the
        // icon.
        content = make<PressRegion>(po, content);
        engine::SemanticsConfiguration sem;
        sem.isButton = true;
        sem.isSelected = v.selected;
        sem.isSemanticBoundary = true;
        return make<engine::Semantics>(sem, content);
    }

    const engine::AnimationController& controller() const { return *controller_; }

private:
    std::shared_ptr<engine::AnimationController> controller_;
};

std::shared_ptr<engine::StateBase> Destination::createState() const {
    return std::make_shared<DestinationState>();
}

}  // namespace

engine::CurvePtr emphasizedEaseInOut() {
    // Built on the first call and then shared by every caller.
    static const engine::CurvePtr curve = std::make_shared<ThreePointCubic>(
        engine::Offset(0.05, 0), engine::Offset(0.133333, 0.06), engine::Offset(0.166666, 0.4),
        engine::Offset(0.208333, 0.82), engine::Offset(0.25, 1));
    return curve;
}

ViewPtr NavigationBar::build(engine::BuildContext& context) const {
    const ColorScheme& s = Theme::of(context)->scheme();
    std::vector<ViewPtr> items;
    for (std::size_t i = 0; i < destinations.size(); ++i) {
        auto cb = onSelected;
        const int index = int(i);
        items.push_back(make<engine::Expanded>(
            make<Destination>(destinations[i], index == selectedIndex, [cb, index] {
                // An empty callback is allowed; taps then do nothing.
                if (cb) {
                    cb(index);
                }
            })));
    }
    const MediaQueryData* m = MediaQuery::maybeOf(context);
    const engine::EdgeInsets safe = m ? m->padding : engine::EdgeInsets{};
    Surface::Options so;
    so.color = SurfaceLevelExt::colorOf(barLevel(s), s);
    so.absorbsHits = true;
    // The insets are applied inside the surface, so its colour reaches under the safe area while
    // the items keep their height: a bottom inset of 34 makes the bar 80 + 34 = 114 high.
    return make<Surface>(
        so, make<engine::Padding>(safe, make<engine::SizedBox>(std::nullopt, kHeight,
                                                               engine::row(std::move(items)))));
}

}  // namespace orlith
