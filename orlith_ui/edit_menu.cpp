/*
 * Shows a selection's commands in a route over the page. EditMenuRoute hands its notifiers and
 * transition animation to a stateful view, and a change of commands, anchor, opening or unfolding
 * rebuilds the menu through buildMenu. There the labels are measured, EditMenuLayout::of places a
 * bar and a card from the widths, and one frame moves from the first to the second as the unfold
 * controller runs. The layout's numbers repeat paddings and sizes used by the builders, so both
 * have to change together.
 */
#include "orlith_ui/edit_menu.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/focus/tap_region.h"
#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/motion/spring_curve.h"
#include "orlith_ui/press_region.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith {

using engine::make;
using engine::Offset;
using engine::Rect;
using engine::ViewPtr;

// The 8 is the bar's side padding, 4 on each side as in buildBar; the 44 adds the 36 wide chevron
// button. With 300 available and three cells of 100, 308 is too wide, so the chevron is counted:
// 144 and 244 fit, 344 does not, and the result is 2.
int EditMenuLayout::fittingCells(const std::vector<double>& widths, double available) {
    const double all = std::accumulate(widths.begin(), widths.end(), 0.0);
    if (8 + all <= available) {
        return int(widths.size());
    }
    int n = 0;
    double taken = 0;
    for (double w : widths) {
        if (44 + taken + w > available) {
            break;
        }
        taken += w;
        ++n;
    }
    return std::max(n, 1);
}

EditMenuLayout EditMenuLayout::of(engine::Size page, double topInset, double bottomInset, Rect s,
                                  std::vector<double> widths) {
    EditMenuLayout l;
    const double t = topInset;
    // Keeps a margin of 16 at both sides. The maxima here and for `b` stop the area from getting a
    // negative size on a tiny page or under a tall bottom inset.
    const double r = std::max(page.width() - 16, 16.0);
    const double b = std::max(page.height() - bottomInset, t);
    l.area = Rect(Offset(16, t), Offset(r, b));
    l.cellWidths = std::move(widths);
    const double available = r - 16;
    l.fitting = fittingCells(l.cellWidths, available);
    l.allFit = l.fitting == int(l.cellWidths.size());
    const double all = std::accumulate(l.cellWidths.begin(), l.cellWidths.end(), 0.0);
    const double first = std::accumulate(
        l.cellWidths.begin(),
        l.cellWidths.begin() + std::min<size_t>(size_t(l.fitting), l.cellWidths.size()), 0.0);
    // A first cell too wide for the page still counts as fitting, so the width is capped.
    const double barWidth = l.allFit ? 8 + all : std::min(available, first + 8 + 36);
    const double above = s.top() - 15 - kBarHeight;
    const double belowY = s.bottom() + 15;
    const bool aboveFits = above >= t, belowFits = belowY + kBarHeight <= b;
    // A selection in the lower half prefers the bar above, one in the upper half below; the other
    // side is taken only if it alone has room. In an area from 50 to 750, a selection from 600 to
    // 620 has its centre past 400, so the bar goes above, at 600 - 15 - 44 = 541. If neither side
    // fits, the preferred one stays and the clamp moves the bar into the area.
    if (s.center().y() >= (t + b) / 2) {
        l.below = !aboveFits && belowFits;
    } else {
        l.below = !(!belowFits && aboveFits);
    }
    // std::clamp needs a lower bound not above the upper one, hence the inner max for an area
    // smaller than the bar.
    const double barTop = std::clamp(l.below ? belowY : above, t, std::max(t, b - kBarHeight));
    const double barLeft =
        std::clamp(s.center().x() - barWidth / 2, 16.0, std::max(r - barWidth, 16.0));
    l.bar = Rect(barLeft, barTop, barWidth, kBarHeight);
    const double cardHeight = std::min(double(l.cellWidths.size()) * kRowHeight + 16, b - t);
    const double cardWidth = std::min(available, 250.0);
    const double cardLeft =
        std::clamp(s.center().x() - cardWidth / 2, 16.0, std::max(r - cardWidth, 16.0));
    // The card starts at the bar's top and moves up only as far as the bottom edge demands: six
    // rows take 6 * 42 + 16 = 268, so in an area ending at 750 a bar at 541 gives a card at 482.
    const double cardTop = std::clamp(barTop, t, std::max(t, b - cardHeight));
    l.card = Rect(cardLeft, cardTop, cardWidth, cardHeight);
    // Covers both ends of the unfolding, so the glass can sample one area throughout; when all
    // cells fit there is no chevron to open the card.
    l.bounds = l.allFit ? l.bar : l.bar.united(l.card);
    l.bounds = l.bounds.adjusted(-4, -4, 4, 4);
    return l;
}

namespace {

// The edit menu's own glass look, lighter on the backdrop than the popup menu's.
LiquidGlassStyle editMenuGlassOf(const ColorScheme& scheme) {
    const bool dark = scheme.isDark();
    LiquidGlassStyle g;
    g.tint = Color::fromArgb32(dark ? 0x85454545 : 0x85FFFFFF);
    g.lift = dark ? -0.33 : 0;
    g.blur = 0;
    g.haze = 0.71;
    g.hazeBlur = 15.6;
    g.refraction = 60;
    g.bevelWidth = 20;
    g.saturation = dark ? 1.8 : 1.97;
    g.brightness = dark ? 1.55 : 0.98;
    g.highlight = 0.28;
    g.highlightWidth = 1.2;
    g.sheen = 0.17;
    g.sheenFocus = 1;
    g.sheenSpread = 0.38;
    g.dispersion = 0;
    g.bulge = 0;
    g.bulgeBlur = 0;
    g.shade = dark ? 0 : 0.25;
    g.secondShade = 0.75;
    return g;
}

const GlyphPtr& chevron() {
    static const GlyphPtr glyph = std::make_shared<const Glyph>(
        std::vector<GlyphShapePtr>{std::make_shared<GlyphPolyline>(
            GlyphRole::line, false,
            std::vector<GlyphVertex>{{8.75, 5.5, 0}, {15.25, 12.0, 0.4}, {8.75, 18.5, 0}}, false)},
        true);
    return glyph;
}

// The 0.405 matches the route's transitionDuration of 405 ms, as the 0.45 of unfoldCurve matches
// the 450 ms in unfold(); change each pair together.
const engine::CurvePtr& openCurve() {
    static const engine::CurvePtr c =
        std::make_shared<SpringCurve>(SpringDescription{1, 522.9, 38.87}, 0.405);
    return c;
}
const engine::CurvePtr& unfoldCurve() {
    static const engine::CurvePtr c =
        std::make_shared<SpringCurve>(SpringDescription{1, 300, 30}, 0.45);
    return c;
}

// Lays out each label on one unbounded line in the subheadline style that buildBar also uses;
// another style there would no longer match the cells. The width is rounded up and given 32 for
// spacing, so a label of 51.2 gets a cell of 84.
std::vector<double> cellWidthsOf(engine::BuildContext& context,
                                 const std::vector<PopupMenuItemPtr>& items) {
    const engine::TextStyle style = textStyleOf(context, AppTextStyle::subheadline);
    engine::ParagraphStyle ps;
    ps.direction = engine::Directionality::of(context);
    ps.maxLines = 1;
    ps.textScale = MediaQuery::textScaleOf(context);
    std::vector<double> widths;
    for (const PopupMenuItemPtr& item : items) {
        engine::Paragraph p(engine::TextSpan{item->label, {}, {}}, style, ps);
        p.layout(engine::kInfinity);
        widths.push_back(std::ceil(p.maxIntrinsicWidth()) + 32);
    }
    return widths;
}

std::optional<Color> pressOverlay(bool dark, InteractionStates states) {
    if (!states.has(InteractionState::pressed)) {
        return std::nullopt;
    }
    return Color::fromArgb32(dark ? 0x40CCCCCC : 0x66BCBCBC);
}

const PressOverlay& overlayFor(bool dark) {
    static const PressOverlay light = PressOverlay::of(
        StateValue<Color>([](InteractionStates s) { return pressOverlay(false, s); }));
    static const PressOverlay darkOverlay = PressOverlay::of(
        StateValue<Color>([](InteractionStates s) { return pressOverlay(true, s); }));
    return dark ? darkOverlay : light;
}

// Refers to the route weakly, so the view does not keep a removed route alive; the state locks it
// before use.
class EditMenu final : public engine::StatefulView {
public:
    EditMenu(std::weak_ptr<EditMenuRoute> route, engine::DoubleAnimationPtr animation)
        : route(std::move(route)), animation(std::move(animation)) {}
    std::weak_ptr<EditMenuRoute> route;
    engine::DoubleAnimationPtr animation;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class EditMenuState final : public engine::TickerProviderState<EditMenu> {
public:
    void initState() override {
        if (auto r = view().route.lock()) {
            // The state keeps its own pointer to the notifier, so dispose() can remove the
            // listener even after the route is gone.
            items_ = r->items;
            // The listener holds a bare `this` and so must not outlive the state. It goes through
            // unfold() because the controller may not exist yet.
            itemsId_ = items_->addListener([this] {
                // New commands: back to the bar at once.
                unfold()->setValue(0);
            });
        }
    }
    // The listener goes first, so a change of commands can no longer reach this state; then the
    // controller stops while the ticker provider it runs on is still whole, and the base class
    // comes last.
    void dispose() override {
        if (items_) {
            items_->removeListener(itemsId_);
        }
        if (unfold_) {
            unfold_->stop();
        }
        TickerProviderState::dispose();
    }

    // Lays a full-size pointer listener under the menu. A press or scroll on it dismisses the
    // route, as the route has no modal barrier to do so.
    ViewPtr build(engine::BuildContext&) override {
        auto r = view().route.lock();
        if (!r) {
            return make<engine::SizedBox>(0.0, 0.0);
        }
        auto self = weak(this);
        std::weak_ptr<EditMenuRoute> weakRoute = r;
        engine::PointerCallbacks p;
        auto dismiss = [weakRoute](const engine::PointerEvent&) {
            if (auto route = weakRoute.lock()) {
                route->dismiss();
            }
        };
        p.onDown = dismiss;
        p.onScroll = dismiss;
        ViewPtr outside =
            make<engine::Listener>(p, make<engine::SizedBox>(engine::kInfinity, engine::kInfinity),
                                   engine::HitTestBehavior::translucent);
        auto opened = std::make_shared<engine::CurvedAnimation>(view().animation, openCurve(),
                                                                engine::curves::easeIn);
        // Calling unfold() here creates the controller before buildMenu and the chevron's callback
        // use unfold_ directly, so this call must stay ahead of them.
        engine::ListenablePtr changes =
            engine::Listenable::merge({r->items, r->anchor, unfold(), opened});
        // The page size comes from the box this route fills, so the anchor has to be given in that
        // box's coordinates.
        ViewPtr menu = make<engine::LayoutBuilder>(
            [self, opened, changes](engine::BuildContext&,
                                    const engine::BoxConstraints& constraints) -> ViewPtr {
                const engine::Size page(constraints.maxWidth, constraints.maxHeight);
                return make<engine::AnimatedBuilder>(
                    changes,
                    [self, opened, page](engine::BuildContext& c, const ViewPtr&) -> ViewPtr {
                        return self ? self->buildMenu(c, page, opened)
                                    : make<engine::SizedBox>(0.0, 0.0);
                    });
            });
        return make<engine::Stack>(
            std::vector<ViewPtr>{engine::Positioned::fill(outside), engine::Positioned::fill(menu)},
            engine::Alignment::topLeft(), engine::StackFit::expand, engine::Clip::none);
    }

private:
    const engine::AnimationControllerPtr& unfold() {
        if (!unfold_) {
            engine::AnimationController::Options o;
            o.duration = engine::fromMillis(450);
            unfold_ = std::make_shared<engine::AnimationController>(*this, o);
        }
        return unfold_;
    }

    // Derives one frame from two progress values: `o`, the opening, drives scale and fade; `u`,
    // the unfolding, drives the frame's rect, the crossfade and the corner radius.
    ViewPtr buildMenu(engine::BuildContext& context, engine::Size page,
                      const engine::DoubleAnimationPtr& opened) {
        const double o = opened->value();
        auto r = view().route.lock();
        const std::vector<PopupMenuItemPtr>& items = r->items->value();
        const MediaQueryData* media = MediaQuery::maybeOf(context);
        const double top = media ? media->padding.top : 0;
        const double bottom = media ? std::max(media->padding.bottom, media->viewInsets.bottom) : 0;
        const EditMenuLayout l =
            EditMenuLayout::of(page, top, bottom, r->anchor->value(), cellWidthsOf(context, items));
        const double u = unfoldCurve()->transform(std::clamp(unfold_->value(), 0.0, 1.0));
        // Each component moves linearly from bar to card: widths of 300 and 250 give 275 at u =
        // 0.5.
        const Rect frame(l.bar.left() + (l.card.left() - l.bar.left()) * u,
                         l.bar.top() + (l.card.top() - l.bar.top()) * u,
                         l.bar.width() + (l.card.width() - l.bar.width()) * u,
                         l.bar.height() + (l.card.height() - l.bar.height()) * u);
        // Opening grows the menu from a fifth of its size, so o = 0.5 gives 0.6. Starting above
        // zero also keeps the division in `unscaled` finite.
        const double s = 0.2 + 0.8 * o;
        const ColorScheme& scheme = Theme::of(context)->scheme();
        std::vector<ViewPtr> content;
        // Crossfades the two contents. Each asks for its own end size, and the stack's hard clip
        // cuts what reaches past the frame. At u = 0 the card is not built, and from u = 1 the bar
        // is not, so a fully faded one cannot take presses.
        if (u < 1) {
            content.push_back(
                make<engine::Opacity>(1 - u, make<engine::SizedBox>(l.bar.width(), l.bar.height(),
                                                                    buildBar(context, items, l))));
        }
        if (u > 0) {
            content.push_back(
                make<engine::Opacity>(u, make<engine::SizedBox>(l.card.width(), l.card.height(),
                                                                buildCard(context, items))));
        }
        // Half the bar's height of 44 makes it a pill; the card ends at 24, its rows' radius of 16
        // plus the padding of 8 around them, so the corners run parallel.
        const double radius = 22 + 2 * u;
        ViewPtr stack = make<engine::Stack>(std::move(content), engine::Alignment::topLeft(),
                                            engine::StackFit::loose, engine::Clip::hardEdge);
        // Scales from the edge that faces the selection, so the menu grows out of it. `k` below
        // must name the same point.
        const engine::Alignment origin =
            l.below ? engine::Alignment::topCenter() : engine::Alignment::bottomCenter();
        if (LiquidGlassScope::of(context)) {
            // The glass samples a fixed area of the screen while the frame grows: the bounds,
            // in the frame's coordinates before its scale.
            const Offset k(frame.center().x(), l.below ? frame.top() : frame.bottom());
            // Inverts the scaling about `k`. With k.x = 200 and s = 0.5, an edge at 100 becomes 0,
            // which the transform puts back at 100.
            auto unscaled = [&](Offset p) { return k + (p - k) / s; };
            LiquidGlass::Options g;
            g.hold = Rect(unscaled(l.bounds.topLeft()), unscaled(l.bounds.bottomRight()))
                         .translated(-frame.topLeft());
            g.steadyFrost = true;
            g.borderRadius = BorderRadius::all(radius);
            engine::BoxShadow shadow;
            shadow.color = toEngineColor(scheme.shadow.withAlpha(0.04f));
            shadow.offset = Offset(0, 2);
            shadow.blurRadius = 8;
            g.shadows = {shadow};
            ViewPtr body = make<LiquidGlass>(
                editMenuGlassOf(scheme), g,
                make<engine::ClipRSuperellipse>(engine::Radius(radius, radius), stack));
            body = make<LiquidGlassFade>(
                opened, make<engine::Transform>(engine::Matrix::fromScale(s, s), body, origin));
            return make<engine::Stack>(
                std::vector<ViewPtr>{make<engine::Positioned>(
                    engine::Positioned::Insets{frame.left(), frame.top(), std::nullopt,
                                               std::nullopt, frame.width(), frame.height()},
                    body)},
                engine::Alignment::topLeft(), engine::StackFit::expand, engine::Clip::none);
        }
        Surface::Options pane;
        // These levels match the SurfaceScope set in buildPage, so the level announced to the
        // views inside is the one painted here.
        pane.color = SurfaceLevelExt::colorOf(
            scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card, scheme);
        pane.shape = AppShape::all(radius);
        pane.elevation = 3;
        pane.shadowColor = scheme.shadow.withAlpha(0.6f);
        pane.clipBehavior = engine::Clip::antiAlias;
        ViewPtr body = make<Surface>(pane, stack);
        // The opacity is held within 0 and 1, but the scale takes `o` as it is, so a spring that
        // passes 1 shows in the size alone.
        body = make<engine::Opacity>(
            std::clamp(o, 0.0, 1.0),
            make<engine::Transform>(engine::Matrix::fromScale(s, s), body, origin));
        return make<engine::Stack>(
            std::vector<ViewPtr>{make<engine::Positioned>(
                engine::Positioned::Insets{frame.left(), frame.top(), std::nullopt, std::nullopt,
                                           frame.width(), frame.height()},
                body)},
            engine::Alignment::topLeft(), engine::StackFit::expand, engine::Clip::none);
    }

    // Shows the first l.fitting items, then the chevron if some are left out. `l` must come from
    // the same list, since widths are looked up by index.
    ViewPtr buildBar(engine::BuildContext& context, const std::vector<PopupMenuItemPtr>& items,
                     const EditMenuLayout& l) {
        const ColorScheme& scheme = Theme::of(context)->scheme();
        const bool dark = scheme.isDark();
        std::vector<ViewPtr> cells;
        engine::TextStyle style = textStyleOf(context, AppTextStyle::subheadline);
        style.color = toEngineColor(scheme.onSurface);
        // The second bound covers an empty list, for which fittingCells reports one cell when less
        // than 8 is available.
        for (int i = 0; i < l.fitting && i < int(items.size()); ++i) {
            const PopupMenuItemPtr& item = items[size_t(i)];
            PressRegion::Options p;
            p.onPressed = item->onPressed;
            p.shape = AppShape::all(1000);
            p.overlay = overlayFor(dark);
            engine::Text::Options t;
            t.style = style;
            t.maxLines = 1;
            t.align = engine::TextAlign::center;
            ViewPtr cell = make<engine::Padding>(
                engine::EdgeInsets{2, 6, 2, 6},
                make<PressRegion>(p, make<engine::Center>(make<engine::Text>(item->label, t))));
            std::vector<ViewPtr> layers{cell};
            if (i > 0) {
                // A hairline on the seam that takes no width.
                engine::BoxDecoration line;
                line.color = toEngineColor(scheme.onSurface.withAlpha(0.14f));
                // Centred on the seam, half a unit into each cell, which needs the cell's stack to
                // be unclipped. A top of 13 and a height of 18 leave 13 below in the 44 high bar.
                layers.push_back(make<engine::Positioned>(
                    engine::Positioned::Insets{-0.5, 13.0, std::nullopt, std::nullopt, 1.0, 18.0},
                    make<engine::DecoratedBox>(line, make<engine::SizedBox>(1.0, 18.0))));
            }
            cells.push_back(make<engine::SizedBox>(
                l.cellWidths[size_t(i)], EditMenuLayout::kBarHeight,
                make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                                    engine::StackFit::expand, engine::Clip::none)));
        }
        if (!l.allFit) {
            auto self = weak(this);
            PressRegion::Options p;
            // Nothing in this state plays the controller backwards: once unfolded, the card lasts
            // until new commands reset it or the route ends.
            p.onPressed = [self] {
                if (self) {
                    self->unfold_->forward();
                }
            };
            p.shape = AppShape::all(18);
            p.color = scheme.onSurface.withAlpha(0.05f);
            p.overlay = overlayFor(dark);
            engine::SemanticsConfiguration sem;
            sem.isButton = true;
            sem.label = UiLocalizations::of(context).more();
            // Copied after onPressed is set, so that assistive technology triggers the same
            // unfolding as a press.
            sem.actions[engine::SemanticsAction::tap] = p.onPressed;
            // Takes up any spare width ahead of the chevron. With cells of 200 in total the bar is
            // 200 + 8 + 36 = 244 wide and the spacer is empty.
            cells.push_back(make<engine::Expanded>(make<engine::SizedBox>(0.0, 0.0)));
            cells.push_back(make<engine::Semantics>(
                sem, make<PressRegion>(
                         p, make<engine::SizedBox>(
                                36.0, 36.0,
                                make<engine::Center>(make<GlyphIcon>(
                                    chevron(), GlyphIcon::Options{{}, 18.0, scheme.onSurface}))))));
        }
        return make<engine::Padding>(engine::EdgeInsets{4, 0, 4, 0}, engine::row(std::move(cells)));
    }

    // Lists every command, including those already in the bar. The row height and the padding of 8
    // are what EditMenuLayout::of counts as 42 per row plus 16.
    ViewPtr buildCard(engine::BuildContext& context, const std::vector<PopupMenuItemPtr>& items) {
        const ColorScheme& scheme = Theme::of(context)->scheme();
        const bool dark = scheme.isDark();
        engine::TextStyle style = textStyleOf(context, AppTextStyle::body);
        style.color = toEngineColor(scheme.onSurface);
        std::vector<ViewPtr> rows;
        for (const PopupMenuItemPtr& item : items) {
            std::vector<ViewPtr> parts;
            if (item->glyph) {
                parts.push_back(
                    make<GlyphIcon>(item->glyph, GlyphIcon::Options{{}, 20.0, scheme.onSurface}));
                parts.push_back(make<engine::SizedBox>(12.0, 0.0));
            }
            engine::Text::Options t;
            t.style = style;
            t.maxLines = 1;
            // The card is at most 250 wide whatever the labels measure, so a long one must be cut:
            // 250 - 16 - 24 leaves 210, or 178 beside a glyph.
            t.overflow = engine::TextOverflow::ellipsis;
            parts.push_back(make<engine::Expanded>(make<engine::Text>(item->label, t)));
            PressRegion::Options p;
            p.onPressed = item->onPressed;
            p.shape = AppShape::all(16);
            p.overlay = overlayFor(dark);
            rows.push_back(make<engine::SizedBox>(
                std::nullopt, EditMenuLayout::kRowHeight,
                make<PressRegion>(p, make<engine::Padding>(engine::EdgeInsets{12, 0, 12, 0},
                                                           engine::row(std::move(parts))))));
        }
        return make<engine::Padding>(
            engine::EdgeInsets::all(8),
            engine::column(std::move(rows),
                           engine::columnConfig(engine::MainAxisAlignment::start,
                                                engine::CrossAxisAlignment::stretch,
                                                engine::MainAxisSize::min)));
    }

    EditMenuItemsPtr items_;
    engine::ListenerId itemsId_ = 0;
    engine::AnimationControllerPtr unfold_;
};

std::shared_ptr<engine::StateBase> EditMenu::createState() const {
    return std::make_shared<EditMenuState>();
}

}  // namespace

// Shares both notifiers with the caller, whose later changes to commands or anchor update the open
// menu without a new route.
EditMenuRoute::EditMenuRoute(EditMenuItemsPtr items, EditMenuAnchorPtr anchor, bool elevated)
    : PopupRoute({}), items(std::move(items)), anchor(std::move(anchor)), elevated(elevated) {}

// A pop acts on the navigator's top route, so the check keeps a late call from closing another
// route that was pushed over this one.
void EditMenuRoute::dismiss() {
    if (isCurrent() && navigator()) {
        navigator()->pop();
    }
}

// An empty box stands in for the barrier and takes no presses; closing is left to the listener in
// EditMenuState::build.
ViewPtr EditMenuRoute::buildModalBarrier(engine::BuildContext&) {
    return make<engine::SizedBox>(0.0, 0.0);
}

ViewPtr EditMenuRoute::buildPage(engine::BuildContext& context,
                                 const engine::DoubleAnimationPtr& animation,
                                 const engine::DoubleAnimationPtr&) {
    const bool dark = Theme::of(context)->scheme().isDark();
    // Needs the route to be owned by a shared_ptr already, as shared_from_this() does.
    auto self = std::static_pointer_cast<EditMenuRoute>(shared_from_this());
    ViewPtr menu = make<SurfaceScope>(dark ? SurfaceLevel::block : SurfaceLevel::card,
                                      make<EditMenu>(self, animation));
    if (elevated) {
        menu = make<ElevatedSurfaceTheme>(menu);
    }
    // A press on the menu is a press on the text it edits.
    return engine::TapRegion::inTextGroups(menu);
}

}  // namespace orlith
