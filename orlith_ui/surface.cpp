/*
 * Maps surface levels to scheme colours and paints the panels that use them. A raised panel reads
 * the level from the nearest scope, fills itself one step higher and publishes that step to its
 * content, so nested panels climb without being told their depth. Elevated dark themes swap the
 * scheme under that ladder, and a private scope marks the subtree where the swap was applied.
 * Panels with a fill or shape go through one render object, which draws shadow, fill, content and
 * outline in that order.
 */
#include "orlith_ui/surface.h"

#include "engine/views/directionality.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/theme.h"

namespace orlith {

std::string toString(SurfaceLevel level) {
    switch (level) {
        case SurfaceLevel::page:
            return "SurfaceLevel.page";
        case SurfaceLevel::card:
            return "SurfaceLevel.card";
        case SurfaceLevel::block:
            return "SurfaceLevel.block";
        case SurfaceLevel::inset:
            return "SurfaceLevel.inset";
    }
    return "SurfaceLevel.page";
}

namespace SurfaceLevelExt {

// The levels are not a steady ramp of tones: in a light scheme page and block share
// surfaceContainer, and they are told apart by the card between them.
Color colorOf(SurfaceLevel level, const ColorScheme& s) {
    const bool dark = s.isDark();
    switch (level) {
        case SurfaceLevel::page:
            return dark ? s.surface : s.surfaceContainer;
        case SurfaceLevel::card:
            return dark ? s.surfaceContainer : s.surfaceBright;
        case SurfaceLevel::block:
            return dark ? s.surfaceContainerHigh : s.surfaceContainer;
        case SurfaceLevel::inset:
            return s.surfaceContainerHighest;
    }
    return s.surface;
}

SurfaceLevel raised(SurfaceLevel level) {
    switch (level) {
        case SurfaceLevel::page:
            return SurfaceLevel::card;
        case SurfaceLevel::card:
            return SurfaceLevel::block;
        case SurfaceLevel::block:
        case SurfaceLevel::inset:
            return SurfaceLevel::inset;
    }
    return SurfaceLevel::inset;
}

}  // namespace SurfaceLevelExt

SurfaceLevel SurfaceScope::of(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<SurfaceScope>();
    return scope ? scope->level : SurfaceLevel::page;
}

namespace SurfaceContext {
SurfaceLevel surfaceLevel(engine::BuildContext& context) {
    return SurfaceScope::of(context);
}
SurfaceLevel raisedSurfaceLevel(engine::BuildContext& context) {
    return SurfaceLevelExt::raised(SurfaceScope::of(context));
}
}  // namespace SurfaceContext

namespace ElevatedSurfaceExt {

ColorScheme elevated(const ColorScheme& s) {
    if (!s.isDark()) {
        return s;
    }
    using ColorExtension::shiftTone;
    using ColorExtension::tone;
    // The shift for roles that have no rung above them to take over. With surface at tone 6 and
    // surfaceContainer at 12, d is 6, and a surfaceBright of tone 24 moves to 30.
    const double d = tone(s.surfaceContainer) - tone(s.surface);
    ColorScheme::Changes c;
    c.surface = s.surfaceContainer;
    c.surfaceDim = shiftTone(s.surfaceDim, d);
    c.surfaceBright = shiftTone(s.surfaceBright, d);
    c.surfaceContainerLowest = shiftTone(s.surfaceContainerLowest, d);
    c.surfaceContainerLow = shiftTone(s.surfaceContainerLow, d);
    c.surfaceContainer = s.surfaceContainerHigh;
    c.surfaceContainerHigh = s.surfaceContainerHighest;
    // Nothing lies above the top rung, so it repeats the last step of the ladder: tones 17 and 22
    // give a shift of 5 and a result of 27.
    c.surfaceContainerHighest = shiftTone(
        s.surfaceContainerHighest, tone(s.surfaceContainerHighest) - tone(s.surfaceContainerHigh));
    return s.copyWith(c);
}

}  // namespace ElevatedSurfaceExt

namespace AppSurfaceThemeExt {
ThemeDataPtr elevated(const ThemeDataPtr& theme) {
    if (!theme->elevatedColorScheme()) {
        return theme;
    }
    ThemeData::Changes c;
    c.colorScheme = theme->elevatedColorScheme();
    return theme->copyWith(c);
}
}  // namespace AppSurfaceThemeExt

namespace ChromeSurfaceExt {
Color chromeSurface(const ColorScheme& s) {
    return s.isDark() ? s.surfaceContainerLow : s.surfaceContainerHighest;
}
}  // namespace ChromeSurfaceExt

namespace {

// Never notifies: being inside is fixed for a subtree.
class ElevatedSurfaceScope final : public engine::InheritedView {
public:
    using InheritedView::InheritedView;
    bool updateShouldNotify(const engine::InheritedView&) const override { return false; }
};

class ElevatedSurfaceThemeState final : public engine::State<ElevatedSurfaceTheme> {
public:
    engine::ViewPtr build(engine::BuildContext& context) override {
        // One elevated theme per source theme, so dependants see the same object each build.
        ThemeDataPtr theme = Theme::of(context);
        // Compared by pointer, so an equal theme in a new object is converted again. source_
        // starts out null, which makes the first build fill both fields.
        if (theme != source_) {
            source_ = theme;
            elevated_ = AppSurfaceThemeExt::elevated(theme);
        }
        // The marker is placed even when the theme came back unchanged, so isIn tells whether this
        // view lies above, not whether the scheme differs.
        return engine::make<ElevatedSurfaceScope>(engine::make<Theme>(elevated_, view().child));
    }

private:
    ThemeDataPtr source_, elevated_;
};

// Takes every hit inside its bounds, whether or not a child does.
class RenderHitAbsorber final : public engine::RenderProxyBox {
public:
    bool hitTest(engine::HitTestResult& result, engine::Offset position) override {
        // The left and top edges are inside, the right and bottom ones are not: in a box 100 wide
        // x = 0 hits and x = 100 misses, so two boxes side by side do not both claim the shared
        // edge.
        if (position.x() < 0 || position.y() < 0 || position.x() >= size().width() ||
            position.y() >= size().height()) {
            return false;
        }
        // Children go first so that they enter the result ahead of this box. Their answer is
        // ignored because a hit is reported either way.
        hitTestChildren(result, position);
        result.add(self());
        return true;
    }
};

class HitAbsorber final : public engine::SingleChildRenderObjectView {
public:
    using SingleChildRenderObjectView::SingleChildRenderObjectView;
    // The render object takes no settings, so an update has nothing to pass on to it.
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderHitAbsorber>();
    }
};

// Fill, shadow and clip of a Surface, and the shape's outline over the content.
class RenderSurface final : public engine::RenderProxyBox {
public:
    // Holds all the paint settings as one comparable value. A field added here joins the defaulted
    // equality by itself, and setLook then repaints when it changes.
    struct Look {
        std::optional<Color> color;
        std::optional<Surface::Shape> shape;
        engine::Clip clip = engine::Clip::none;
        double elevation = 0;
        Color shadowColor;
        engine::TextDirection direction = engine::TextDirection::ltr;
        bool operator==(const Look&) const = default;
    };
    explicit RenderSurface(Look look) : look_(std::move(look)) {}
    void setLook(Look look) {
        // A rebuild with the same settings stops here and costs no repaint. A different look asks
        // for paint alone, since none of its fields enters layout.
        if (look == look_) {
            return;
        }
        look_ = std::move(look);
        markNeedsPaint();
    }
    void paint(engine::PaintingContext& context, engine::Offset offset) override {
        const engine::Rect local(engine::Offset(), size());
        // Null both without a shape and with an EdgeBorder, so in those two cases the shadow, fill
        // and clip use the plain rectangle.
        const auto* rounded =
            look_.shape ? std::get_if<RoundedSuperellipseBorder>(&*look_.shape) : nullptr;
        engine::Path outline;
        if (rounded) {
            outline = rounded->outerPath(local, look_.direction);
        } else {
            outline.addRect(local);
        }
        engine::Canvas& canvas = context.canvas();
        if (look_.color) {
            // The shadow depends on there being a colour: elevation without one draws nothing. It
            // comes before the fill so that the fill lies on top of it.
            if (look_.elevation > 0) {
                canvas.drawShadow(outline.translated(offset), toEngineColor(look_.shadowColor),
                                  look_.elevation);
            }
            const engine::Rect r = local.translated(offset);
            if (rounded) {
                rounded->paintInterior(canvas, r, *look_.color, look_.direction);
            } else if (look_.color->a() > 0) {
                canvas.drawRect(r, engine::Paint::fill(toEngineColor(*look_.color)));
            }
        }
        // Shared by the clipped and unclipped paths. It draws with the context and offset handed
        // to it, not the outer ones, because the clip call may supply others.
        auto content = [this, local](engine::PaintingContext& c, engine::Offset o) {
            if (child_) {
                c.paintChild(*child_, o);
            }
            paintSide(c.canvas(), local.translated(o));
        };
        const bool clips = look_.clip != engine::Clip::none && (look_.color || look_.shape);
        if (!clips) {
            // Lets go of the layer kept from an earlier paint that did clip.
            clipLayer_.reset();
            content(context, offset);
            return;
        }
        // The outline and bounds stay in local coordinates, as the offset is passed separately.
        // The last layer is handed in for reuse and the returned one kept for the next paint.
        clipLayer_ = context.pushClipPath(needsCompositing(), offset, local, outline, content,
                                          look_.clip, clipLayer_);
    }

private:
    void paintSide(engine::Canvas& canvas, const engine::Rect& r) const {
        if (!look_.shape) {
            return;
        }
        if (const auto* rounded = std::get_if<RoundedSuperellipseBorder>(&*look_.shape)) {
            rounded->paintSide(canvas, r, look_.direction);
        } else if (const auto* edges = std::get_if<EdgeBorder>(&*look_.shape)) {
            edges->paint(canvas, r, look_.direction);
        }
    }

    Look look_;
    std::shared_ptr<engine::ClipPathLayer> clipLayer_;
};

class SurfacePaint final : public engine::SingleChildRenderObjectView {
public:
    SurfacePaint(RenderSurface::Look look, engine::ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)), look(std::move(look)) {}
    RenderSurface::Look look;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderSurface>(look);
    }
    // The cast holds because createRenderObject above makes no other type.
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        static_cast<RenderSurface&>(ro).setLook(look);
    }
};

}  // namespace

std::shared_ptr<engine::StateBase> ElevatedSurfaceTheme::createState() const {
    return std::make_shared<ElevatedSurfaceThemeState>();
}

bool ElevatedSurfaceTheme::isIn(engine::BuildContext& context) {
    return context.getElementForInheritedViewOfExactType<ElevatedSurfaceScope>() != nullptr;
}

BorderSide focusRingSide(const ColorScheme& scheme, bool standsOff) {
    // At this width of 2, the last value places the middle of the stroke relative to the edge: 2.0
    // covers 1 to 3 pixels outside, -1.0 covers the 2 pixels just inside.
    return {scheme.primary, 2, BorderStyle::solid, standsOff ? 2.0 : -1.0};
}

bool SurfaceContext::paintsSurface(const engine::RenderObject& object) {
    // Matches the concrete type, so a RaisedBox, which paints through a DecoratedBox, does not
    // count, nor does a Surface with neither fill nor shape.
    return dynamic_cast<const RenderSurface*>(&object) != nullptr;
}

engine::ViewPtr Surface::build(engine::BuildContext& context) const {
    engine::ViewPtr content = engine::make<engine::DefaultTextStyle>(
        textStyleOf(context, AppTextStyle::subheadline), child);
    std::optional<Color> color = options.color;
    // An explicit colour wins over `raised`, and then no scope is added: the content still sees
    // the outer level.
    if (!color && options.raised) {
        const SurfaceLevel level = SurfaceContext::raisedSurfaceLevel(context);
        color = SurfaceLevelExt::colorOf(level, Theme::of(context)->scheme());
        content = engine::make<SurfaceScope>(level, content);
    }
    // Wrapped before the early return below, so a panel without fill or shape can still take hits.
    if (options.absorbsHits) {
        content = engine::make<HitAbsorber>(content);
    }
    // With nothing to fill or outline no render object is made, and the clip, elevation and shadow
    // colour have no effect.
    if (!color && !options.shape) {
        return content;
    }
    RenderSurface::Look look;
    look.color = color;
    look.shape = options.shape;
    look.clip = options.clipBehavior;
    look.elevation = options.elevation;
    look.shadowColor = options.shadowColor.value_or(Theme::of(context)->scheme().shadow);
    look.direction = engine::Directionality::of(context);
    return engine::make<SurfacePaint>(std::move(look), content);
}

engine::ViewPtr RaisedBox::build(engine::BuildContext& context) const {
    const SurfaceLevel level = SurfaceContext::raisedSurfaceLevel(context);
    // Works on a copy, as the view's own decoration must stay as given for later builds.
    // Publishing the same level below is what makes boxes climb: on a page the first is a card and
    // one nested in it a block.
    engine::BoxDecoration d = decoration;
    d.color = toEngineColor(SurfaceLevelExt::colorOf(level, Theme::of(context)->scheme()));
    return engine::make<engine::DecoratedBox>(d, engine::make<SurfaceScope>(level, child));
}

}  // namespace orlith
