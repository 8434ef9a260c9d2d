// Motion frozen at chosen moments: the elastic press at rest, pressed and pulled, the card
// route's push and covered looks, and the open container's transform.

#include "engine/animation/simulation.h"
#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/open_container.h"
#include "orlith_ui/open_container_route.h"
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
    // Value and status are stored as given and not checked against each other, so the caller has
    // to pass a pair that a real route could report.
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

// Long text ends in an ellipsis, which keeps translated labels inside the small pages and pills.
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
    // The Center lets the pill keep its own size in a larger cell. A radius of 1000 is far more
    // than half its height, which asks for fully round ends at any text size.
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
    // The loop below runs to 4, so it must change along with this list.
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
    // One notifier that stays at 0, shared by both transitions.
    const auto none = std::make_shared<engine::ValueNotifier<double>>(0.0);
    const UiLocalizations& t = UiLocalizations::of(c);
    // The status follows from `s` alone. At 1 it is still forward, unlike the arriving page, whose
    // status becomes completed once `a` reaches 1.
    const AnimationStatus sStatus = s <= 0 ? AnimationStatus::dismissed : AnimationStatus::forward;
    // The lower page has itself arrived, hence 1 and completed; only its second animation, the
    // covering, varies.
    ViewPtr below =
        make<CardTransition>(frozen(1, AnimationStatus::completed), frozen(s, sStatus), none, none,
                             0.0, std::nullopt, receding, miniPage(c, t.back(), 0));
    std::vector<ViewPtr> layers{engine::Positioned::fill(below)};
    // With `a` at 0 the upper page is left out altogether, so the "Covered" cells show the lower
    // page without anything over it.
    if (a > 0) {
        layers.push_back(engine::Positioned::fill(make<CardTransition>(
            frozen(a, a >= 1 ? AnimationStatus::completed : AnimationStatus::forward),
            frozen(0, AnimationStatus::dismissed), none, none, 0.0, std::nullopt,
            std::make_shared<engine::ValueNotifier<bool>>(false), miniPage(c, t.more(), 1))));
    }
    // The clip holds a page that is still sliding in within its 150 by 230 screen, so it can't
    // paint over the next cell.
    return make<engine::SizedBox>(
        150.0, 230.0,
        make<engine::ClipRect>(make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                                                   engine::StackFit::expand)));
}

// The push's value at a time, with the deferral's one-frame head start.
double pushAt(int ms) {
    // Runs from 0 to 1 with a starting velocity of 9, using the spring and tolerance the kit's own
    // routes provide.
    const engine::SpringSimulation sim(pushSpring(), 0, 1, 9, routeSettleTolerance());
    // The head start means 0 ms is sampled at 1/60 s, so the first cell already shows a little
    // movement; 100 ms is sampled at about 0.117 s.
    const double t = ms / 1000.0 + 1.0 / 60;
    // A spring may pass its target; the cap keeps the page from moving beyond its place.
    return std::min(1.0, sim.x(t));
}

// An open container on a small page, driven by real routes and held at one moment.
enum class ContainerMoment { closed, opening, dragged, dismissing };

class ContainerStill final : public engine::StatefulView {
public:
    // What `value` means depends on the moment: the controller's value for opening and dismissing,
    // the share of a drag for dragged. The closed moment ignores it.
    ContainerStill(ContainerMoment moment, double value) : moment(moment), value(value) {}
    ContainerMoment moment;
    double value;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class ContainerStillState final : public engine::State<ContainerStill> {
public:
    void initState() override {
        // A closed container is just the built page, so no steps are started for it.
        if (view().moment != ContainerMoment::closed) {
            step(0);
        }
    }
    engine::ViewPtr build(engine::BuildContext&) override {
        OpenContainer::Options o;
        o.transition = OpenContainerTransition::containerTransform;
        o.shape = AppShape::all(12);
        // The opener can only be had from inside this builder, so it is kept in `open_` for run()
        // to call. That is why opening has to wait until the first frame has built the closed
        // container.
        o.closedBuilder = [this](engine::BuildContext& c, std::function<void()> opener) -> ViewPtr {
            open_ = std::move(opener);
            const ColorScheme& s = Theme::of(c)->scheme();
            return surfaceOf(
                s.secondaryContainer, 12,
                make<engine::SizedBox>(130.0, 40.0,
                                       make<engine::Center>(label(c, UiLocalizations::of(c).more(),
                                                                  s.onSecondaryContainer))));
        };
        o.openBuilder = [](engine::BuildContext& c, OpenContainer::CloseAction) -> ViewPtr {
            return miniPage(c, UiLocalizations::of(c).more(), 1);
        };
        // The options are captured by copy, because the builder runs after build() has returned.
        // The padding puts the 130 by 40 container at x 10 to 140, y 150 to 190 of the small
        // screen.
        ViewPtr page = make<engine::Builder>([o](engine::BuildContext& c) -> ViewPtr {
            const ColorScheme& s = Theme::of(c)->scheme();
            return make<engine::ColoredBox>(
                toEngineColor(SurfaceLevelExt::colorOf(SurfaceLevel::page, s)),
                make<engine::Padding>(
                    engine::EdgeInsets::only(10, 150, 10, 0),
                    make<engine::Align>(engine::Alignment::topLeft(), make<OpenContainer>(o))));
        });
        engine::Navigator::Options n;
        n.onGenerateRoute = [page](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<CardPageRoute>([page](engine::BuildContext&) { return page; },
                                                   true, s);
        };
        // A navigator of its own makes the container's route open within this cell and clipped to
        // it. The key lets route() reach its state from outside.
        return make<engine::SizedBox>(150.0, 230.0,
                                      make<engine::ClipRect>(make<engine::Navigator>(n, navKey_)));
    }

private:
    // One step per frame: open, let the deferred push start, then hold the moment.
    void step(int i) {
        engine::Scheduler* scheduler = engine::Scheduler::current();
        if (!scheduler) {
            return;
        }
        // The callback may fire after the cell is gone, so it holds a weak reference and checks
        // that the state is still mounted.
        auto self = weak(this);
        scheduler->addPostFrameCallback([self, i](engine::Duration) {
            if (auto* s = self.get(); s && s->mounted() && s->run(i)) {
                s->step(i + 1);
            }
        });
        // Adding a callback doesn't by itself bring a frame, so one is asked for; otherwise the
        // steps could stall while nothing else moves.
        scheduler->scheduleFrame();
    }
    // Looks at the topmost route only. Before the push that is the plain card page, the cast fails
    // and the result is null, which run() takes as "not yet".
    OpenContainerRoute* route() const {
        engine::NavigatorState* nav = navKey_->currentState();
        if (!nav || nav->history().empty()) {
            return nullptr;
        }
        return dynamic_cast<OpenContainerRoute*>(nav->history().back());
    }
    // False once the moment is held.
    bool run(int i) {
        const double v = view().value;
        if (i == 0) {
            if (open_) {
                open_();
            }
            return true;
        }
        OpenContainerRoute* r = route();
        // Waits until step 3 and until the route has its controller. If it never comes, steps up
        // to 9 return true and step 10 returns false, so the waiting ends and frames stop being
        // requested. The other moments put the container fully open at step 3 exactly, so they
        // count on the route being there by then.
        if (i < 3 || !r || !r->controller()) {
            return i < 10;
        }
        const engine::AnimationControllerPtr& c = r->controller();
        switch (view().moment) {
            case ContainerMoment::closed:
                return false;
            case ContainerMoment::opening:
                // Stopping comes first, or the running push would carry the value on at its next
                // tick.
                c->stop();
                c->setValue(v);
                return false;
            case ContainerMoment::dragged:
                // The drag must start from a fully open container, so this step jumps to 1 and
                // leaves the drag to the next frame.
                if (i == 3) {
                    c->stop();
                    c->setValue(1);
                    return true;
                }
                // The finger starts at the centre of the 150 by 230 screen. A value of 1 stands
                // for 60 % of the width, 90 px, so 0.3 moves it 0.3 * 0.6 * 150 = 27 px to the
                // right. The drag is never ended, which keeps the look held.
                r->startDragBack(Offset(75, 115), engine::Size(150, 230));
                r->didFollowDragBack(Offset(v * 0.6 * 150, 0));
                return false;
            case ContainerMoment::dismissing:
                if (i == 3) {
                    c->stop();
                    c->setValue(1);
                    return true;
                }
                // Closing is started for real and stopped one frame later. The value 0.5 is the
                // same as in the opening cell, but it is set on a route that is already on its way
                // out.
                if (i == 4) {
                    r->closeContainer();
                    return true;
                }
                c->stop();
                c->setValue(v);
                return false;
        }
        return false;
    }
    // Empty until the closed container has been built; run() checks for that.
    std::function<void()> open_;
    // Made for each state, so that the four cells don't share a navigator.
    std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>> navKey_ =
        engine::globalKey<engine::NavigatorState>();
};

// Defined down here because the state class has to be complete before it can be made.
std::shared_ptr<engine::StateBase> ContainerStill::createState() const {
    return std::make_shared<ContainerStillState>();
}

}  // namespace

GallerySheet openContainerSheet() {
    auto build = [] {
        SheetBuilder b("Open container");
        // All columns stay at rest for the renderer, since ContainerStill brings about the moments
        // itself. It needs several frames to do so, the dismissal six steps in all, so the sheet
        // must be given those frames before it is captured. The cells leave 20 around each 150 by
        // 230 screen.
        b.section(
            "Container transform", {{"closed"}, {"mid-open"}, {"dragged 30 %"}, {"mid-dismiss"}},
            [](engine::BuildContext&) {
                return std::vector<SheetBuilder::Row>{
                    {"container",
                     {make<ContainerStill>(ContainerMoment::closed, 0),
                      make<ContainerStill>(ContainerMoment::opening, 0.5),
                      make<ContainerStill>(ContainerMoment::dragged, 0.3),
                      make<ContainerStill>(ContainerMoment::dismissing, 0.5)}}};
            },
            1, 170, 250);
        return b.finish();
    };
    return {"open-container", {900, 400}, build};
}

GallerySheet elasticPressSheet() {
    auto build = [] {
        SheetBuilder b("Elastic press");
        // No column asks for real input either: PressTransform is given the final values directly,
        // so the picture doesn't depend on timing.
        const std::vector<SheetBuilder::Column> columns{
            {"rest"}, {"pressed"}, {"pulled right"}, {"pulled up"}};
        b.section(
            "Swell and pull", columns,
            [](engine::BuildContext& c) {
                const UiLocalizations& t = UiLocalizations::of(c);
                // Pulls as a pointer 40 px beyond the press gives them.
                const double limit = 0.21875 * 40;
                // The limit is 0.21875 * 40 = 8.75, and the 40 px pull goes through the kit's
                // rubberBand() with it, so the cells follow the function the kit provides and not
                // a number fixed here.
                const double pulled = rubberBand(40, limit);
                auto row = [&](const QString& name, double growth) {
                    // `lift` is passed for both of the transform's first two values, so they move
                    // together: 0 at rest, 1 when pressed.
                    auto cell = [&](double lift, Offset pull) {
                        return ViewPtr(make<engine::Center>(
                            make<PressTransform>(lift, lift, pull, pill(c, name), growth)));
                    };
                    // A pull upwards is negative because y grows downwards. Both pulled cells are
                    // fully pressed too, as a pull only happens with the finger down.
                    return SheetBuilder::Row{
                        name,
                        {cell(0, {}), cell(1, {}), cell(1, {pulled, 0}), cell(1, {0, -pulled})}};
                };
                // The two rows differ in their growth, 16 against 4, to compare a strong swell
                // with a slight one.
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
                // These times must match the column titles above, in the same order.
                for (int ms : {0, 100, 200, 300}) {
                    const double v = pushAt(ms);
                    // One value drives both pages: as far as the upper one has arrived, the lower
                    // one is covered.
                    cells.push_back(cardScreen(c, v, v, false));
                }
                return std::vector<SheetBuilder::Row>{{"card", cells}};
            },
            1, 170, 250);
        b.section(
            "Covered", {{"by a card"}, {"by a container"}, {"half by a card"}},
            [](engine::BuildContext& c) {
                // The upper page is left out with 0, so what covering does to the lower one stays
                // visible. The first two cells are both fully covered and differ only in the
                // receding flag, which is set for a container.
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
