/*
 * Builds the views that put a glyph on screen. GlyphIcon settles colour, size and fill from its
 * options, the ambient icon theme and fixed defaults, then passes them to a GlyphPainter.
 * AnimatedGlyph's state runs two controllers, one for the fill and one for a short swell, and
 * rebuilds a GlyphIcon from their values as they tick. The caption symbols take a separate route
 * through CaptionPainter, which draws them directly as one-unit strokes.
 */
#include "orlith_ui/icons/glyph_icon.h"

#include <cmath>

#include "engine/animation/animation.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/icon_theme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_painter.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/theme.h"

namespace orlith {

namespace {

Color fromEngine(const engine::Color& c) {
    return Color(float(c.alphaF()), float(c.redF()), float(c.greenF()), float(c.blueF()));
}

class CaptionPainter final : public engine::CustomPainter {
public:
    CaptionPainter(CaptionGlyph glyph, engine::Color color) : glyph_(glyph), color_(color) {}
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        engine::Paint p = engine::Paint::stroke(color_, 1.0);
        p.strokeJoin = engine::StrokeJoin::round;
        // Half a unit in from each side, a stroke of width 1 covers whole units: in a 10 × 10 box
        // the rectangle runs from 0.5 to 9.5 and its left edge paints 0 to 1.
        const engine::Rect r = engine::Rect(engine::Offset(), size).adjusted(0.5, 0.5, -0.5, -0.5);
        const RoundedSuperellipseBorder box = AppShape::all(1);
        switch (glyph_) {
            case CaptionGlyph::minimize: {
                const double y = std::floor(size.height() / 2) + 0.5;
                canvas.drawLine({0, y}, {size.width(), y}, p);
                break;
            }
            case CaptionGlyph::maximize:
                canvas.drawPath(box.outerPath(r), p);
                break;
            case CaptionGlyph::restore: {
                // In a 10 × 10 box the front is (0.5, 2.5) to (7.5, 9.5) and the back (2.5, 0.5)
                // to (9.5, 7.5), equal squares offset by 2.
                const engine::Rect front = r.adjusted(0, 2, -2, 0);
                const engine::Rect back = front.translated(2, -2);
                canvas.drawPath(box.outerPath(front), p);
                // The back window shows only where the front does not cover it.
                engine::Path outside;
                outside.addRect(engine::Rect(-2, -2, size.width() + 4, size.height() + 4));
                engine::Path hole;
                // Growing the front by half a stroke takes in its outer edge, here (0, 2) to (8,
                // 10), so the back's lines stop where the front's stroke begins.
                hole.addRect(front.adjusted(-0.5, -0.5, 0.5, 0.5));
                canvas.save();
                canvas.clipPath(outside.subtracted(hole), false);
                canvas.drawPath(box.outerPath(back), p);
                canvas.restore();
                break;
            }
            case CaptionGlyph::close:
                // A hairline diagonal smoothed over two pixels would show at half its contrast.
                p.antiAlias = false;
                p.strokeCap = engine::StrokeCap::round;
                canvas.drawLine(r.topLeft(), r.bottomRight(), p);
                canvas.drawLine(r.topRight(), r.bottomLeft(), p);
                break;
        }
    }
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const CaptionPainter*>(&old);
        return !o || o->glyph_ != glyph_ || o->color_ != color_;
    }

private:
    CaptionGlyph glyph_;
    engine::Color color_;
};

class AnimatedGlyphState final : public engine::TickerProviderState<AnimatedGlyph> {
public:
    void initState() override {
        engine::AnimationController::Options o;
        o.duration = std::chrono::duration_cast<engine::Duration>(AnimatedGlyph::kDuration);
        // Starting at the end value shows an icon that is already selected as filled, with no
        // animation on the first build.
        o.value = view().selected ? 1 : 0;
        controller_ = std::make_shared<engine::AnimationController>(*this, o);
        fill_ = std::make_shared<engine::CurvedAnimation>(
            controller_, std::make_shared<engine::Cubic>(0.645, 0.045, 0.355, 1.0));
        engine::AnimationController::Options p;
        p.duration = o.duration;
        pop_ = std::make_shared<engine::AnimationController>(*this, p);
        animation_ = engine::Listenable::merge({fill_, pop_});
    }
    void didUpdateView(const AnimatedGlyph& old) override {
        // A change of glyph alone starts nothing; the builder reads the current view when it runs.
        if (old.selected == view().selected) {
            return;
        }
        if (view().selected) {
            controller_->forward();
            // A pop still running is not restarted.
            if (!pop_->isAnimating()) {
                // The start value is explicit because a finished pop rests at its end.
                pop_->forward(0.0);
            }
        } else {
            // A pop in progress is left to finish while the fill falls.
            controller_->reverse();
        }
    }
    void dispose() override {
        // Released from the dependents down: the merged listenable, then the curve, then the
        // controllers.
        animation_.reset();
        fill_.reset();
        controller_.reset();
        pop_.reset();
    }
    engine::ViewPtr build(engine::BuildContext&) override {
        // The callback holds the state weakly, so a builder that outlives it gets an empty box
        // instead of touching a destroyed state.
        auto self = weak(this);
        return engine::make<engine::AnimatedBuilder>(
            animation_, [self](engine::BuildContext&, const engine::ViewPtr&) -> engine::ViewPtr {
                if (!self) {
                    return engine::make<engine::SizedBox>(0.0, 0.0);
                }
                // Half a sine wave: the scale is 1 at both ends and 1.1 halfway. The isAnimating
                // test gives an exact 0 at rest, where sin(π) in floating point would not, so the
                // icon is then built without a Transform.
                const double pop =
                    self->pop_->isAnimating() ? 0.1 * std::sin(M_PI * self->pop_->value()) : 0;
                GlyphIcon::Options o;
                o.fill = self->fill_->value();
                engine::ViewPtr icon = engine::make<GlyphIcon>(self->view().glyph, o);
                return pop == 0 ? icon : engine::Transform::scale(1 + pop, icon);
            });
    }

private:
    engine::AnimationControllerPtr controller_, pop_;
    std::shared_ptr<engine::CurvedAnimation> fill_;
    engine::ListenablePtr animation_;
};

}  // namespace

engine::ViewPtr GlyphIcon::build(engine::BuildContext& context) const {
    const engine::IconThemeData style = engine::IconTheme::of(context);
    const Color color = options.color.value_or(fromEngine(style.color.value_or(Qt::black)));
    // The theme's opacity also multiplies a colour given in the options: alpha 0.8 under opacity
    // 0.5 paints at 0.4.
    const double opacity = style.opacity.value_or(1);
    const double size = options.size.value_or(style.size.value_or(24));
    const double fill = options.fill.value_or(style.fill.value_or(0));
    engine::ViewPtr out = engine::make<engine::SizedBox>(
        size, size,
        engine::make<engine::Center>(engine::make<engine::CustomPaint>(
            std::make_shared<GlyphPainter>(glyph, fill,
                                           color.withAlpha(float(color.a() * opacity))),
            nullptr, engine::Size(size, size))));
    // The direction is looked up just for glyphs that mirror. A null glyph passes through to the
    // painter, which draws nothing.
    if (glyph && glyph->mirrorsInRtl &&
        engine::Directionality::of(context) == engine::TextDirection::rtl) {
        out = engine::make<engine::Transform>(engine::Matrix::fromScale(-1, 1), out);
    }
    return out;
}

std::shared_ptr<engine::StateBase> AnimatedGlyph::createState() const {
    return std::make_shared<AnimatedGlyphState>();
}

engine::ViewPtr CaptionIcon::build(engine::BuildContext& context) const {
    const engine::IconThemeData style = engine::IconTheme::maybeOf(context);
    // Without a theme colour the scheme's onSurface is used; the box stays 10 × 10 whatever the
    // ambient icon size.
    const engine::Color color =
        style.color ? *style.color : toEngineColor(Theme::of(context)->scheme().onSurface);
    return engine::make<engine::SizedBox>(
        10.0, 10.0,
        engine::make<engine::CustomPaint>(std::make_shared<CaptionPainter>(glyph, color)));
}

}  // namespace orlith
