// Scroll views beyond the plain downward list: lists that grow from their end, shrink-wrapping
// viewports, the single-child scroll view on both axes, page storage and excluded semantics.
#include <gtest/gtest.h>

#include <QDir>

#include "engine/scrolling/overscroll_indicator.h"
#include "engine/scrolling/single_child_scroll_view.h"
#include "engine/testing/view_tester.h"
#include "engine/views/exclude_semantics.h"
#include "engine/views/page_storage.h"

namespace engine {
namespace {

// Most tests here pump a small view tree into a ViewTester with a fixed screen, act on it by
// wheel, drag, tap or jumpTo, and read the resulting rectangles back. Rows are 50 px tall and
// carry a "row N" text, which is how later lookups find them, so expected positions follow from
// plain arithmetic. A ScrollController handed in through ScrollViewOptions usually links a test to
// the view's offset; the page storage test does without one on purpose. After a jump or a wheel
// turn a pump has to run before positions are read, because the rows are laid out there.
constexpr double kRow = 50;
const Size kScreen(400, 600);

ViewPtr row(int i) {
    return make<SizedBox>(std::nullopt, kRow, text(QString("row %1").arg(i)));
}

// With `fixed` the list is told that a row is 50 px long; without it the extent is left empty and
// the list has to learn it from the rows. Both should give the same layout, which is why cases
// switch between them.
ViewPtr list(int rows, ScrollViewOptions o, bool fixed, std::optional<EdgeInsets> padding = {}) {
    SliverChildBuilderDelegate d;
    d.childCount = rows;
    d.builder = [](BuildContext&, int i) { return row(i); };
    return make<ListView>(d, fixed ? std::optional<double>(kRow) : std::nullopt, padding, o);
}

// Gives NaN unless exactly one row carries the label. NaN equals nothing, so a row that is missing
// or built twice fails the comparison instead of passing with a made-up position.
double topOf(ViewTester& t, int i) {
    auto found = t.findByText(QString("row %1").arg(i));
    return found.size() == 1 ? t.globalRect(found[0]).top() : std::nan("");
}

struct LayoutCase {
    const char* name;
    int rows;
    bool reverse, shrinkWrap, fixed;
    double maxHeight;  // the room the list is given
    double height;     // the list's own height
    double row0Top;    // where row 0 sits at offset 0
    // Content length less the list's own height, and 0 when everything fits: 10 rows in 400 px
    // give 500 - 400 = 100.
    double maxScroll;
};

class ViewportLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// The box around the list has a minimum height of 0, so a shrink-wrapped list is free to end up
// shorter than its room. Aligning it to the top centre puts the viewport's top at 0, which lets
// global row positions be compared with the table directly.
TEST_P(ViewportLayoutTest, PlacesRowsFromTheStartEdgeAndSizesItself) {
    const LayoutCase& c = GetParam();
    auto controller = std::make_shared<ScrollController>();
    ScrollViewOptions o;
    o.controller = controller;
    o.reverse = c.reverse;
    o.shrinkWrap = c.shrinkWrap;
    ViewTester t(kScreen);
    t.pumpView(make<Align>(
        Alignment::topCenter(),
        make<ConstrainedBox>(BoxConstraints(0, 400, 0, c.maxHeight), list(c.rows, o, c.fixed))));
    Element* viewport = t.find(t.findByType<Viewport>());
    // An assertion that stops the test, because the next line dereferences the viewport.
    ASSERT_NE(viewport, nullptr);
    EXPECT_DOUBLE_EQ(t.renderBox(viewport)->size().height(), c.height);
    EXPECT_DOUBLE_EQ(topOf(t, 0), c.row0Top);
    EXPECT_DOUBLE_EQ(controller->position()->maxScrollExtent(), c.maxScroll);
    // Row 0 alone could also sit at the bottom if the list were merely pushed down; the second row
    // shows that the order runs upwards. For "Reversed" row 0 is at 550 and row 1 at 500.
    if (c.reverse && c.rows > 1) {
        EXPECT_DOUBLE_EQ(topOf(t, 1), c.row0Top - kRow) << "later rows sit above";
    }
}

// Reversed cases expect row 0 one row above the list's own bottom edge, not the screen's:
// "ShrinkWrapReversedShort" is 150 tall, so row 0 is at 100, while "ShrinkWrapOverLimit" stops at
// 400 and has it at 350. The case name becomes part of the test's name, so it must be unique and
// hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewportLayoutTest,
    ::testing::Values(
        LayoutCase{"Down", 100, false, false, false, 600, 600, 0, 100 * kRow - 600},
        LayoutCase{"Reversed", 100, true, false, false, 600, 600, 550, 100 * kRow - 600},
        LayoutCase{"ReversedFixed", 100, true, false, true, 600, 600, 550, 100 * kRow - 600},
        LayoutCase{"ReversedShort", 3, true, false, false, 600, 600, 550, 0},
        LayoutCase{"ShrinkWrapShort", 3, false, true, false, 600, 150, 0, 0},
        LayoutCase{"ShrinkWrapReversedShort", 3, true, true, true, 600, 150, 100, 0},
        LayoutCase{"ShrinkWrapLongTakesAll", 100, false, true, false, 600, 600, 0,
                   100 * kRow - 600},
        LayoutCase{"ShrinkWrapWithinLimit", 6, false, true, false, 400, 300, 0, 0},
        LayoutCase{"ShrinkWrapOverLimit", 10, true, true, false, 400, 400, 350, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReversedListTest, DragsWheelsTapsAndEnsureVisibleFollowTheGrowth) {
    auto controller = std::make_shared<ScrollController>();
    ScrollViewOptions o;
    o.controller = controller;
    o.reverse = true;
    int tapped = -1;
    SliverChildBuilderDelegate d;
    d.childCount = 100;
    // The callback outlives the builder call, so it copies the index; `tapped` is captured by
    // reference and must live as long as the list does.
    d.builder = [&tapped](BuildContext&, int i) -> ViewPtr {
        GestureCallbacks g;
        g.onTap = [&tapped, i] { tapped = i; };
        return make<GestureDetector>(g, row(i), HitTestBehavior::opaque);
    };
    ViewTester t(kScreen);
    t.pumpView(make<ListView>(d, std::nullopt, std::nullopt, o));
    // Pulling down reveals the rows above: the offset grows.
    t.dragFrom({200, 200}, {0, 200}, 10);
    t.pumpAndSettle();
    // Only a lower bound for a 200 px drag. It also leaves enough offset for the wheel step of 120
    // below to stay clear of the start.
    EXPECT_GT(controller->offset(), 150);
    // At offset 0 row 10 has its top at 550 - 10 * 50 = 50, and each pixel of offset moves the
    // rows down by one.
    EXPECT_NEAR(topOf(t, 10), 50 + controller->offset(), 1e-6);
    // A wheel turned down moves the content up, back towards the start.
    const double before = controller->offset();
    t.scroll({200, 300}, {0, 120});
    t.pump();
    EXPECT_DOUBLE_EQ(controller->offset(), before - 120);
    // Taps land on the row drawn there.
    controller->jumpTo(0);
    t.pump();
    // At offset 0 row 0 covers 550 to 600 and row 1 covers 500 to 550, so the two taps hit their
    // middles.
    t.tapAt({200, 575});
    EXPECT_EQ(tapped, 0);
    t.tapAt({200, 525});
    EXPECT_EQ(tapped, 1);
    // Alignment stays physical: 0 puts the row at the top edge.
    Scrollable::ensureVisible(*t.findByText("row 15")[0], 0);
    t.pump();
    EXPECT_DOUBLE_EQ(topOf(t, 15), 0);
    // Row 15 starts at 550 - 750 = -200 with offset 0, so an offset of 200 brings it to the top
    // edge.
    EXPECT_DOUBLE_EQ(controller->offset(), 200);
    // Alignment 1 asks for the row's bottom at the viewport's bottom, which is a top of 600 - 50 =
    // 550.
    Scrollable::ensureVisible(*t.findByText("row 15")[0], 1);
    t.pump();
    EXPECT_DOUBLE_EQ(topOf(t, 15), 550);
}

struct SingleCase {
    const char* name;
    ScrollAxis axis;
    bool reverse;
    // Together with `extent` this gives the scroll range: 1000 px of content in a 300 px view can
    // scroll 700.
    double content;     // along the axis
    double extent;      // the view's own extent along the axis
    double childStart;  // where the child starts at offset 0
};

class SingleChildScrollViewTest : public ::testing::TestWithParam<SingleCase> {};

// The view gets at most 400 by 300 and no minimum, so it takes the child's length up to that limit
// and scrolls the remainder. One body serves both axes by picking height and top, or width and
// left.
TEST_P(SingleChildScrollViewTest, SizesToTheChildAndScrollsTheOverflow) {
    const SingleCase& c = GetParam();
    const bool vertical = c.axis == ScrollAxis::vertical;
    auto controller = std::make_shared<ScrollController>();
    ScrollViewOptions o;
    o.controller = controller;
    o.reverse = c.reverse;
    auto child = vertical ? make<SizedBox>(std::nullopt, c.content, text("content"))
                          : make<SizedBox>(c.content, std::nullopt, text("content"));
    ViewTester t(kScreen);
    t.pumpView(make<Align>(Alignment::topLeft(),
                           make<ConstrainedBox>(BoxConstraints(0, 400, 0, 300),
                                                make<SingleChildScrollView>(child, c.axis, o))));
    Element* vp = t.find(t.findByType<SingleChildViewport>());
    ASSERT_NE(vp, nullptr);
    const Size size = t.renderBox(vp)->size();
    EXPECT_DOUBLE_EQ(vertical ? size.height() : size.width(), c.extent);
    // A function and not a stored value, since the rectangle has to be read again after each
    // scroll.
    auto start = [&] {
        Rect r = t.globalRect(t.findByText("content")[0]);
        return vertical ? r.top() : r.left();
    };
    EXPECT_DOUBLE_EQ(start(), c.childStart);
    // Clamped at 0 so that a short child expects no scroll range.
    const double overflow = std::max(0.0, c.content - c.extent);
    EXPECT_DOUBLE_EQ(controller->position()->maxScrollExtent(), overflow);
    // A wheel along the axis moves the child against the growth direction.
    t.scroll({5, 5}, vertical ? Offset(0, 40) : Offset(40, 0));
    t.pump();
    const double moved = overflow > 0 ? 40 : 0;
    // A reversed view starts at offset 0 with its end edge showing, and this wheel direction would
    // lower the offset further, so it stays put. A short child has nowhere to go either.
    EXPECT_DOUBLE_EQ(controller->offset(), c.reverse ? 0 : moved);
    EXPECT_DOUBLE_EQ(start(), c.childStart - (c.reverse ? 0 : moved));
    // The wheel cannot show movement in the reversed cases, so a jump does: the vertical child
    // goes from -700 to -660.
    if (c.reverse && overflow > 0) {
        controller->jumpTo(40);
        t.pump();
        EXPECT_DOUBLE_EQ(start(), c.childStart + 40);
    }
}

// A reversed child that overflows starts before the view's edge by the whole overflow: 300 - 1000
// = -700 vertically and 400 - 900 = -500 horizontally.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingleChildScrollViewTest,
    ::testing::Values(SingleCase{"VerticalShort", ScrollAxis::vertical, false, 120, 120, 0},
                      SingleCase{"VerticalLong", ScrollAxis::vertical, false, 1000, 300, 0},
                      SingleCase{"VerticalReversed", ScrollAxis::vertical, true, 1000, 300, -700},
                      SingleCase{"HorizontalShort", ScrollAxis::horizontal, false, 150, 150, 0},
                      SingleCase{"HorizontalLong", ScrollAxis::horizontal, false, 900, 400, 0},
                      SingleCase{"HorizontalReversed", ScrollAxis::horizontal, true, 900, 400,
                                 -500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SingleChildScrollViewTest, DragsAlongItsAxisAndRevealsAChild) {
    auto controller = std::make_shared<ScrollController>();
    ScrollViewOptions o;
    o.controller = controller;
    std::vector<ViewPtr> chips;
    // Twenty chips of 100 px make 2000 px on a 400 px screen, so the offset can reach 1600. Chip
    // 15 starts at 1500 and can therefore be brought fully to the left edge below; a chip past 16
    // could not.
    for (int i = 0; i < 20; ++i)
        chips.push_back(make<SizedBox>(100.0, 40.0, text(QString("chip %1").arg(i))));
    ViewTester t(kScreen);
    // The row of chips is named with its namespace because the plain name finds this file's own
    // helper, which takes an index.
    t.pumpView(make<Align>(
        Alignment::topLeft(),
        make<SingleChildScrollView>(engine::row(std::move(chips)), ScrollAxis::horizontal, o)));
    t.dragFrom({300, 20}, {-250, 0}, 10);
    t.pumpAndSettle();
    EXPECT_GT(controller->offset(), 200);
    // A vertical drag does not move it.
    const double before = controller->offset();
    t.dragFrom({300, 20}, {0, 200}, 10);
    t.pumpAndSettle();
    EXPECT_DOUBLE_EQ(controller->offset(), before);
    Scrollable::ensureVisible(*t.findByText("chip 15")[0], 0);
    t.pump();
    EXPECT_DOUBLE_EQ(t.globalRect(t.findByText("chip 15")[0]).left(), 0);
    EXPECT_DOUBLE_EQ(controller->offset(), 1500);
}

// Each case scrolls first, then pumps the same view with fewer rows and the same controller. The
// offset expected afterwards is the old one limited to the new range: 20 rows leave 1000 - 600 =
// 400, 16 rows leave 200, and 5 rows fit the screen and leave 0. With 30 rows the range is 900, so
// 300 stands.
TEST(ShrinkingContentTest, AnOffsetPastTheNewEndComesBackAtOnceAndLeavesNoGap) {
    struct Case {
        const char* name;
        bool reverse, fixed, singleChild;
        int rows, rowsAfter;
        double offset;  // scrolled to before the content shrinks
        double offsetAfter;
    };
    // 600 px of screen, rows of 50.
    const Case cases[] = {
        {"list to its end", false, false, false, 40, 20, 1400, 400},
        {"fixed-extent list", false, true, false, 40, 20, 1400, 400},
        {"reversed list", true, false, false, 40, 20, 1400, 400},
        {"list shorter than the screen", false, false, false, 40, 5, 900, 0},
        {"single-child view", false, false, true, 40, 16, 1400, 200},
        // Still in range afterwards: stays where it was.
        {"list with room left", false, false, false, 40, 30, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = std::make_shared<ScrollController>();
        ScrollViewOptions o;
        o.controller = controller;
        o.reverse = c.reverse;
        // Called twice per case with the same options, so the controller, and with it the offset,
        // carries over from the long content to the short one.
        auto build = [&](int rows) -> ViewPtr {
            if (!c.singleChild)
                return list(rows, o, c.fixed);
            std::vector<ViewPtr> children;
            for (int i = 0; i < rows; ++i)
                children.push_back(row(i));
            return make<SingleChildScrollView>(column(std::move(children)), ScrollAxis::vertical,
                                               o);
        };
        ViewTester t(kScreen);
        t.pumpView(build(c.rows));
        controller->jumpTo(c.offset);
        t.pump();
        // Stops here if the starting offset was not reached, because the correction checked below
        // would then mean nothing. The highest offset used, 1400, is exactly the range of 40 rows.
        ASSERT_DOUBLE_EQ(controller->offset(), c.offset);
        int heard = 0;
        // Attached after the jump, so that only changes caused by the shrinking are counted.
        controller->addListener([&] { ++heard; });
        t.pumpView(build(c.rowsAfter));
        // Checked right after the pump that shrinks the content, with no settling in between: the
        // correction must belong to that same frame and not to a later animation.
        EXPECT_DOUBLE_EQ(controller->offset(), c.offsetAfter);
        // Listeners must hear of a corrected offset, and must stay silent when it did not change.
        EXPECT_EQ(heard > 0, c.offsetAfter != c.offset);
        // The last row meets the far edge (or the list starts at the top when it fits): the
        // screen shows no strip of nothing.
        const int last = c.rowsAfter - 1;
        // Expects row 0 at the top, which fits the one short case since it is not reversed. A
        // reversed list this short would have row 0 at 550.
        if (c.rowsAfter * kRow < kScreen.height()) {
            // The remaining case, whose offset stays put, is left out of the next branch: its last
            // row lies far below the screen.
            EXPECT_DOUBLE_EQ(topOf(t, 0), 0);
        } else if (c.offsetAfter != c.offset) {
            auto found = t.findByText(QString("row %1").arg(last));
            ASSERT_EQ(found.size(), 1u) << controller->offset();
            const Rect r = t.globalRect(found[0]);
            // In a reversed list the far end is the top of the screen.
            if (c.reverse)
                EXPECT_DOUBLE_EQ(r.top(), 0);
            else
                EXPECT_DOUBLE_EQ(r.bottom(), kScreen.height());
        }
        // Nothing moves on afterwards.
        t.pumpAndSettle();
        EXPECT_DOUBLE_EQ(controller->offset(), c.offsetAfter);
    }
}

// The two keyed lists take turns in one tester, sharing only the bucket. Key "a" is left at 400
// and "b" at 100, and each must return to its own value.
TEST(PageStorageTest, AScrollViewBuiltAnewUnderTheSameKeysStartsWhereItWasLeft) {
    auto bucket = std::make_shared<PageStorageBucket>();
    ViewTester t(kScreen);
    auto keyed = [&](const QString& key) -> ViewPtr {
        SliverChildBuilderDelegate d;
        d.childCount = 100;
        d.builder = [](BuildContext&, int i) { return row(i); };
        // The list gets default options with no controller of the test's, so an offset that comes
        // back has to come out of the bucket.
        return make<PageStorage>(bucket,
                                 make<ListView>(d, std::optional<double>(kRow), std::nullopt,
                                                ScrollViewOptions{}, pageStorageKey(key)));
    };
    auto pixels = [&] {
        // Looked up on each call, since pumping the other key may put a different element in the
        // tree. The casts are unchecked and rely on a Scrollable's element being stateful with a
        // ScrollableState.
        Element* s = t.find(t.findByType<Scrollable>());
        return static_cast<ScrollableState&>(static_cast<StatefulElement*>(s)->state())
            .position()
            ->pixels();
    };
    t.pumpView(keyed("a"));
    t.scroll({200, 300}, {0, 400});
    t.pump();
    EXPECT_DOUBLE_EQ(pixels(), 400);
    t.pumpView(keyed("b"));
    EXPECT_DOUBLE_EQ(pixels(), 0) << "another key starts at the top";
    t.scroll({200, 300}, {0, 100});
    t.pump();
    t.pumpView(keyed("a"));
    EXPECT_DOUBLE_EQ(pixels(), 400);
    // Row 8 starts at 8 * 50 = 400, so it meets the top edge: the restored offset reached the
    // layout and not only the position object.
    EXPECT_DOUBLE_EQ(topOf(t, 8), 0);
    t.pumpView(keyed("b"));
    EXPECT_DOUBLE_EQ(pixels(), 100);
    // One entry per key; coming back to a key reuses its entry.
    EXPECT_EQ(bucket->size(), 2u);
}

TEST(ExcludeSemanticsTest, LeavesTheSubtreeOutWhileExcluding) {
    struct Case {
        bool excluding;
        bool labelled;
    };
    // The second case is the control: the label must appear when nothing is excluded, or the first
    // case would pass for any tree that lost it.
    for (Case c : {Case{true, false}, Case{false, true}}) {
        ViewTester t(kScreen);
        SemanticsConfiguration config;
        config.label = "inner";
        t.pumpView(make<ExcludeSemantics>(make<Semantics>(config, text("x")), c.excluding));
        const SemanticsNode* root = t.semantics();
        ASSERT_NE(root, nullptr);
        bool found = false;
        // A std::function, because the lambda calls itself for the children.
        std::function<void(const SemanticsNode&)> walk = [&](const SemanticsNode& n) {
            found = found || n.config.label == "inner";
            for (auto& ch : n.children)
                walk(*ch);
        };
        walk(*root);
        EXPECT_EQ(found, c.labelled) << "excluding " << c.excluding;
    }
}

// Puts the chosen indicator around a scrollable's child, passing on the scroll direction. The glow
// is pure red so that the test can tell it from a white page by pixel colour.
class IndicatorBehavior final : public ScrollBehavior {
public:
    explicit IndicatorBehavior(bool glow) : glow_(glow) {}
    ViewPtr buildOverscrollIndicator(BuildContext&, ViewPtr child,
                                     const ScrollableDetails& d) const override {
        if (glow_)
            return make<GlowingOverscrollIndicator>(d.direction, colorFromArgb(0xFFFF0000), child);
        return make<StretchingOverscrollIndicator>(d.direction, child);
    }

private:
    bool glow_;
};

TEST(OverscrollIndicatorTest, APullPastTheTopShowsUntilReleased) {
    for (bool glow : {true, false}) {
        SCOPED_TRACE(glow ? "glow" : "stretch");
        Container::Options page;
        // An opaque white page lies under the list, so the sampled pixel has a known colour while
        // no glow is drawn.
        page.color = colorFromArgb(0xFFFFFFFF);
        ViewTester t(kScreen);
        t.pumpView(make<ScrollBehaviorScope>(std::make_shared<IndicatorBehavior>(glow),
                                             make<Container>(page, list(100, {}, true))));
        // Renders anew on each call. White has a green value of 255 and fails the second test; red
        // laid over white keeps red high and pulls green down.
        auto redAtTop = [&] {
            QColor c = t.render().pixelColor(200, 2);
            return c.red() > 200 && c.green() < 230;
        };
        const double restingBottom = t.globalRect(t.findByText("row 0")[0]).bottom();
        EXPECT_FALSE(redAtTop());
        // The pointer is driven by hand, as the indicator has to be looked at while it is still
        // held. Ten moves of 20 px, each with a 16 ms frame, end at y 400, where it is later
        // released.
        const int pointer = t.pointerDown({200, 200});
        for (int i = 1; i <= 10; ++i) {
            t.pointerMove(pointer, {200, 200.0 + 20 * i});
            t.pump(std::chrono::milliseconds(16));
        }
        if (glow) {
            EXPECT_TRUE(redAtTop());
        } else {
            EXPECT_GT(t.globalRect(t.findByText("row 0")[0]).bottom(), restingBottom + 5)
                << "the content stretches away from the top";
        }
        t.pointerUp(pointer, {200, 400});
        t.pumpAndSettle();
        EXPECT_FALSE(redAtTop());
        // The stretch must vanish completely, back to the exact resting position.
        EXPECT_DOUBLE_EQ(t.globalRect(t.findByText("row 0")[0]).bottom(), restingBottom);
    }
}

// Three panes side by side: a reversed list (row 0 at the bottom), a shrink-wrapped list of
// four rows, and a row of chips scrolled sideways and clipped at the pane's left edge.
TEST(ScrollViewsPictureTest, PanesPaintWhereTheirLayoutPutsThem) {
    const Color rowColors[] = {colorFromArgb(0xFF1565C0), colorFromArgb(0xFFEF6C00)};
    // Even rows are blue and odd rows orange, so a single pixel tells the parity of the row
    // beneath it.
    auto coloured = [&](int i) -> ViewPtr {
        Container::Options o;
        o.color = rowColors[i % 2];
        o.height = kRow;
        o.padding = EdgeInsets::symmetric(8, 0);
        return make<Container>(o, text(QString("row %1").arg(i)));
    };
    // The delegates refer to `coloured` by reference and run while the list is laid out, so it has
    // to outlive the tester declared further down.
    SliverChildBuilderDelegate many{[&](BuildContext&, int i) { return coloured(i); }, 40};
    SliverChildBuilderDelegate four{[&](BuildContext&, int i) { return coloured(i); }, 4};
    ScrollViewOptions reversed;
    reversed.reverse = true;
    ScrollViewOptions wrapped;
    wrapped.shrinkWrap = true;
    // Starts at offset 60, so the very first frame is already scrolled.
    auto chipScroll = std::make_shared<ScrollController>(60);
    ScrollViewOptions chipOptions;
    chipOptions.controller = chipScroll;
    std::vector<ViewPtr> chips;
    for (int i = 0; i < 8; ++i) {
        Container::Options o;
        o.color = rowColors[i % 2];
        o.padding = EdgeInsets::symmetric(10, 6);
        chips.push_back(make<Container>(o, text(QString("chip %1").arg(i))));
    }
    FlexConfig chipRow = rowConfig();
    chipRow.spacing = 8;
    // Each pane is 120 by 300, and the alignment inside lets a child be smaller than that; the
    // shrink-wrapped list needs this to end after its four rows.
    auto pane = [](ViewPtr child) {
        return make<SizedBox>(120.0, 300.0, make<Align>(Alignment::topLeft(), child));
    };
    FlexConfig panes = rowConfig();
    // With gaps of 20 the panes begin at x 0, 140 and 280 and fill the 400 px width exactly.
    panes.spacing = 20;
    panes.crossAxisAlignment = CrossAxisAlignment::start;
    Container::Options page;
    page.color = colorFromArgb(0xFFFFFFFF);
    ViewTester t(Size(400, 300));
    t.pumpView(make<Container>(
        page, engine::row({pane(make<ListView>(many, std::nullopt, std::nullopt, reversed)),
                           pane(make<ListView>(four, std::nullopt, std::nullopt, wrapped)),
                           pane(make<SingleChildScrollView>(engine::row(std::move(chips), chipRow),
                                                            ScrollAxis::horizontal, chipOptions))},
                          panes)));
    const QImage frame = t.render();
    // The picture is saved for looking at. The checks below read the frame in memory and do not
    // depend on the file.
    const QString dir = QString(VELQUIN_BINARY_DIR) + "/shots";
    QDir().mkpath(dir);
    frame.save(dir + "/scroll_views.png");
    auto at = [&](int x, int y) { return frame.pixelColor(x, y).rgb(); };
    const QRgb blue = QColor(0x15, 0x65, 0xC0).rgb(), orange = QColor(0xEF, 0x6C, 0x00).rgb();
    const QRgb white = QColor(Qt::white).rgb();
    // Reversed: row 0 (blue) at the bottom, row 1 (orange) above it.
    EXPECT_EQ(at(115, 299), blue);
    EXPECT_EQ(at(115, 249), orange);
    // Shrink-wrapped: four rows, then the pane's background.
    EXPECT_EQ(at(255, 199), orange);
    EXPECT_EQ(at(255, 201), white);
    // Chips: scrolled by 60, so the first one is cut off at the pane's left edge (x 280) and
    // paints nothing in the gap before it; the second shows.
    EXPECT_EQ(at(275, 5), white);
    // x 300 is 20 px into the pane and, with the offset of 60, 80 px into the chips' row.
    EXPECT_EQ(at(300, 5), orange);
}

}  // namespace
}  // namespace engine
