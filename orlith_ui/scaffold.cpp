#include "orlith_ui/scaffold.h"

#include "engine/views/basic.h"
#include "orlith_ui/form_sheet.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/sheet_scope.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_data.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

namespace {

// A bottom sheet's corners on displays without rounded corners.
constexpr double kSheetCornerRadius = 28;

MediaQueryData mediaOf(engine::BuildContext& context) {
    const MediaQueryData* media = MediaQuery::maybeOf(context);
    return media ? *media : MediaQueryData{};
}

// Insets `child` by the chosen safe insets and hides them from the media it sees.
ViewPtr safeArea(bool top, ViewPtr child) {
    return make<engine::Builder>([top, child](engine::BuildContext& context) -> ViewPtr {
        MediaQueryData media = mediaOf(context);
        const engine::EdgeInsets p = media.padding;
        const engine::EdgeInsets used{p.left, top ? p.top : 0.0, p.right, 0.0};
        media.padding = {0, top ? 0.0 : p.top, 0, p.bottom};
        return make<engine::Padding>(used, make<MediaQuery>(media, child));
    });
}

engine::FlexConfig minColumn() {
    return engine::columnConfig(engine::MainAxisAlignment::start,
                                engine::CrossAxisAlignment::stretch, engine::MainAxisSize::min);
}

// The bar over the body: the body fills the frame down to the keyboard's top edge and sees the
// bar's height as its top inset; the bar sees the window's own metrics.
class ScaffoldFrame final : public engine::StatelessView {
public:
    ScaffoldFrame(ScaffoldBarPtr bar, ViewPtr body)
        : StatelessView(nullptr), bar(std::move(bar)), body(std::move(body)) {}
    ScaffoldBarPtr bar;
    ViewPtr body;

    ViewPtr build(engine::BuildContext& context) const override {
        const MediaQueryData media = mediaOf(context);
        const double height = bar ? media.padding.top + bar->preferredHeight() : 0.0;
        MediaQueryData bodyMedia = media;
        if (bar) {
            bodyMedia.padding.top = height;
        }
        std::vector<ViewPtr> layers{make<engine::Positioned>(
            engine::Positioned::Insets{0, 0, 0, media.viewInsets.bottom, {}, {}},
            make<MediaQuery>(bodyMedia, body))};
        if (bar) {
            MediaQueryData barMedia = media;
            barMedia.padding.bottom = 0;
            layers.push_back(make<engine::Positioned>(
                engine::Positioned::Insets{0, 0, 0, {}, {}, {}},
                make<engine::ConstrainedBox>(
                    engine::BoxConstraints{0, engine::kInfinity, 0, height},
                    make<MediaQuery>(barMedia, bar))));
        }
        return make<Surface>(
            Surface::Options{Theme::of(context)->scaffoldBackgroundColor(), std::nullopt,
                             engine::Clip::none, 0, std::nullopt, true},
            make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                                engine::StackFit::expand, engine::Clip::none));
    }
};

// The body is built during layout, behind a layout boundary: relayout inside the page stops
// there.
ViewPtr bodyScope(ViewPtr child) {
    return make<engine::LayoutBuilder>(
        [child](engine::BuildContext&, const engine::BoxConstraints&) { return child; });
}

}  // namespace

ViewPtr AppBarClearance::build(engine::BuildContext& context) const {
    MediaQueryData media = mediaOf(context);
    media.padding.top = 0;
    return make<engine::Padding>(
        engine::EdgeInsets{0, BuildContextExtension::appBarInset(context), 0, 0},
        make<MediaQuery>(media, make<FloatingBarScope>(0.0, child)));
}

ViewPtr OrlithScaffold::build(engine::BuildContext& context) const {
    const SheetProvider* sheet = SheetProvider::of(context);
    const bool bottomSheet = sheet && sheet->type == SheetType::bottomSheet;
    const bool compact = bottomSheet || (sheet && sheet->type == SheetType::formSheet);
    const double bottom = BottomInsetScope::of(context);
    const bool shrinkWraps = compact && !SheetOverhangScope::fillsDetentOf(context);

    const ViewPtr body = parts.body ? parts.body : make<engine::SizedBox>(0.0, 0.0);
    ViewPtr inner = make<engine::Builder>([=](engine::BuildContext& c) -> ViewPtr {
        const double inset = compact ? kCompactBarInset : mediaOf(c).padding.top;
        ViewPtr column = make<engine::Flex>(
            engine::columnConfig(
                engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                shrinkWraps ? engine::MainAxisSize::min : engine::MainAxisSize::max),
            std::vector<ViewPtr>{make<engine::Flexible>(
                make<FloatingBarScope>(inset, body), 1,
                shrinkWraps ? engine::FlexFit::loose : engine::FlexFit::tight)});
        return make<FloatingBarScope>(inset, std::move(column));
    });
    inner = safeArea(compact, std::move(inner));
    if (parts.foot) {
        inner = make<BottomInsetScope>(bottom + kFootHeight, std::move(inner));
    }

    if (compact) {
        const Color header =
            SurfaceLevelExt::colorOf(SurfaceLevel::page, Theme::of(context)->scheme());
        ViewPtr bar = parts.appBar;
        ViewPtr page = make<FloatingHeaderBody>(header, make<SheetToolBar>(bar, bottomSheet),
                                                std::move(inner), parts.foot);
        if (parts.footActions) {
            page = make<engine::Flex>(
                minColumn(),
                std::vector<ViewPtr>{make<engine::Flexible>(std::move(page), 1,
                                                            shrinkWraps ? engine::FlexFit::loose
                                                                        : engine::FlexFit::tight),
                                     parts.footActions});
        }
        if (!shrinkWraps) {
            return make<ScaffoldFrame>(nullptr, std::move(page));
        }
        ViewPtr wrapped = make<engine::Flex>(
            minColumn(), std::vector<ViewPtr>{make<engine::Flexible>(std::move(page))});
        if (bottomSheet) {
            wrapped = make<engine::ClipRSuperellipse>(
                engine::Radius{kSheetCornerRadius, kSheetCornerRadius}, std::move(wrapped));
        }
        return wrapped;
    }

    ViewPtr content = std::move(inner);
    if (parts.foot) {
        content = make<engine::Stack>(
            std::vector<ViewPtr>{
                content, make<engine::Align>(engine::Alignment::bottomCenter(), parts.foot)},
            engine::Alignment::topLeft(), engine::StackFit::expand, engine::Clip::hardEdge);
    }
    return make<ScaffoldFrame>(parts.appBar, bodyScope(std::move(content)));
}

}  // namespace orlith
