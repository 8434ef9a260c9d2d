// Motion frozen at chosen moments: the elastic press at rest, pressed and pulled, and the card
// route's push and covered looks.

#include "engine/animation/simulation.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith::gallery {

namespace {
using engine::make;
using engine::Offset;
using engine::ViewPtr;

// A value held still, with the status a running route would report.
class Frozen final : public engine::Animation<double> {
public:
    Frozen(double value, engine::AnimationStatus status) : value_(value), status_(status) {}
    double value() const override { return value_; }
    engine::AnimationStatus status() const override { return status_; }

private:
    double value_;
    engine::AnimationStatus status_;
};

engine::DoubleAnimationPtr frozen(double v, engine::AnimationStatus s) {
    return std::make_shared<Frozen>(v, s);
}

ViewPtr surfaceOf(Color color, double radius, ViewPtr child) {
    Surface::Options o;
    o.color = color;
    o.shape = AppShape::all(radius);
    return make<Surface>(o, std::move(child));
}

ViewPtr label(engine::BuildContext& c, const QString& text, Color color) {
    engine::TextStyle s = textStyleOf(c, AppTextStyle::subheadline, true);
    s.color = toEngineColor(color);
    engine::Text::Options o;
    o.style = s;
    o.maxLines = 1;
    o.overflow = engine::TextOverflow::ellipsis;
    return make<engine::Text>(text, o);
}

// A pill as the kit's tonal buttons draw it.
ViewPtr pill(engine::BuildContext& c, const QString& text) {
    const ColorScheme& s = Theme::of(c)->scheme();
    return make<engine::Center>(
        surfaceOf(s.secondaryContainer, 1000,
                  make<engine::Padding>(engine::EdgeInsets::symmetric(18, 10),
                                        label(c, text, s.onSecondaryContainer))));
}

// A small page: a title and a few rows on the page surface.
ViewPtr miniPage(engine::BuildContext& c, const QString& title, int shade) {
    const ColorScheme& s = Theme::of(c)->scheme();
    const UiLocalizations& t = UiLocalizations::of(c);
    std::vector<ViewPtr> rows{make<engine::Padding>(engine::EdgeInsets::only(10, 12, 10, 8),
                                                    label(c, title, s.onSurface))};
    const QString names[] = {t.copy(), t.paste(), t.search(), t.more()};
    for (int i = 0; i < 4; ++i) {
        rows.push_back(make<engine::Padding>(
            engine::EdgeInsets::only(8, 3, 8, 3),
            surfaceOf(SurfaceLevelExt::colorOf(shade ? SurfaceLevel::inset : SurfaceLevel::card, s),
                      8,
                      make<engine::SizedBox>(
                          std::nullopt, 30.0,
                          make<engine::Align>(
                              engine::Alignment::centerLeft(),
                              make<engine::Padding>(engine::EdgeInsets::symmetric(8, 0),
                                                    label(c, names[i], s.onSurfaceVariant)))))));
    }
    return make<engine::ColoredBox>(
        toEngineColor(SurfaceLevelExt::colorOf(SurfaceLevel::page, s)),
        engine::column(std::move(rows), engine::columnConfig(engine::MainAxisAlignment::start,
                                                             engine::CrossAxisAlignment::stretch)));
}

// Two pages: the one below covered by `s`, the one above arriving at `a`.
ViewPtr cardScreen(engine::BuildContext& c, double a, double s, bool recedes) {
    using engine::AnimationStatus;
    const auto receding = std::make_shared<engine::ValueNotifier<bool>>(recedes);
    const auto none = std::make_shared<engine::ValueNotifier<double>>(0.0);
    const UiLocalizations& t = UiLocalizations::of(c);
    const AnimationStatus sStatus = s <= 0 ? AnimationStatus::dismissed : AnimationStatus::forward;
    ViewPtr below =
        make<CardTransition>(frozen(1, AnimationStatus::completed), frozen(s, sStatus), none, none,
                             0.0, std::nullopt, receding, miniPage(c, t.back(), 0));
    std::vector<ViewPtr> layers{engine::Positioned::fill(below)};
    if (a > 0) {
        layers.push_back(engine::Positioned::fill(make<CardTransition>(
            frozen(a, a >= 1 ? AnimationStatus::completed : AnimationStatus::forward),
            frozen(0, AnimationStatus::dismissed), none, none, 0.0, std::nullopt,
            std::make_shared<engine::ValueNotifier<bool>>(false), miniPage(c, t.more(), 1))));
    }
    return make<engine::SizedBox>(
        150.0, 230.0,
        make<engine::ClipRect>(make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                                                   engine::StackFit::expand)));
}

// The push's value at a time, with the deferral's one-frame head start.
double pushAt(int ms) {
    const engine::SpringSimulation sim(pushSpring(), 0, 1, 9, routeSettleTolerance());
    const double t = ms / 1000.0 + 1.0 / 60;
    return std::min(1.0, sim.x(t));
}

}  // namespace

GallerySheet elasticPressSheet() {
    auto build = [] {
        SheetBuilder b("Elastic press");
        const std::vector<SheetBuilder::Column> columns{
            {"rest"}, {"pressed"}, {"pulled right"}, {"pulled up"}};
        b.section(
            "Swell and pull", columns,
            [](engine::BuildContext& c) {
                const UiLocalizations& t = UiLocalizations::of(c);
                // Pulls as a pointer 40 px beyond the press gives them.
                const double limit = 0.21875 * 40;
                const double pulled = rubberBand(40, limit);
                auto row = [&](const QString& name, double growth) {
                    auto cell = [&](double lift, Offset pull) {
                        return ViewPtr(make<engine::Center>(
                            make<PressTransform>(lift, lift, pull, pill(c, name), growth)));
                    };
                    return SheetBuilder::Row{
                        name,
                        {cell(0, {}), cell(1, {}), cell(1, {pulled, 0}), cell(1, {0, -pulled})}};
                };
                return std::vector<SheetBuilder::Row>{row(t.paste(), 16), row(t.close(), 4)};
            },
            2, 170, 80);
        return b.finish();
    };
    return {"elastic-press", {900, 300}, build};
}

GallerySheet cardRouteSheet() {
    auto build = [] {
        SheetBuilder b("Card route");
        b.section(
            "Push", {{"0 ms"}, {"100 ms"}, {"200 ms"}, {"300 ms"}},
            [](engine::BuildContext& c) {
                std::vector<ViewPtr> cells;
                for (int ms : {0, 100, 200, 300}) {
                    const double v = pushAt(ms);
                    cells.push_back(cardScreen(c, v, v, false));
                }
                return std::vector<SheetBuilder::Row>{{"card", cells}};
            },
            1, 170, 250);
        b.section(
            "Covered", {{"by a card"}, {"by a container"}, {"half by a card"}},
            [](engine::BuildContext& c) {
                return std::vector<SheetBuilder::Row>{
                    {"page below",
                     {cardScreen(c, 0, 1, false), cardScreen(c, 0, 1, true),
                      cardScreen(c, 0, 0.5, false)}}};
            },
            1, 170, 250);
        return b.finish();
    };
    return {"card-route", {900, 700}, build};
}

}  // namespace orlith::gallery
