/*
 * Lays out the simple screens' pages and draws the small controls on them, taking colours, text
 * scale and insets from the build context. A page body gives the page frame a builder; the frame
 * caps the width, and the builder then decides during layout between one column and two. The views
 * here keep no state: each build starts from their fields and the context. The scroll controller
 * is not made here either but looked up from the context, so the page around a body shares it.
 */
#include "app/views/simple/common.h"

#include <QFile>

#include "app/ui/app_image.h"
#include "app/views/simple/page_scroll.h"
#include "app/views/simple/style.h"
#include "engine/focus/focus_view.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/surface.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

namespace {

const orlith::ColorScheme& schemeOf(engine::BuildContext& context) {
    return orlith::BuildContextExtension::colorScheme(context);
}

// The fill depends on where the context sits, since the raised level is looked up from it before
// the colour. Icon tiles, plain buttons and badges share this, so they match when placed side by
// side.
orlith::Color raisedColorOf(engine::BuildContext& context) {
    return orlith::SurfaceLevelExt::colorOf(orlith::SurfaceContext::raisedSurfaceLevel(context),
                                            schemeOf(context));
}

// A fill in the pill shape behind `child`.
ViewPtr pill(orlith::Color color, ViewPtr child) {
    orlith::Surface::Options o;
    o.color = color;
    o.shape = orlith::AppShape::pill();
    return make<orlith::Surface>(o, std::move(child));
}

// The children fill the width, while the height is only what they need. The minimum main size
// matters because these columns sit in scroll views, where the height has no limit to fill.
ViewPtr stretchedColumn(std::vector<ViewPtr> children, double spacing) {
    engine::FlexConfig c = engine::columnConfig();
    c.crossAxisAlignment = engine::CrossAxisAlignment::stretch;
    c.mainAxisSize = engine::MainAxisSize::min;
    c.spacing = spacing;
    return engine::column(std::move(children), c);
}

// A vertical scroll view of one box with the given insets.
ViewPtr scrolling(engine::EdgeInsets insets, ViewPtr content,
                  engine::ScrollControllerPtr controller = nullptr) {
    engine::ScrollViewOptions options;
    options.controller = std::move(controller);
    return make<engine::CustomScrollView>(
        std::vector<ViewPtr>{make<engine::SliverPadding>(
            insets, make<engine::SliverToBoxAdapter>(std::move(content)))},
        std::move(options));
}

// Caps the width and leaves the height open. In a parent narrower than maxWidth the parent's width
// holds.
ViewPtr topCentre(double maxWidth, ViewPtr child) {
    return make<engine::Align>(
        engine::Alignment::topCenter(),
        make<engine::ConstrainedBox>(engine::BoxConstraints(0, maxWidth, 0, engine::kInfinity),
                                     std::move(child)));
}

}  // namespace

// ---- page frame ----

bool SimplePageFrame::isWide(engine::BuildContext& context,
                             const engine::BoxConstraints& constraints) {
    // Width is measured in units of text size, so large text falls back to one column sooner: 900
    // wide at a scale of 1.5 counts as 600. A scale of zero or less is taken as 1, which avoids
    // dividing by zero.
    const double scale = orlith::MediaQuery::textScaleOf(context);
    return constraints.maxWidth / (scale > 0 ? scale : 1.0) >= kWideWidth;
}

ViewPtr SimplePageFrame::build(engine::BuildContext&) const {
    // The builder sits inside the cap, so with wideLayout on it sees at most kMaxWidth, however
    // wide the window is. Without wideLayout it gets the full width it was given.
    ViewPtr content = make<engine::LayoutBuilder>(builder);
    if (!wideLayout)
        return content;
    return topCentre(kMaxWidth, std::move(content));
}

// ---- page body ----

ViewPtr SimplePageBody::build(engine::BuildContext& context) const {
    const engine::ScrollControllerPtr controller = SimplePageScroll::of(context);
    // The bar insets become part of the scroll padding instead of shrinking the view. Content can
    // pass behind the bars, yet the first and last items come to rest clear of them.
    const double top = orlith::BuildContextExtension::appBarInset(context);
    const double bottom = orlith::BuildContextExtension::bottomInset(context) + 32;
    if (!wideLayout) {
        // The side padding lies outside the cap, so the column stops growing at a page width of 18
        // + 560 + 18 = 596.
        return scrolling(engine::EdgeInsets{18, top + 6, 18, bottom},
                         topCentre(560, stretchedColumn(children, 14)), controller);
    }
    return make<SimplePageFrame>(
        true,
        [children = children, wideChildren = wideChildren, top, bottom, controller = controller](
            engine::BuildContext& c, const engine::BoxConstraints& constraints) -> ViewPtr {
            // Too narrow for two columns after all: this falls back to children, and wideChildren
            // plays no part.
            if (!SimplePageFrame::isWide(c, constraints))
                return scrolling(engine::EdgeInsets{16, top + 6, 16, bottom},
                                 stretchedColumn(children, 14), controller);
            // wideChildren replaces the ordinary list as a whole; without it the same children are
            // used for both layouts.
            const std::vector<ViewPtr>& list = wideChildren ? *wideChildren : children;
            const engine::EdgeInsets insets{32, top + 18, 32, bottom};
            // One item needs no second column. This also covers an empty list, for which front()
            // and begin() + 1 below would be invalid.
            if (list.size() <= 1)
                return scrolling(insets, stretchedColumn(list, 14), controller);
            engine::FlexConfig r = engine::rowConfig();
            r.crossAxisAlignment = engine::CrossAxisAlignment::start;
            r.spacing = 24;
            // The first item gets the left column to itself and the others are stacked on the
            // right: of four items, one goes left and three go right. The order of the list
            // therefore decides the layout.
            std::vector<ViewPtr> rest(list.begin() + 1, list.end());
            // Each column reads as one: Tab goes down the first before it starts the second.
            auto readAsOne = [](ViewPtr column) -> ViewPtr {
                // A focus scope of its own keeps Tab within the column until its last item. The
                // parentScope edge then lets it move on; without it, focus could go round inside
                // one column.
                engine::FocusOptions o;
                o.traversalEdgeBehavior = engine::TraversalEdgeBehavior::parentScope;
                o.directionalTraversalEdgeBehavior = engine::TraversalEdgeBehavior::parentScope;
                return make<engine::FocusScope>(std::move(o), std::move(column));
            };
            // Both columns share one scroll view and move together, with their tops aligned even
            // when their heights differ.
            return scrolling(
                insets,
                engine::row(
                    {make<engine::Expanded>(readAsOne(list.front())),
                     make<engine::Expanded>(readAsOne(stretchedColumn(std::move(rest), 14)))},
                    r),
                controller);
        });
}

// ---- section ----

ViewPtr SimpleSection::build(engine::BuildContext& context) const {
    SimpleTextOptions muted;
    muted.muted = true;
    const engine::TextStyle caption = simpleTextStyleOf(context, SimpleTextStyle::caption, muted);
    // Title and footer are added only when set. The spacing lies between the parts present, so a
    // missing one leaves no gap.
    std::vector<ViewPtr> parts;
    if (title)
        parts.push_back(
            make<engine::Padding>(orlith::EdgeInsetsGeometry::directionalOnly(4, 0, 0, 0)
                                      .resolve(engine::Directionality::of(context)),
                                  engine::text(*title, caption)));
    parts.push_back(orlith::generateGroup(children));
    if (footer)
        parts.push_back(make<engine::Padding>(engine::EdgeInsets::symmetric(4, 0),
                                              engine::text(*footer, caption)));
    return stretchedColumn(std::move(parts), 10);
}

// ---- icon tile ----

std::optional<QString> SimpleIcon::flagAssetOf(const QString& countryCode) {
    // Accepts exactly two capital ASCII letters: "JP" gives assets/images/flags/JP.svg, while "jp"
    // and "JPN" give nothing. The code goes straight into the asset path, so the check also keeps
    // separators and dots out of it.
    if (countryCode.size() != 2)
        return std::nullopt;
    for (QChar ch : countryCode)
        if (ch < QLatin1Char('A') || ch > QLatin1Char('Z'))
            return std::nullopt;
    return QStringLiteral("assets/images/flags/") + countryCode + QStringLiteral(".svg");
}

ViewPtr SimpleIcon::build(engine::BuildContext& context) const {
    const orlith::ColorScheme& scheme = schemeOf(context);
    orlith::GlyphIcon::Options g;
    g.size = 20;
    g.color = highlighted ? scheme.primary : scheme.onSurfaceVariant;
    // The glyph is built in every case, because it doubles as the fallback when a flag image
    // cannot be shown.
    ViewPtr content = make<orlith::GlyphIcon>(glyph, g);
    bool flag = false;
    if (countryCode) {
        if (const auto asset = flagAssetOf(*countryCode)) {
            AppSvg::Options o;
            o.fit = ImageFit::cover;
            o.fallback = content;
            content = make<AppSvg>(ImageSource::asset(*asset), engine::Size(40, 40), o);
            // Means that the code had a valid form, not that the image was loaded, so the edge
            // below is drawn around the fallback glyph too.
            flag = true;
        }
    }
    ViewPtr tile = make<engine::ClipRSuperellipse>(
        engine::Radius::circular(16),
        make<engine::ColoredBox>(orlith::toEngineColor(raisedColorOf(context)),
                                 make<engine::Center>(std::move(content))));
    if (flag) {
        // A hairline edge keeps a flag's white field (Japan's, Korea's) apart from a white card.
        orlith::Surface::Options edge;
        // The same radius as the clip above, so the line follows the tile's corners. It is aligned
        // inside, which keeps the tile at 40 by 40.
        orlith::RoundedSuperellipseBorder shape = orlith::AppShape::all(16);
        shape.side =
            orlith::BorderSide{scheme.onSurface.withAlpha(0.14f), 1, orlith::BorderStyle::solid,
                               orlith::BorderSide::kAlignInside};
        edge.shape = shape;
        tile = make<orlith::Surface>(edge, std::move(tile));
    }
    return make<engine::SizedBox>(40.0, 40.0, std::move(tile));
}

// ---- action button ----

ViewPtr SimpleActionButton::build(engine::BuildContext& context) const {
    const orlith::ColorScheme& scheme = schemeOf(context);
    const orlith::Color fill = options.prominent ? scheme.primary : raisedColorOf(context);
    const orlith::Color ink = options.prominent ? scheme.onPrimary : scheme.onSurface;
    SimpleTextOptions t;
    t.strong = options.prominent;
    engine::TextStyle label = simpleTextStyleOf(context, SimpleTextStyle::body, t);
    label.color.reset();  // the button's foreground, which knows the disabled state

    orlith::ButtonStyle::From s;
    s.backgroundColor = fill;
    // The disabled colours are the same for prominent and plain buttons, so a disabled one no
    // longer shows which kind it is.
    s.disabledBackgroundColor = scheme.onSurface.withAlpha(0.12f);
    s.foregroundColor = ink;
    s.disabledForegroundColor = scheme.onSurface.withAlpha(0.38f);
    s.minimumSize = engine::Size(0, 40);
    // Keeps the tap target from adding space around the button, so the minimum height of 40 is
    // also what the layout sees.
    s.tapTargetSize = orlith::TapTargetSize::shrinkWrap;
    s.visualDensity = orlith::VisualDensity::standard();
    s.padding = orlith::EdgeInsetsGeometry::symmetric(14, 10);
    s.textStyle = label;
    s.iconSize = 16;

    orlith::LabelButtonOptions o;
    // An empty onPressed is what disables the button. The busy flag below changes nothing but the
    // icon, so a caller that wants no second tap must clear onPressed as well.
    o.onTap = options.onPressed;
    o.style = orlith::ButtonStyle::from(s);
    // Busy wins over the glyph. The spinner takes the same 16 by 16 box, so a button with a glyph
    // keeps its width when work starts.
    if (options.busy) {
        o.icon = make<engine::SizedBox>(16.0, 16.0, make<orlith::ActivityIndicator>(16.0));
    } else if (options.glyph) {
        orlith::GlyphIcon::Options g;
        g.size = 16;
        o.icon = make<orlith::GlyphIcon>(options.glyph, g);
    }
    // The local text style hides the member of the same name, hence this->label for the words.
    return make<orlith::FilledButton>(std::move(o), engine::text(this->label, label));
}

// ---- status badge ----

ViewPtr SimpleStatusBadge::build(engine::BuildContext& context) const {
    const orlith::ColorScheme& scheme = schemeOf(context);
    const orlith::Color tone =
        active ? orlith::ColorSchemeExtension::success(scheme) : scheme.primary;
    engine::TextStyle style = simpleTextStyleOf(context, SimpleTextStyle::badge);
    style.color = orlith::toEngineColor(tone);
    engine::FlexConfig r = engine::rowConfig();
    r.mainAxisSize = engine::MainAxisSize::min;
    r.spacing = 5;
    // The radius is half of the side, which turns the 5 by 5 square into a dot in the colour of
    // the text.
    ViewPtr dot = make<engine::SizedBox>(
        5.0, 5.0,
        make<engine::ClipRSuperellipse>(engine::Radius::circular(2.5),
                                        make<engine::ColoredBox>(orlith::toEngineColor(tone))));
    // The row is only as wide as its content, yet the flexible label can give way when the badge
    // has less room than its text needs; the dot keeps its size.
    return pill(raisedColorOf(context),
                make<engine::Padding>(
                    engine::EdgeInsets::symmetric(9, 4),
                    engine::row({dot, make<engine::Flexible>(engine::text(label, style))}, r)));
}

}  // namespace velquin
