// Scrolling: a 100,000-row lazy list moved by drag, fling, wheel and ensureVisible, with rows
// built and disposed only around the viewport; keep-alive; physics; notifications; padding;
// the scroll bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/scrolling/scrollbar.h"
#include "engine/testing/view_tester.h"

namespace engine {
namespace {

// Most tests here mount lists of stateful rows that report their creation and disposal to one
// global log, scroll them, and compare the log and the row positions with the offset read from the
// controller. That shows both where rows are drawn and which ones exist at all, so a list that
// builds too much or loses state fails even if it looks right. The log is shared, so a test that
// uses these rows clears it before mounting. The last part leaves the log aside and checks the
// viewport itself: offset corrections when row heights change, and partial repainting against a
// page drawn from scratch.
constexpr int kRows = 100000;
constexpr double kRowHeight = 50;
const Size kScreen(400, 600);

// Rows count their own states: which indices are alive and how many were ever made.
struct RowLog {
    // Indices whose state exists right now, on screen or not.
    std::set<int> alive;
    // How many states were made for each index. A value of 2 means the first state was lost and
    // the row started over; 1 after scrolling away and back means it survived.
    std::map<int, int> created;
    int disposed = 0;
};
// Global because the row states are created by the framework and have no link to the test that
// reads them.
RowLog g_rows;

// The index also serves as the key, so a row is matched by its identity and not by its place in
// the list. In the reordering test the two differ.
class Row final : public StatefulView {
public:
    explicit Row(int index) : StatefulView(valueKey(index)), index(index) {}
    int index;
    std::shared_ptr<StateBase> createState() const override;
};
// A state enters the log once when it starts and leaves it once when it is disposed; rebuilding a
// row in between changes nothing there.
class RowState final : public State<Row> {
public:
    void initState() override {
        g_rows.alive.insert(view().index);
        g_rows.created[view().index]++;
    }
    void dispose() override {
        g_rows.alive.erase(view().index);
        g_rows.disposed++;
    }
    ViewPtr build(BuildContext&) override {
        return make<SizedBox>(std::nullopt, kRowHeight, text(QString("row %1").arg(view().index)));
    }
};
// Defined after RowState, which is not yet a complete type inside Row.
std::shared_ptr<StateBase> Row::createState() const {
    return std::make_shared<RowState>();
}

struct ListCase {
    const char* name;
    bool fixedExtent;
};

// Runs each test on a list with a fixed row extent and on one that measures its rows. The
// controller is made in SetUp, so mount() must come after it, and the pixel helpers only mean
// something once a list is mounted.
class LazyListTest : public ::testing::TestWithParam<ListCase> {
protected:
    void SetUp() override {
        g_rows = {};
        controller = std::make_shared<ScrollController>();
    }
    // Mounts the long list, wrapping the rows named in `keepAlive`. The set is captured by value
    // because the builder keeps being called after this function has returned, whenever scrolling
    // needs new rows.
    void mount(std::set<int> keepAlive = {}) {
        SliverChildBuilderDelegate d;
        d.childCount = kRows;
        d.builder = [keepAlive](BuildContext&, int i) -> ViewPtr {
            ViewPtr row = make<Row>(i);
            return keepAlive.count(i) ? ViewPtr(make<KeepAlive>(true, row)) : row;
        };
        ScrollViewOptions o;
        o.controller = controller;
        auto extent = GetParam().fixedExtent ? std::optional<double>(kRowHeight) : std::nullopt;
        t.pumpView(make<ListView>(d, extent, std::nullopt, o));
    }
    double pixels() const { return controller->offset(); }
    // Every live row (kept-alive ones aside) lies in the viewport or its cache area.
    void expectOnlyAroundViewport(const std::set<int>& kept = {}) {
        double cache = RenderViewport::kDefaultCacheExtent;
        // The lower bound reaches one row further up because it is compared with a row's top: a
        // row starting 49 px above the cache area still reaches into it.
        double from = pixels() - cache - kRowHeight, to = pixels() + kScreen.height() + cache;
        int live = 0;
        for (int i : g_rows.alive) {
            // Kept-alive rows may be anywhere, so they count neither for the position nor for the
            // number of live rows.
            if (kept.count(i))
                continue;
            ++live;
            EXPECT_GE(i * kRowHeight, from) << "row " << i << " at offset " << pixels();
            EXPECT_LE(i * kRowHeight, to) << "row " << i << " at offset " << pixels();
        }
        // The rows that fit into the viewport and both cache areas, plus two for rows cut by the
        // edges.
        EXPECT_LE(live, int((kScreen.height() + 2 * cache) / kRowHeight) + 2);
        // Without this check an empty log would pass everything above. At offset 3020 the row
        // under the top edge is 3020 / 50, rounded down to 60.
        int first = int(pixels() / kRowHeight);
        EXPECT_TRUE(g_rows.alive.count(first)) << "row under the top edge missing";
    }
    ViewTester t{kScreen};
    ScrollControllerPtr controller;
};

TEST_P(LazyListTest, DragFlingAndWheelBuildOnlyAroundTheViewport) {
    mount();
    EXPECT_EQ(pixels(), 0);
    expectOnlyAroundViewport();
    // Row 40 starts at 2000, far below the 600 px screen.
    EXPECT_FALSE(g_rows.alive.count(40));

    t.dragFrom({200, 400}, {0, -300}, 10);
    t.pump();
    // The finger travels 300 px, which is also the most the list may move; the lower bound leaves
    // a little room for travel that does not scroll.
    EXPECT_GT(pixels(), 250);
    EXPECT_LE(pixels(), 300);
    expectOnlyAroundViewport();

    double beforeFling = pixels();
    t.flingFrom({200, 500}, {0, -300}, 4000);
    t.pumpAndSettle();
    // The gesture itself covers 300 px, so more than 600 can only come from motion after the
    // release.
    EXPECT_GT(pixels(), beforeFling + 600) << "a fling carries past the drag";
    expectOnlyAroundViewport();
    EXPECT_GT(g_rows.disposed, 0);

    double beforeWheel = pixels();
    t.scroll({200, 300}, {0, 120});
    t.pump();
    // A wheel step moves by exactly its delta within one frame, unlike the drag above.
    EXPECT_DOUBLE_EQ(pixels(), beforeWheel + 120);
    expectOnlyAroundViewport();

    // Dragging down past the top stops at 0 (clamping).
    controller->jumpTo(100);
    t.pump();
    // 400 px of pull against only 100 px of offset, so most of it is past the edge.
    t.dragFrom({200, 200}, {0, 400}, 10);
    t.pumpAndSettle();
    EXPECT_EQ(pixels(), 0);
    expectOnlyAroundViewport();
}

TEST_P(LazyListTest, KeepAliveRowsSurviveScrollingAway) {
    // Row 2 is kept and its neighbour, row 3, is not, so the same scroll shows both behaviours.
    mount({2});
    controller->jumpTo(3000);
    t.pump();
    expectOnlyAroundViewport({2});
    EXPECT_TRUE(g_rows.alive.count(2)) << "kept alive out of the cache area";
    EXPECT_FALSE(g_rows.alive.count(3));
    controller->jumpTo(0);
    t.pump();
    EXPECT_EQ(g_rows.created[2], 1) << "the same state came back";
    // The count is 2 because row 3 was disposed at offset 3000 and needed a new state on the way
    // back.
    EXPECT_EQ(g_rows.created[3], 2) << "an ordinary row is built anew";
    ASSERT_EQ(t.findByText("row 2").size(), 1u);
    EXPECT_DOUBLE_EQ(t.globalRect(t.findByText("row 2")[0]).top(), 2 * kRowHeight);
}

TEST_P(LazyListTest, EnsureVisibleBringsARowIntoView) {
    mount();
    // Row 14 is built (cache area) but below the viewport.
    ASSERT_EQ(t.findByText("row 14").size(), 1u);
    Element* row = t.findByText("row 14")[0];
    // Its top is at 14 * 50 = 700, below the 600 px screen, so it can be found without being
    // visible.
    EXPECT_GT(t.globalRect(row).top(), kScreen.height());
    struct Case {
        double alignment;
        double expectedTop;
    };
    // Alignment spreads the free space of 600 - 50 = 550: 0 puts the row's top at 0, 1 at 550 and
    // 0.5 at 275, which are offsets of 700, 150 and 425.
    for (Case c : {Case{0, 0}, Case{1, kScreen.height() - kRowHeight},
                   Case{0.5, (kScreen.height() - kRowHeight) / 2}}) {
        Element* e = t.findByText("row 14")[0];
        Scrollable::ensureVisible(*e, c.alignment);
        t.pump();
        EXPECT_DOUBLE_EQ(t.globalRect(t.findByText("row 14")[0]).top(), c.expectedTop)
            << "alignment " << c.alignment;
    }
    // Animated: gets there over time.
    controller->jumpTo(0);
    t.pump();
    Scrollable::ensureVisible(*t.findByText("row 14")[0], 0, fromMillis(200));
    // Halfway through the 200 ms the offset must lie strictly between start and goal. This rules
    // out both a jump and an animation that never began.
    t.pump(fromMillis(100));
    double mid = pixels();
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 14 * kRowHeight);
    t.pumpAndSettle();
    EXPECT_DOUBLE_EQ(pixels(), 14 * kRowHeight);
    expectOnlyAroundViewport();
}

TEST_P(LazyListTest, KeyedRowsAtNewIndicesMoveWithTheirState) {
    // Rows carry the key of their id; the order is the list's data.
    auto order = std::make_shared<std::vector<int>>();
    for (int i = 0; i < 1000; ++i)
        order->push_back(i);
    // The builder shares the order vector, so it reads the data as it stands when a row is built.
    // Changing the vector has to be followed by another call of this function for the list to take
    // notice.
    auto pump = [&] {
        SliverChildBuilderDelegate d;
        d.childCount = int(order->size());
        d.builder = [order](BuildContext&, int i) -> ViewPtr {
            return make<Row>((*order)[std::size_t(i)]);
        };
        ScrollViewOptions o;
        o.controller = controller;
        auto extent = GetParam().fixedExtent ? std::optional<double>(kRowHeight) : std::nullopt;
        t.pumpView(make<ListView>(d, extent, std::nullopt, o));
    };
    pump();
    // The viewport now covers 250 to 850, so the first twenty rows, which span 0 to 1000, lie
    // within it and on both sides of it.
    controller->jumpTo(5 * kRowHeight);
    t.pump();
    const int disposedBefore = g_rows.disposed;

    // The first twenty reversed, and row 12 replaced by one the list never had.
    std::reverse(order->begin(), order->begin() + 20);
    (*order)[std::find(order->begin(), order->end(), 12) - order->begin()] = 5000;
    // After the reversal id n stands at position 19 - n. Id 12, at position 7, has given way to
    // 5000.
    pump();

    EXPECT_DOUBLE_EQ(pixels(), 5 * kRowHeight) << "the list stays where it was";
    for (int id : {5, 10, 15}) {
        EXPECT_EQ(g_rows.created[id], 1) << "row " << id << " moved, not rebuilt";
        auto found = t.findByText(QString("row %1").arg(id));
        ASSERT_EQ(found.size(), 1u) << id;
        // The top is the new position less the five rows scrolled past: id 5 is at (14 - 5) * 50 =
        // 450, id 10 at 200, and id 15 at -50, just above the top edge but still built.
        EXPECT_DOUBLE_EQ(t.globalRect(found[0]).top(), (19 - id - 5) * kRowHeight) << id;
    }
    EXPECT_FALSE(g_rows.alive.count(12));
    EXPECT_EQ(g_rows.created[5000], 1);
    // Moving a row must not cost its state, so of all the live rows only id 12 may be disposed.
    EXPECT_EQ(g_rows.disposed - disposedBefore, 1) << "only the replaced row went";

    // Scrolling on lays the moved rows out in their new order.
    t.scroll({200, 300}, {0, 200});
    t.pump();
    auto row0 = t.findByText("row 0");
    ASSERT_EQ(row0.size(), 1u);
    // Id 0 is now the twentieth row, at 950. With the offset moved from 250 to 450 it is drawn at
    // 500, still with its first state.
    EXPECT_DOUBLE_EQ(t.globalRect(row0[0]).top(), 19 * kRowHeight - pixels());
    EXPECT_EQ(g_rows.created[0], 1);
}

INSTANTIATE_TEST_SUITE_P(Lists, LazyListTest,
                         ::testing::Values(ListCase{"fixed", true}, ListCase{"variable", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a known extent the list can work out the row at any offset by division. A jump of 2,500,000
// px must therefore create one window of rows and none of the 50,000 in between.
TEST(FixedExtentListTest, AJumpFarAwayBuildsOnlyTheNewWindow) {
    g_rows = {};
    auto controller = std::make_shared<ScrollController>();
    SliverChildBuilderDelegate d{[](BuildContext&, int i) -> ViewPtr { return make<Row>(i); },
                                 kRows, true};
    ScrollViewOptions o;
    o.controller = controller;
    ViewTester t(kScreen);
    t.pumpView(make<ListView>(d, kRowHeight, std::nullopt, o));
    int before = int(g_rows.created.size());
    controller->jumpTo(50000 * kRowHeight);
    t.pump();
    // Counts the distinct indices added by the jump; 600 px of screen hold 12 rows, and the rest
    // of the limit is for the cache areas.
    EXPECT_LE(int(g_rows.created.size()) - before, 30);
    EXPECT_TRUE(g_rows.alive.count(50000));
    EXPECT_FALSE(g_rows.alive.count(0));
    // The end: the last row sits at the bottom edge.
    controller->jumpTo(kRows * kRowHeight);
    t.pumpAndSettle();
    // The jump asked for 5,000,000, one whole screen too far. Once settled the offset is
    // 4,999,400.
    EXPECT_NEAR(controller->offset(), kRows * kRowHeight - kScreen.height(), 0.5);
    ASSERT_EQ(t.findByText(QString("row %1").arg(kRows - 1)).size(), 1u);
    EXPECT_NEAR(t.globalRect(t.findByText(QString("row %1").arg(kRows - 1))[0]).bottom(),
                kScreen.height(), 0.5);
}

// The same logging rows in a list without a fixed extent, for tests that bring their own
// controller, physics or padding. Null physics leave the list with its default.
ViewPtr shortList(int rows, ScrollControllerPtr c, ScrollPhysicsPtr physics = nullptr,
                  std::optional<EdgeInsets> padding = std::nullopt) {
    SliverChildBuilderDelegate d{[](BuildContext&, int i) -> ViewPtr { return make<Row>(i); }, rows,
                                 true};
    ScrollViewOptions o;
    o.controller = std::move(c);
    o.physics = std::move(physics);
    return make<ListView>(d, std::nullopt, padding, o);
}

TEST(ScrollPhysicsTest, ChainsDecideWhatUsersMayScroll) {
    struct Case {
        const char* name;
        ScrollPhysicsPtr physics;
        int rows;
        bool dragMoves;
    };
    auto never = std::make_shared<const NeverScrollableScrollPhysics>();
    auto always = std::make_shared<const AlwaysScrollableScrollPhysics>();
    std::vector<Case> cases = {
        {"default", nullptr, 100, true},
        {"never", never, 100, false},
        {"content fits", nullptr, 3, false},
        // Always-scrollable takes the drag; the clamping parent it is chained to keeps it at 0.
        {"always, content fits", always, 3, false},
    };
    // Each case gets a fresh log, controller and tester, so an offset left by one cannot make the
    // next pass.
    for (const Case& c : cases) {
        g_rows = {};
        auto controller = std::make_shared<ScrollController>();
        ViewTester t(kScreen);
        t.pumpView(shortList(c.rows, controller, c.physics));
        t.dragFrom({200, 400}, {0, -200}, 10);
        t.pumpAndSettle();
        // The list starts at 0 and the drag goes towards the end, so a positive offset means that
        // the physics let the user scroll. The wheel is checked in the same way right after, since
        // it is a separate kind of input.
        EXPECT_EQ(controller->offset() > 0, c.dragMoves) << c.name;
        t.scroll({200, 300}, {0, 100});
        t.pump();
        EXPECT_EQ(controller->offset() > 0, c.dragMoves) << c.name;
        // Only the long lists can reach 500: 100 rows give a range of 4400, while 3 rows give
        // none.
        if (c.rows > 20) {
            // Programmatic scrolling works whatever the physics.
            controller->jumpTo(500);
            t.pump();
            EXPECT_EQ(controller->offset(), 500) << c.name;
        }
    }
    // applyTo puts a copy of the chain in front of the ancestor.
    ScrollPhysicsPtr chained = always->applyTo(never->applyTo(nullptr));
    ASSERT_TRUE(chained->parent);
    EXPECT_TRUE(dynamic_cast<const NeverScrollableScrollPhysics*>(chained->parent.get()));
    // The front of the chain answers, even though its parent would refuse.
    EXPECT_TRUE(chained->shouldAcceptUserOffset({}));
}

TEST(ScrollNotificationTest, DragSendsStartUpdatesOverscrollAndEndFromDepthZero) {
    g_rows = {};
    std::vector<std::string> seen;
    std::vector<int> depths;
    auto controller = std::make_shared<ScrollController>();
    ViewTester t(kScreen);
    t.pumpView(make<NotificationListener<ScrollNotification>>(
        [&](const ScrollNotification& n) {
            // Depths are gathered for every notification, including those sent while mounting and
            // jumping, and are never cleared; the sequence of names is.
            depths.push_back(n.depth);
            if (dynamic_cast<const ScrollStartNotification*>(&n))
                seen.push_back("start");
            else if (dynamic_cast<const ScrollUpdateNotification*>(&n)) {
                // Repeated updates are folded into one entry, as their number depends on the steps
                // and frames of the drag and not on what is being tested. Overscrolls are folded
                // likewise.
                if (seen.empty() || seen.back() != "update")
                    seen.push_back("update");
            } else if (dynamic_cast<const OverscrollNotification*>(&n)) {
                if (seen.empty() || seen.back() != "overscroll")
                    seen.push_back("overscroll");
            } else if (dynamic_cast<const ScrollEndNotification*>(&n))
                seen.push_back("end");
            // False lets the notification travel on upwards.
            return false;
        },
        shortList(100, controller)));
    t.pump();
    // Drops whatever mounting the list may have sent, so that the sequence compared below belongs
    // to the drag alone.
    seen.clear();
    t.dragFrom({200, 300}, {0, -100}, 5);
    t.pumpAndSettle();
    EXPECT_EQ(seen, (std::vector<std::string>{"start", "update", "end"}));
    // Back up and beyond the top: the part past the edge is overscroll.
    controller->jumpTo(50);
    t.pump();
    seen.clear();
    // Only 50 px are left above, so 300 px of pull run out of content partway and the rest has to
    // be reported as overscroll.
    t.dragFrom({200, 300}, {0, 300}, 5);
    t.pumpAndSettle();
    // Makes sure that front() and back() have something to read.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), "start");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "overscroll"), seen.end());
    EXPECT_EQ(seen.back(), "end");
    // Depth counts the scroll views a notification has passed through on its way up. There is none
    // between this list and the listener.
    for (int d : depths)
        EXPECT_EQ(d, 0);
}

TEST(SliverPaddingTest, PadsTheListAndScrollsWithIt) {
    g_rows = {};
    auto controller = std::make_shared<ScrollController>();
    ViewTester t(kScreen);
    t.pumpView(shortList(100, controller, nullptr, EdgeInsets{10, 100, 10, 40}));
    Rect first = t.globalRect(t.findByText("row 0")[0]);
    // The second inset is the top one: row 0 starts 100 px down, and an offset of 60 brings it to
    // 40, so the padding scrolls along with the rows.
    EXPECT_DOUBLE_EQ(first.top(), 100);
    controller->jumpTo(60);
    t.pump();
    EXPECT_DOUBLE_EQ(t.globalRect(t.findByText("row 0")[0]).top(), 40);
    // The bottom padding counts into the extent.
    controller->jumpTo(1e9);
    t.pumpAndSettle();
    // 100 of top padding, 5000 of rows and 40 of bottom padding, less the 600 px screen, make
    // 4540. The jump to a far larger number has to come back to exactly this end.
    EXPECT_NEAR(controller->offset(), 100 + 100 * kRowHeight + 40 - kScreen.height(), 0.5);
}

TEST(RawScrollbarTest, ThumbFollowsTheListAndDragsIt) {
    g_rows = {};
    auto controller = std::make_shared<ScrollController>();
    ScrollbarStyle style;
    // Without margins the track is the full 600 px, which keeps the numbers below simple.
    style.mainAxisMargin = 0;
    style.crossAxisMargin = 0;
    ViewTester t(kScreen);
    t.pumpView(make<RawScrollbar>(shortList(100, controller), style));
    t.pump();
    // 100 rows of 50 in 600: the thumb is 600 * 600 / 5000 = 72 long.
    ScrollMetrics m{0, 100 * kRowHeight - kScreen.height(), 0, kScreen.height()};
    ScrollbarGeometry g = ScrollbarGeometry::compute(m, kScreen, style);
    ASSERT_TRUE(g.thumb);
    EXPECT_DOUBLE_EQ(g.thumb->height(), 72);
    EXPECT_DOUBLE_EQ(g.thumb->top(), 0);
    // At the largest offset the thumb has to touch the end of the track.
    m.pixels = m.maxScrollExtent;
    EXPECT_DOUBLE_EQ(ScrollbarGeometry::compute(m, kScreen, style).thumb->bottom(), 600);
    // Dragging the thumb halfway down the track scrolls halfway.
    double x = kScreen.width() - style.thickness / 2;
    // The drag starts at the thumb's centre, 72 / 2 = 36, on the strip along the right edge. The
    // thumb can travel 600 - 72 = 528, so 264 px are half of it and should scroll to 2200.
    t.dragFrom({x, 36}, {0, (600 - 72) / 2.0}, 8);
    t.pump();
    EXPECT_NEAR(controller->offset(), m.maxScrollExtent / 2, 1);
    // Nothing to scroll: no thumb.
    m.maxScrollExtent = 0;
    EXPECT_FALSE(ScrollbarGeometry::compute(m, kScreen, style).thumb);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Rows whose height the test changes; the list learns it only by laying them out again.
double g_rowHeight = 50;

// The height is read when a row is built, so a change of the global shows only after the rows are
// pumped again. No controller is set on the list: it has to pick up the primary one from above.
ViewPtr sizedRows(ScrollControllerPtr primary) {
    SliverChildBuilderDelegate d{[](BuildContext&, int i) -> ViewPtr {
                                     return make<SizedBox>(std::nullopt, g_rowHeight,
                                                           text(QString("row %1").arg(i)));
                                 },
                                 kRows, true};
    ScrollViewOptions o;
    o.primary = true;
    return make<PrimaryScrollController>(std::move(primary),
                                         make<ListView>(d, std::nullopt, std::nullopt, o));
}

TEST(ViewportTest, TallerRowsAboveAreCorrectedByRelayingOut) {
    // Set again here because the global keeps whatever an earlier test left in it.
    g_rowHeight = 50;
    auto controller = std::make_shared<ScrollController>();
    ViewTester t(kScreen);
    t.pumpView(sizedRows(controller));
    ASSERT_TRUE(controller->hasClients()) << "the primary controller drives the list";
    // Walks down one row at a time to offset 2000, so that the rows above have really been laid
    // out at 50 px before their height changes.
    for (int step = 0; step < 40; ++step) {
        controller->jumpTo((step + 1) * 50);
        t.pump();
    }
    // Rows above the window grew; the list still places them by their old extents.
    g_rowHeight = 80;
    t.pumpView(sizedRows(controller));
    controller->jumpTo(0);
    t.pump();
    auto* viewport = dynamic_cast<RenderViewport*>(t.renderBox(t.find(t.findByType<Viewport>())));
    ASSERT_TRUE(viewport);
    // More than one cycle means that the viewport had to start its layout over after a sliver
    // changed the offset.
    EXPECT_GT(viewport->lastLayoutCycles(), 1) << "a sliver asked for a scroll-offset correction";
    // Whatever the offset became, rows follow each other without gaps or overlaps.
    std::vector<double> tops;
    // Runs through the indices in order and keeps the rows that are built, so neighbours in the
    // vector are neighbours in the list.
    for (int i = 0; i < 200; ++i)
        if (auto found = t.findByText(QString("row %1").arg(i)); found.size() == 1)
            tops.push_back(t.globalRect(found[0]).top());
    // The spacing check below would pass on an empty or single-entry vector.
    ASSERT_GT(tops.size(), 5u);
    for (size_t i = 1; i < tops.size(); ++i)
        EXPECT_DOUBLE_EQ(tops[i] - tops[i - 1], 80);
    // Going back to the start corrects the rows above one at a time until row 0 is at 0.
    int jumps = 0;
    // The offset alone does not prove the start was reached, since it can read 0 while row 0 is
    // not yet at the top. Both have to agree.
    auto atStart = [&] {
        auto found = t.findByText("row 0");
        return controller->offset() == 0 && found.size() == 1 && t.globalRect(found[0]).top() == 0;
    };
    // The limit makes a list that never gets there fail the check below instead of looping
    // forever.
    while (!atStart() && jumps < 60) {
        controller->jumpTo(0);
        t.pump();
        ++jumps;
    }
    EXPECT_TRUE(atStart()) << "after " << jumps << " jumps";
}

// A scrolled frame repaints the list alone and rasters again only its area (and what lies over
// it), and every such frame is the page drawn afresh at that offset: a translucent bar over the
// list, a frosted one reading it, a page beneath it that changes along the scroll, a ratio of
// 1.5, fractional offsets, both directions and jumps beyond the viewport.
TEST(ViewportTest, AScrolledFrameRastersOnlyTheListAndIsThePageDrawnAfresh) {
    struct Case {
        const char* name;
        double ratio;
        bool bar = false;       // translucent, over the list's top
        bool blur = false;      // frosted, reading the list beneath it
        bool gradient = false;  // the page beneath the list
    };
    const std::vector<Case> cases{
        {"plain", 1.0},
        {"ratio 1.5 under a translucent bar", 1.5, true},
        {"frosted bar over a gradient", 1.0, false, true, true},
        {"frosted bar at ratio 1.5", 1.5, false, true},
    };
    // Small steps in both directions, fractions of a pixel, one step far beyond the 320 px screen,
    // and two returns to 0.
    const std::vector<double> offsets{40,     80,   120, 93.3, 100,   116.6, 2000,
                                      2040.5, 1990, 40,  0,    12.25, 0};
    // Half a pixel, so the list's left edge cuts through a device pixel at ratio 1.
    constexpr double kListLeft = 80.5;
    const Size screen(300, 320);
    auto tick = std::make_shared<ValueNotifier<int>>(0);
    // Builds the whole page from the case, the controller and the current tick. The scrolled
    // tester and the fresh one both use it, so a difference between their images can only come
    // from how they got there.
    auto scene = [tick, screen](const Case& c, const ScrollControllerPtr& controller) {
        SliverChildBuilderDelegate rows;
        rows.childCount = 400;
        rows.builder = [tick](BuildContext&, int i) -> ViewPtr {
            auto card = [i](int t) {
                BoxDecoration d;
                // Row 3 takes its colour from the tick and repeats after eight values. Other rows
                // depend on the index alone, and every third one is translucent, so what lies
                // beneath the list shows through.
                d.color = i == 3 ? QColor(40 + 20 * (t % 8), 120, 200, 220)
                                 : QColor(250 - i % 5 * 20, 245, 235, i % 3 ? 255 : 170);
                d.borderRadius = Radius::circular(10.5);
                // Text only on opaque cards: over a translucent one a row drawn from its kept
                // image differs from one drawn directly by a level of rounding.
                const bool opaque = i != 3 && i % 3;
                return make<Padding>(
                    EdgeInsets::only(8, 5, 8, 5),
                    make<DecoratedBox>(d, opaque ? make<Padding>(EdgeInsets::all(9),
                                                                 text(QString("row %1").arg(i)))
                                                 : nullptr));
            };
            // A row that changes while the list scrolls.
            if (i == 3)
                return make<AnimatedBuilder>(tick, [card, tick](BuildContext&, const ViewPtr&) {
                    return make<SizedBox>(std::nullopt, 44.0, card(tick->value()));
                });
            // Heights of 37, 43 and 49 in turn, so no single extent fits the list.
            return make<SizedBox>(std::nullopt, 37.0 + i % 3 * 6, card(0));
        };
        ScrollViewOptions o;
        o.controller = controller;
        // Later layers are painted over earlier ones: the page, the label at the side, the list
        // and then the bars.
        std::vector<ViewPtr> layers;
        if (c.gradient) {
            BoxDecoration page;
            page.gradient = Gradient::linear(Alignment::topCenter(), Alignment::bottomCenter(),
                                             {QColor(236, 240, 246), QColor(200, 210, 240)});
            layers.push_back(make<DecoratedBox>(page));
        } else {
            layers.push_back(make<ColoredBox>(QColor(236, 240, 246)));
        }
        layers.push_back(
            make<Positioned>(Positioned::Insets{8, 8, {}, {}, {}, {}}, text(QString("Side"))));
        const Positioned::Insets list{kListLeft, 0, 10, 0, {}, {}};
        layers.push_back(make<Positioned>(
            list, make<ListView>(std::move(rows), std::nullopt, std::nullopt, std::move(o))));
        // The bar shares the list's left, top and right edges, so it lies over the list alone and
        // never over the side label.
        const Positioned::Insets top{kListLeft, 0, 10, {}, {}, 44.5};
        if (c.bar)
            layers.push_back(make<Positioned>(top, make<ColoredBox>(QColor(20, 120, 60, 140))));
        // The clip keeps the blur within the bar's own rectangle.
        if (c.blur)
            layers.push_back(make<Positioned>(
                top, make<ClipRect>(make<BackdropFilter>(
                         ImageFilter::blur(6, 6), make<ColoredBox>(QColor(255, 255, 255, 90))))));
        return make<SizedBox>(
            screen.width(), screen.height(),
            make<Stack>(std::move(layers), Alignment::topLeft(), StackFit::expand));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = std::make_shared<ScrollController>();
        tick->setValue(0);
        ViewTester t(screen, c.ratio);
        t.pumpView(scene(c, controller));
        // This first render is the full picture that the later, partial ones build on.
        t.render();
        // The list's left edge in device pixels, with one pixel to spare: 80.5 * 1.5 = 120.75
        // gives 119, and ratio 1 gives 79.
        const int listLeft = int(std::floor(kListLeft * c.ratio)) - 1;
        for (double offset : offsets) {
            SCOPED_TRACE(offset);
            // Changes row 3 in the same frame as the scroll, so content that merely moves and
            // content that is new have to be told apart.
            tick->setValue(tick->value() + 1);
            controller->jumpTo(offset);
            t.pump();
            const QImage drawn = t.render();
            EXPECT_GE(t.host().lastRasterArea().left(), listLeft) << "the side is not drawn again";
            auto at = std::make_shared<ScrollController>();
            ViewTester fresh(screen, c.ratio);
            // Mounted at offset 0 and moved to the target in one jump before its first render, so
            // it has no earlier picture to reuse.
            fresh.pumpView(scene(c, at));
            at->jumpTo(offset);
            fresh.pump();
            // Compares whole images for equality, so one pixel left over from an earlier offset is
            // enough to fail.
            EXPECT_EQ(drawn, fresh.render());
        }
    }
}

}  // namespace
}  // namespace engine
