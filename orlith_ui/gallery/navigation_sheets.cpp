// The shell's navigation in its three forms: the floating dock, the plain bar and the sidebar.

#include <cmath>

#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/framework.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/floating_bar.h"
#include "orlith_ui/gallery/sheets.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/navigation_bar.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/sidebar.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith::gallery {

namespace {
using engine::make;
using engine::ViewPtr;

// Sample glyphs, for the sheets only.
GlyphPtr home() {
    // The function-local static builds the glyph on the first call and hands out the same shared
    // object afterwards, so the many rebuilds of a sheet don't allocate the shapes again. The
    // pointee is const because all the cells share it. globe() and person() work the same way.
    static const GlyphPtr g = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<GlyphPolyline>(
            GlyphRole::body, false,
            std::vector<GlyphVertex>{
                {4, 10.5, 1.5}, {12, 4, 1.5}, {20, 10.5, 1.5}, {20, 20, 2}, {4, 20, 2}},
            true),
        std::make_shared<GlyphBox>(GlyphRole::detail, false, 10, 14, 14, 20, 1.2)});
    return g;
}

GlyphPtr globe() {
    static const GlyphPtr g = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<GlyphCircle>(GlyphRole::body, false, 12, 12, 8.5),
        std::make_shared<GlyphOval>(GlyphRole::line, false, 8.5, 3.5, 15.5, 20.5)});
    return g;
}

GlyphPtr person() {
    static const GlyphPtr g = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<GlyphCircle>(GlyphRole::body, false, 12, 8, 3.8),
        std::make_shared<GlyphArc>(GlyphRole::line, false, 12, 21, 7.5, M_PI * 1.1, M_PI * 0.8)});
    return g;
}

// Common source for the three components: dock(), bar(), sidebar() and railOverContent() each copy
// these pairs into the destination type their own component takes.
struct Sample {
    GlyphPtr glyph;
    QString label;
};

// Localised labels so the sheet shows each language's lengths.
std::vector<Sample> samples(engine::BuildContext& c) {
    // Order and count matter to other code here. dock() swaps the picture into index 2, onSecond()
    // aims at index 1 and lays out exactly 4 cells, and navBarSheet() relies on 9 being past the
    // end. Adding or reordering entries means checking those places.
    const UiLocalizations& t = UiLocalizations::of(c);
    return {{home(), t.back()},
            {globe(), t.search()},
            {person(), t.more()},
            {Glyphs::check(), t.selectAll()}};
}

// A round picture standing in for the account's own icon.
ViewPtr pictureIcon(engine::BuildContext& c) {
    const ColorScheme& s = Theme::of(c)->scheme();
    engine::BoxDecoration d;
    // Just the three colour channels are passed on, so Qt's default alpha of 1 keeps the disc
    // opaque.
    d.color = QColor::fromRgbF(s.tertiary.r(), s.tertiary.g(), s.tertiary.b());
    d.shape = engine::BoxShape::circle;
    return make<engine::DecoratedBox>(d, make<engine::SizedBox>(28.0, 28.0));
}

// Builds the destinations afresh on each call. `icon` replaces the picture of one entry while its
// glyph and label stay set, and `rtl` wraps the finished box, so the direction reaches the whole
// dock.
ViewPtr dock(engine::BuildContext& c, bool icon, bool rtl) {
    std::vector<NavigationDockDestination> d;
    for (const Sample& s : samples(c)) {
        d.push_back({s.glyph, s.label, nullptr});
    }
    if (icon) {
        d[2].icon = pictureIcon(c);
    }
    // The width of 400 is the one onSecond() computes its touch point from, so the two must change
    // together. The tap callback is empty, so a press never moves the selection away from index 0.
    ViewPtr v = make<engine::SizedBox>(400.0, 91.0, make<NavigationDock>(d, 0, [](int) {}));
    // The conversion gives both arms of the conditional the same type.
    return rtl ? ViewPtr(make<engine::Directionality>(engine::TextDirection::rtl, v)) : v;
}

// `selected` goes to the bar unchecked, which lets a caller pass an index that matches no
// destination.
ViewPtr bar(engine::BuildContext& c, int selected) {
    std::vector<NavigationDestination> d;
    for (const Sample& s : samples(c)) {
        d.push_back({make<GlyphIcon>(s.glyph), s.label});
    }
    return make<engine::SizedBox>(400.0, 80.0, make<NavigationBar>(d, selected, [](int) {}));
}

ViewPtr sidebar(engine::BuildContext& c, bool expanded, int selected) {
    std::vector<SidebarDestination> d;
    for (const Sample& s : samples(c)) {
        d.push_back({s.glyph, s.label, nullptr});
    }
    // Only the height is fixed; the width is left open because the same helper serves the narrow
    // rail and the wide panel. Align pins the sidebar to the top left of whatever width the cell
    // offers.
    return make<engine::SizedBox>(
        std::nullopt, 240.0,
        make<engine::Align>(engine::Alignment::topLeft(),
                            make<NavigationSidebar>(
                                d, selected, expanded, [](int) {}, [] {})));
}

// Shows `before`, then `after` from its first frame on (or from the first finger that comes
// down on it), and `hold` later on the gallery's clock stops every ticker below it: the motion
// that the change or the press started stays where it was.
class MidMotion final : public engine::StatefulView {
public:
    // Inside the initialisers the plain names mean the parameters, so std::move empties the
    // arguments and not the members. `before` and `after` may be the same view when a press alone
    // supplies the motion.
    MidMotion(ViewPtr before, ViewPtr after, engine::Duration hold, bool fromPress = false)
        : before(std::move(before)), after(std::move(after)), hold(hold), fromPress(fromPress) {}
    ViewPtr before;
    ViewPtr after;
    // Counted from the tick that swapped the views, not from the start of the ticker.
    engine::Duration hold;
    bool fromPress;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Moves one way through three stages: `before` shown, `after` shown and running, `after` frozen.
// Both flags go from false to true once and are never reset, so a scene plays a single time in the
// life of its state.
class MidMotionState final : public engine::TickerProviderState<MidMotion> {
public:
    void initState() override {
        // This ticker belongs to the state itself, above the TickerMode that build() returns.
        // Freezing the subtree therefore doesn't stop it, and tick() has to do so.
        ticker_ = createTicker([this](engine::Duration elapsed) { tick(elapsed); });
        if (!view().fromPress) {
            ticker_->start();
        }
    }
    void dispose() override {
        // The callback holds a bare `this`, so the ticker goes first, before the base class tears
        // down the state it would call into.
        ticker_.reset();
        TickerProviderState::dispose();
    }
    ViewPtr build(engine::BuildContext&) override {
        // TickerMode stays in the tree through all stages; just its flag and its child change. The
        // last tick flips the flag to false, which halts the animations below at their current
        // values instead of finishing them.
        ViewPtr shown = make<engine::TickerMode>(!frozen_, changed_ ? view().after : view().before);
        if (!view().fromPress) {
            return shown;
        }
        // The listener only observes the pointer to start the clock. Being translucent, it leaves
        // the view underneath to receive the same press, which is what sets the motion going.
        engine::PointerCallbacks on;
        on.onDown = [this](const engine::PointerEvent&) {
            // Both checks are needed: isActive() ignores a second finger while the clock runs, and
            // frozen_ ignores one after tick() has stopped it, when isActive() is false again.
            if (!ticker_->isActive() && !frozen_) {
                ticker_->start();
            }
        };
        return make<engine::Listener>(on, shown, engine::HitTestBehavior::translucent);
    }

private:
    void tick(engine::Duration elapsed) {
        // The first tick performs the swap and becomes the zero point, so whatever time it reports
        // isn't charged to `hold`. With a hold of 90 ms, a swap at 0 and ticks 16 ms apart, 80 is
        // still too early and the freeze comes at 96.
        if (!changed_) {
            changedAt_ = elapsed;
            setState([this] { changed_ = true; });
        } else if (elapsed - changedAt_ >= view().hold) {
            ticker_->stop();
            setState([this] { frozen_ = true; });
        }
    }
    std::unique_ptr<engine::Ticker> ticker_;
    bool changed_ = false;
    bool frozen_ = false;
    // Meaningful only once changed_ is true.
    engine::Duration changedAt_{0};
};

std::shared_ptr<engine::StateBase> MidMotion::createState() const {
    return std::make_shared<MidMotionState>();
}

// A finger on the second destination of a 400-wide dock of four with the first selected.
CellTouch onSecond(bool rtl) {
    const double barWidth = dockBarWidth(400);
    const DockLayout L = dockLayout(barWidth - 2 * kDockPadding, 4);
    // Cells start at `lead` and follow each other by `stride`, so the first centre lies half a
    // stride in and the second one and a half.
    const double along = kDockPadding + L.lead + 1.5 * L.stride;
    // Right-to-left mirrors the point inside the bar and not inside the whole width, so the margin
    // is added after mirroring. For a bar 360 wide and a point at 130, the mirrored one is at 230.
    const double x = kDockMargin + (rtl ? barWidth - along : along);
    return {engine::Offset(x, kDockTopGap + dockHeight(1) / 2)};
}

// Content beside a rail, for the overlay to lie over.
ViewPtr content(engine::BuildContext& c) {
    const ColorScheme& s = Theme::of(c)->scheme();
    std::vector<ViewPtr> lines;
    for (int i = 0; i < 5; ++i) {
        engine::BoxDecoration d;
        const Color tone = i % 2 ? s.secondaryContainer : s.surfaceContainerHigh;
        d.color = toEngineColor(tone);
        d.borderRadius = engine::Radius::circular(8);
        // Each line takes 36 plus 8 below it. Five make 220, and with the outer padding of 8 above
        // and below 236, which fits the height of 240 that railOverContent() allows. The width
        // comes from the stretch alignment of the column.
        lines.push_back(make<engine::Padding>(
            engine::EdgeInsets{0, 0, 0, 8},
            make<engine::DecoratedBox>(d, make<engine::SizedBox>(std::nullopt, 36.0))));
    }
    return make<engine::Padding>(
        engine::EdgeInsets::all(8),
        engine::column(lines, engine::columnConfig(engine::MainAxisAlignment::start,
                                                   engine::CrossAxisAlignment::stretch)));
}

ViewPtr railOverContent(engine::BuildContext& c) {
    std::vector<SidebarDestination> d;
    for (const Sample& s : samples(c)) {
        d.push_back({s.glyph, s.label, nullptr});
    }
    // The rail keeps its own width and Expanded gives the rest of the 400 to the content. It
    // starts collapsed; the tapped cell in sidebarSheet() is what opens the overlay.
    return make<engine::SizedBox>(
        400.0, 240.0,
        engine::row(
            {make<NavigationSidebar>(d, 1, false, [](int) {}), make<engine::Expanded>(content(c))},
            engine::rowConfig(engine::MainAxisAlignment::start,
                              engine::CrossAxisAlignment::stretch)));
}

}  // namespace

GallerySheet dockSheet() {
    auto build = [] {
        SheetBuilder b("Navigation dock");
        // The trailing numbers go with the rows below: 3 is the count of rows returned, and 410 by
        // 100 leaves a little room around a dock of 400 by 91. The sections further down follow
        // the same pattern.
        b.section(
            "Floating bar",
            {{"rest"},
             {"pressed: lens lifted", CellState::pressed},
             {"hovered", CellState::hovered}},
            [](engine::BuildContext& c) {
                // Calls dock() once per column, so the three cells hold separate views and differ
                // only by the state their column asks for.
                auto row = [&](const QString& label, bool icon, bool rtl) {
                    return SheetBuilder::Row{
                        label, {dock(c, icon, rtl), dock(c, icon, rtl), dock(c, icon, rtl)}};
                };
                return std::vector<SheetBuilder::Row>{row("glyphs", false, false),
                                                      row("an icon destination", true, false),
                                                      row("right-to-left", false, true)};
            },
            3, 410, 100);
        b.section(
            "Lens lifted between two destinations",
            {{"left-to-right", CellState::pressed, onSecond(false)},
             {"right-to-left", CellState::pressed, onSecond(true)}},
            [](engine::BuildContext& c) {
                // Caught on its way from the first destination to the pressed second one.
                auto travelling = [&](bool rtl) {
                    // The same view serves as both stages, so the swap changes nothing visible and
                    // merely marks the time from which the 90 ms run. The press supplies the
                    // motion.
                    ViewPtr d = dock(c, false, rtl);
                    return make<MidMotion>(d, d, std::chrono::milliseconds(90), true);
                };
                return std::vector<SheetBuilder::Row>{
                    {"pressed, travelling", {travelling(false), travelling(true)}}};
            },
            1, 410, 100);
        return b.finish();
    };
    return {"dock", engine::Size(1400, 640), build};
}

GallerySheet navBarSheet() {
    auto build = [] {
        SheetBuilder b("Navigation bar");
        b.section(
            "Bar", {{"rest"}, {"pressed", CellState::pressed}, {"hovered", CellState::hovered}},
            [](engine::BuildContext& c) {
                auto row = [&](const QString& label, int selected) {
                    return SheetBuilder::Row{
                        label, {bar(c, selected), bar(c, selected), bar(c, selected)}};
                };
                // The samples have indices 0 to 3, so 9 matches none of them and no destination is
                // marked.
                return std::vector<SheetBuilder::Row>{row("first selected", 0),
                                                      row("nothing selected", 9)};
            },
            2, 410, 90);
        b.section(
            "Indicator", {{"at rest"}, {"growing in (60 ms)"}, {"growing in (150 ms)"}},
            [](engine::BuildContext& c) {
                // Going from index 0 to index 1 is what starts the indicator; the hold then picks
                // the moment of its growth that stays on the sheet.
                auto growing = [&](int ms) {
                    return make<MidMotion>(bar(c, 0), bar(c, 1), std::chrono::milliseconds(ms));
                };
                return std::vector<SheetBuilder::Row>{
                    {"first to second", {bar(c, 1), growing(60), growing(150)}}};
            },
            1, 410, 90);
        return b.finish();
    };
    return {"nav-bar", engine::Size(1400, 470), build};
}

GallerySheet sidebarSheet() {
    auto build = [] {
        SheetBuilder b("Navigation sidebar");
        b.section(
            "Sidebar", {{"rail"}, {"panel"}, {"panel, hovered", CellState::hovered}},
            [](engine::BuildContext& c) {
                return std::vector<SheetBuilder::Row>{
                    {"second selected",
                     {sidebar(c, false, 1), sidebar(c, true, 1), sidebar(c, true, 1)}}};
            },
            1, 240, 250);
        b.section(
            "Overlay and mark",
            {{"overlay over content", CellState::tapped, {engine::Offset(24, 24)}},
             {"mark moving 1 → 3 (100 ms)"}},
            [](engine::BuildContext& c) {
                // Indices count from zero, so the mark travels from the second destination to the
                // fourth and is held 100 ms into the way. The first cell is closed when built and
                // depends on the column's tap at (24, 24).
                return std::vector<SheetBuilder::Row>{
                    {"second selected",
                     {railOverContent(c), make<MidMotion>(sidebar(c, true, 1), sidebar(c, true, 3),
                                                          std::chrono::milliseconds(100))}}};
            },
            1, 410, 250);
        return b.finish();
    };
    return {"sidebar", engine::Size(1000, 720), build};
}

}  // namespace orlith::gallery
