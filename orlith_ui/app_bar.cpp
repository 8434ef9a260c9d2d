/*
 * Builds the bars at the top of a screen and the fading scrim behind floating ones. AppBar lays
 * out leading view, title and actions at a fixed height below the top inset. ScaffoldBar shows a
 * built bar as it is when docked, or wraps it in a FloatingHeader, and can hang a loading strip
 * under it. FloatingHeaderBody places such a header, and perhaps a foot, over a scrolling or fixed
 * body. Closures that run after build capture copies of the fields they need.
 */
#include "orlith_ui/app_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/curves.h"
#include "engine/views/basic.h"
#include "engine/views/icon_theme.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/bar_item_presence.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/scaffold.h"
#include "orlith_ui/sheet_scope.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_data.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

namespace {

constexpr double kBarButton = 44;
constexpr double kScrimAlpha = 0.9;

engine::EdgeInsets paddingOf(engine::BuildContext& context) {
    // With no MediaQuery above, the insets count as zero.
    const MediaQueryData* media = MediaQuery::maybeOf(context, MediaQueryAspect::padding);
    return media ? media->padding : engine::EdgeInsets{};
}

bool mobileOf(engine::BuildContext& context) {
    return BuildContextExtension::isMobileView(context);
}

// Turns an sRGB component in the range 0 to 1 into linear light, as the WCAG luminance formula
// needs: 0.5 becomes about 0.214.
double channel(float c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double appBarLeadingWidth(bool compact) {
    // 76 when compact and 84 otherwise. The margins of 16 and 20 equal the container edge in
    // spaceOf, so change them together.
    return kBarButton + 2 * (compact ? 16.0 : 20.0);
}

double AppBarActionEdgeExt::spaceOf(AppBarActionEdge edge, engine::BuildContext& context,
                                    bool mobile) {
    if (edge == AppBarActionEdge::leading) {
        // A padded tap target counts for 4 of the gap: on mobile 4 - 4 leaves 0, elsewhere 8 - 4
        // leaves 4.
        const double tapPadding =
            Theme::of(context)->tapTargetSize() == TapTargetSize::padded ? 4.0 : 0.0;
        return (mobile ? 4.0 : 8.0) - tapPadding;
    }
    return isCompactBar(context, mobile) ? 16.0 : 20.0;
}

bool darkStatusIconsOn(Color color) {
    const double l =
        0.2126 * channel(color.r()) + 0.7152 * channel(color.g()) + 0.0722 * channel(color.b());
    // True from a luminance of about 0.337 upwards: white gives 1.1025, mid grey (0.5 per channel)
    // about 0.07. Black and white would contrast equally at 0.0525, so the higher limit keeps
    // light icons on medium tones.
    return (l + 0.05) * (l + 0.05) > 0.15;
}

// ---- FloatingHeader ----

engine::Gradient FloatingHeader::scrimOf(double height) const {
    // The share of the box where the fade begins; the overhang is left out of the solid part.
    // Height 100, overhang 20 and solidFraction 0.5 give 40 / 100 = 0.4. A zero height gives 0
    // instead of a division by zero.
    const double c = height > 0 ? (height - overhang) * solidFraction / height : 0.0;
    std::vector<double> stops{0.0};
    std::vector<engine::Color> colors{toEngineColor(color.withAlpha(float(kScrimAlpha)))};
    // Nine stops run from c to 1, approximating the eased curve with straight pieces. The first
    // repeats the full alpha of stop 0, so the colour stays even down to c; the last is fully
    // transparent.
    for (int i = 0; i <= 8; ++i) {
        const double t = i / 8.0;
        stops.push_back(c + (1 - c) * t);
        const double a = kScrimAlpha * (1 - engine::curves::easeInOut->transform(t));
        colors.push_back(toEngineColor(color.withAlpha(float(std::clamp(a, 0.0, 1.0)))));
    }
    return engine::Gradient::linear(engine::Alignment::topCenter(),
                                    engine::Alignment::bottomCenter(), std::move(colors),
                                    std::move(stops));
}

ViewPtr FloatingHeader::build(engine::BuildContext&) const {
    // LayoutBuilder calls the closure at layout time, so it holds its own copy of the header
    // rather than a pointer to this one.
    const FloatingHeader self = *this;
    ViewPtr scrim = make<engine::LayoutBuilder>(
        [self](engine::BuildContext&, const engine::BoxConstraints& c) -> ViewPtr {
            engine::BoxDecoration d;
            // The gradient needs the real box height, known only at layout. An unbounded height
            // counts as 0, and the fade then starts at the top.
            d.gradient = self.scrimOf(std::isfinite(c.maxHeight) ? c.maxHeight : 0.0);
            return make<engine::DecoratedBox>(d);
        });
    // The child gives the stack its size, and the scrim is painted behind it, reaching `overhang`
    // further down. Clip::none keeps that part visible, and IgnorePointer lets taps pass through
    // it to the content below.
    return make<engine::Stack>(
        std::vector<ViewPtr>{
            make<engine::Positioned>(engine::Positioned::Insets{0, 0, 0, -overhang, {}, {}},
                                     make<engine::IgnorePointer>(std::move(scrim))),
            child,
        },
        engine::Alignment::topLeft(), engine::StackFit::loose, engine::Clip::none);
}

// ---- FloatingHeaderBody ----

ViewPtr FloatingHeaderBody::build(engine::BuildContext&) const {
    // List order is paint order: the header lies over the body, the foot over both. With an
    // overhang of 0 and a fraction of 0.5, the scrim is even over the upper half and ends at the
    // header's lower edge.
    std::vector<ViewPtr> layers{
        body,
        make<engine::Positioned>(engine::Positioned::Insets{0, 0, 0, {}, {}, {}},
                                 make<FloatingHeader>(color, 0.5, 0.0, header)),
    };
    if (foot) {
        layers.push_back(make<engine::Positioned>(
            engine::Positioned::Insets{0, {}, 0, 0, {}, {}},
            make<SheetOverhangLift>(make<Surface>(Surface::Options{}, foot))));
    }
    return make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                               engine::StackFit::loose, engine::Clip::none);
}

// ---- ScaffoldBar ----

ViewPtr ScaffoldBar::build(engine::BuildContext&) const {
    const bool isDocked = docked;
    const Builder build = builder;
    auto barOf = [isDocked, build](engine::BuildContext& c) -> ViewPtr {
        ViewPtr bar = build ? build(c) : make<engine::SizedBox>(std::nullopt, std::nullopt);
        if (isDocked) {
            return bar;
        }
        // The solid part ends where the top inset does if the bar is kFloatingHeight + t high: an
        // inset of 24 gives 24 even units, then the fade. Without an inset the fade starts at the
        // top.
        const double t = paddingOf(c).top;
        const Color page = SurfaceLevelExt::colorOf(SurfaceLevel::page, Theme::of(c)->scheme());
        return make<FloatingHeader>(page, t / (kFloatingHeight + t), kScrimOverhang, bar);
    };
    // With a listenable, each notification runs the builder again; otherwise it runs when the
    // Builder itself is built.
    ViewPtr bar = listenable ? ViewPtr(make<engine::AnimatedBuilder>(
                                   listenable, [barOf](engine::BuildContext& c,
                                                       const ViewPtr&) { return barOf(c); }))
                             : ViewPtr(make<engine::Builder>(barOf));
    std::vector<ViewPtr> layers{bar};
    // The strip is 3 high with its bottom at -3, so it hangs just below the bar without adding to
    // its height; Clip::none below keeps it visible. A change of the flag rebuilds only the strip.
    if (loading) {
        auto flag = loading;
        layers.push_back(make<engine::Positioned>(
            engine::Positioned::Insets{0, {}, 0, -3.0, {}, 3.0},
            make<engine::AnimatedBuilder>(flag, [flag](engine::BuildContext&, const ViewPtr&) {
                return make<LoadingBar>(flag->value());
            })));
    }
    return make<engine::Stack>(std::move(layers), engine::Alignment::bottomCenter(),
                               engine::StackFit::loose, engine::Clip::none);
}

// ---- AppBar ----

namespace {

// Lays the toolbar out `height` high at the bottom of an area as wide as allowed.
class ToolbarLayout final : public engine::SingleChildLayoutDelegate {
public:
    explicit ToolbarLayout(double height) : height_(height) {}
    engine::Size getSize(const engine::BoxConstraints& c) const override {
        return {c.maxWidth, height_};
    }
    engine::BoxConstraints getConstraintsForChild(const engine::BoxConstraints& c) const override {
        return c.tighten(std::nullopt, height_);
    }
    engine::Offset getPositionForChild(engine::Size size, engine::Size child) const override {
        return {0, size.height() - child.height()};
    }
    bool shouldRelayout(const engine::SingleChildLayoutDelegate& old) const override {
        // Height is the only input to the layout. The cast requires that the old delegate is a
        // ToolbarLayout too.
        return static_cast<const ToolbarLayout&>(old).height_ != height_;
    }

private:
    double height_;
};

}  // namespace

ViewPtr AppBar::build(engine::BuildContext& context) const {
    const ColorScheme& scheme = Theme::of(context)->scheme();
    const bool mobile = mobileOf(context);
    const double spacing = options.titleSpacing.value_or(16);
    const double height = options.toolbarHeight.value_or(72);

    ViewPtr title;
    if (options.title) {
        engine::TextStyle style = options.titleTextStyle.value_or([&] {
            engine::TextStyle s = textStyleOf(context, AppTextStyle::title3);
            s.color = toEngineColor(scheme.onSurface);
            return s;
        }());
        // Assistive technology gets the title as a heading and as the name of the screen.
        engine::SemanticsConfiguration header;
        header.isHeader = true;
        header.namesRoute = true;
        title = make<engine::Semantics>(
            header, make<engine::DefaultTextStyle>(style, options.title, 1,
                                                   engine::TextOverflow::ellipsis));
    }
    std::vector<ViewPtr> row;
    if (options.leading) {
        // The fixed width makes the title start at the same place whatever the leading view's own
        // width.
        row.push_back(make<engine::SizedBox>(appBarLeadingWidth(isCompactBar(context, mobile)),
                                             std::nullopt, options.leading));
    }
    const bool centred = options.centerTitle.value_or(false);
    const double start = spacing;
    // The gap at the end separates the title from the actions, so it goes when there are none.
    const double end = options.actions.empty() ? 0.0 : spacing;
    // Stays in the row even without a title, since it pushes the actions to the far edge. A
    // centred title is centred in the space left over, not in the bar: in a bar 400 wide with a
    // leading width of 76, spacing 16 and no actions, its middle is at 246.
    row.push_back(make<engine::Expanded>(
        title ? ViewPtr(make<engine::Padding>(
                    engine::EdgeInsets{start, 0, end, 0},
                    make<engine::Align>(
                        centred ? engine::Alignment::center() : engine::Alignment::centerLeft(),
                        title)))
              : ViewPtr(make<engine::SizedBox>(std::nullopt, std::nullopt))));
    if (!options.actions.empty()) {
        // This nearer theme overrides the toolbar's for the actions, which get the quieter colour;
        // the leading view keeps onSurface.
        engine::IconThemeData icons;
        icons.size = 24;
        icons.color = toEngineColor(scheme.onSurfaceVariant);
        row.push_back(make<engine::IconTheme>(
            icons, make<engine::Flex>(engine::rowConfig(engine::MainAxisAlignment::end,
                                                        engine::CrossAxisAlignment::center,
                                                        engine::MainAxisSize::min),
                                      options.actions)));
    }
    engine::IconThemeData icons;
    icons.size = 24;
    icons.color = toEngineColor(scheme.onSurface);
    engine::TextStyle body = textStyleOf(context, AppTextStyle::subheadline);
    body.color = toEngineColor(scheme.onSurface);
    ViewPtr toolbar = make<engine::IconTheme>(
        icons, make<engine::DefaultTextStyle>(
                   body, make<engine::Flex>(engine::rowConfig(), std::move(row))));
    toolbar = make<engine::CustomSingleChildLayout>(std::make_shared<ToolbarLayout>(height),
                                                    std::move(toolbar));
    // Clipping comes before the inset padding, so it cuts at the toolbar's own edge and not at the
    // top of the screen.
    if (options.clipBehavior != engine::Clip::none) {
        toolbar = make<engine::ClipRect>(std::move(toolbar), options.clipBehavior);
    }
    // The inset adds to the toolbar height: 72 with an inset of 24 makes a bar 96 high.
    toolbar = make<engine::Padding>(engine::EdgeInsets{0, paddingOf(context).top, 0, 0},
                                    std::move(toolbar));
    engine::SemanticsConfiguration group;
    // Keeps the title and the buttons as separate semantics nodes instead of merging them into
    // one.
    group.explicitChildNodes = true;
    // The height factor of 1.0 makes Align as high as the toolbar instead of filling the height on
    // offer.
    return make<engine::Semantics>(
        group, make<Surface>(Surface::Options{}, make<engine::Align>(engine::Alignment::topCenter(),
                                                                     toolbar, std::nullopt, 1.0)));
}

ViewPtr AppBarActionButton::build(engine::BuildContext&) const {
    IconButton::Options o;
    o.tooltip = data.tooltip;
    // While loading, onPressed stays unset, so a tap cannot start the action a second time.
    if (data.isLoading) {
        o.icon = make<ActivityIndicator>(24.0);
    } else {
        if (data.onPressed) {
            auto tap = data.onPressed;
            o.onPressed = [tap] { (*tap)(); };
        }
        // A given icon wins over the data's glyph.
        o.icon = make<BarItemGlyph>(icon ? icon : make<GlyphIcon>(data.glyph));
    }
    return make<IconButton>(std::move(o));
}

// Adds only width, 16 in a compact bar and 20 otherwise; its zero height leaves the row's height
// alone.
ViewPtr ActionEdgeGap::build(engine::BuildContext& context) const {
    return make<engine::SizedBox>(
        AppBarActionEdgeExt::spaceOf(AppBarActionEdge::container, context, mobileOf(context)), 0.0);
}

}  // namespace orlith
