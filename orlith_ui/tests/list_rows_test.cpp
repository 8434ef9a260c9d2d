// List rows, sections and separators: row geometry, group corners, hairline thickness and
// placement, hiding beside highlighted rows and realignment after a fractional scroll.

#include <cmath>

#include "engine/views/basic.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/list_row.h"
#include "orlith_ui/list_row_separator.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Rect;
using engine::ViewPtr;

// A childless box, so a test knows its exact size and no font metrics enter the numbers. The
// optional key is what rectOf later looks it up by.
ViewPtr sized(double w, double h, engine::KeyPtr key = nullptr) {
    return make<engine::SizedBox>(w, h, nullptr, std::move(key));
}

// Tests mount a row with showRow, then read where its keyed parts landed through rectOf and row.
// Density is pinned in the constructor, as it changes heights and gaps; a test that alters the
// scope calls showRow again before it measures.
class ListRowsTest : public testing::KitTest {
protected:
    ListRowsTest() { scope.theme = withDensity(VisualDensity::standard()); }
    static ThemeDataPtr withDensity(VisualDensity d) {
        ThemeData::Changes changes;
        changes.visualDensity = d;
        return ThemeData::create()->copyWith(changes);
    }
    // The width is fixed at 400 and the height left open, so the row picks its own height and the
    // tests can read it back. The default title is built anew on each call, since default
    // arguments are evaluated per call.
    void showRow(ListRow::Options o, ViewPtr title = sized(100, 20, engine::valueKey("title"))) {
        show(make<engine::SizedBox>(400.0, std::nullopt,
                                    make<ListRow>(std::move(title), std::move(o), rowKey)));
    }
    // Builds a fresh key for the lookup, so it relies on value keys matching by content and not by
    // identity. The result is in global coordinates; subtract row().top() to get a position inside
    // the row.
    Rect rectOf(const char* key) {
        return tester.globalRect(tester.find(tester.findByKey(engine::valueKey(key))));
    }
    Rect row() { return tester.globalRect(tester.find(tester.findByKey(rowKey))); }
    engine::KeyPtr rowKey = engine::valueKey("row");
};

TEST_F(ListRowsTest, OneLineRowHeights) {
    struct Case {
        double title, height, titleY;
    };
    // A 20 high title needs 20 + 2 * 10 = 40, less than the 56 minimum, so it is centred at (56 -
    // 20) / 2 = 18. A 40 high title needs 60, which passes the minimum, so the row grows and the
    // title starts right at the padding of 10.
    for (Case c : {Case{20, 56, 18}, Case{40, 60, 10}}) {
        ListRow::Options o;
        o.minVerticalPadding = 10;
        o.padding = {16, 4, 16, 4};
        showRow(o, sized(100, c.title, engine::valueKey("title")));
        // The vertical padding of 4 + 4 lies outside the minimum height: it is added to 56 or 60
        // and not absorbed by it, giving 64 and 68.
        EXPECT_EQ(row().height(), c.height + 8) << c.title;
        EXPECT_EQ(rectOf("title").top() - row().top(), 4 + c.titleY) << c.title;
    }
}

TEST_F(ListRowsTest, TwoLinesByBaselineOrStacked) {
    ListRow::Options o;
    o.subtitle = sized(100, 16, engine::valueKey("subtitle"));
    showRow(o);
    // Boxes have no baseline: their bottoms stand in, at 32 and 52.
    EXPECT_EQ(row().height(), 56);
    // With bottoms at 32 and 52, the 20 high title spans 12 to 32 and the 16 high subtitle 36 to
    // 52, leaving a gap of 4.
    EXPECT_EQ(rectOf("title").bottom() - row().top(), 32);
    EXPECT_EQ(rectOf("subtitle").bottom() - row().top(), 52);

    o.minVerticalPadding = 10;  // 52 + 10 runs past 56
    showRow(o);
    // The stacked height also comes to 56, so height alone cannot tell the two arrangements apart.
    // The tops below do: the title moves from 12 to 10 and the subtitle from 36 to 30, directly
    // under the title.
    EXPECT_EQ(row().height(), 10 + 20 + 16 + 10);
    EXPECT_EQ(rectOf("title").top() - row().top(), 10);
    EXPECT_EQ(rectOf("subtitle").top() - row().top(), 30);
}

TEST_F(ListRowsTest, SharesDensityAndDirection) {
    ListRow::Options o;
    // Taller than the row on purpose: the row must cut the leading box down to its own 56 and must
    // not grow to 100.
    o.leading = sized(20, 100, engine::valueKey("leading"));
    o.trailing = sized(10, 10, engine::valueKey("trailing"));
    o.subtitle = sized(100, 16, engine::valueKey("subtitle"));
    showRow(o);
    // The title runs from 40 to 368, which is 32 short of the right edge. The 40 is a 24 wide
    // leading slot, though the box is 20 wide, plus a gap of 16.
    EXPECT_EQ(rectOf("title").left(), 40);
    EXPECT_EQ(rectOf("title").width(), 400 - 40 - 32);
    EXPECT_EQ(rectOf("leading").height(), 56);
    EXPECT_EQ(rectOf("trailing").right(), 400);

    // Density -2 on both axes moves the title's left edge from 40 to 36, the subtitle's bottom
    // from 52 to 48 and the leading height from 56 to 48.
    scope.theme = withDensity({-2, -2});
    showRow(o);
    EXPECT_EQ(rectOf("title").left(), 24 + 12);
    EXPECT_EQ(rectOf("subtitle").bottom() - row().top(), 48);
    EXPECT_EQ(rectOf("leading").height(), 48);

    // Standard density has to come back first, because the mirrored numbers are those of the first
    // layout: the title's right edge at 368 becomes a left edge at 400 - 368 = 32.
    scope.theme = withDensity(VisualDensity::standard());
    scope.direction = engine::TextDirection::rtl;
    showRow(o);
    EXPECT_EQ(rectOf("title").left(), 32);
    EXPECT_EQ(rectOf("leading").right(), 400);
    EXPECT_EQ(rectOf("trailing").left(), 0);
}

TEST_F(ListRowsTest, SideInsetsAndTheContentHitArea) {
    // The left media inset of 30 and the row's own padding of 16 are not added up. The larger one
    // wins, so the title starts at 30 and not at 46.
    scope.media.padding = {30, 0, 0, 0};
    ListRow::Options o;
    o.padding = {16, 0, 16, 0};
    showRow(o);
    EXPECT_EQ(rectOf("title").left(), 30);
    auto* r = box<RenderListRow>(tester.find(tester.findByKey(rowKey)));
    ASSERT_NE(r, nullptr);
    // Points are in the row's own coordinates. x = 10 falls in the 30 wide side inset, which the
    // row does not claim as a hit; x = 200 is over the content.
    EXPECT_FALSE(r->hitTestSelf({10, 20}));
    EXPECT_TRUE(r->hitTestSelf({200, 20}));
}

TEST(ListRadius, CornersFollowThePositionInTheGroup) {
    EXPECT_EQ(listItemRadiusOf(std::nullopt), BorderRadius::all(0));
    EXPECT_EQ(listItemRadiusOf(ItemPosition::startAndEnd), BorderRadius::all(24));
    // An item is rounded by 24 on the group's outer side and square towards its neighbour, so a
    // middle item has no rounding and a lone item has it on four corners. No position at all
    // counts as square.
    EXPECT_EQ(listItemRadiusOf(ItemPosition::start), AppRadius::vertical(24, 0));
    EXPECT_EQ(listItemRadiusOf(ItemPosition::middle), AppRadius::vertical(0, 0));
    EXPECT_EQ(listItemRadiusOf(ItemPosition::end), AppRadius::vertical(0, 24));
}

TEST(SliverOrlithListEstimate, SpacersAndRows) {
    SliverOrlithList::Options o;
    o.estimatedItemExtent = 72;
    // Without spacing the children are rows alone, so the estimate is the same with or without an
    // index.
    EXPECT_EQ(SliverOrlithList::estimateFor(o, std::nullopt), 72);
    EXPECT_EQ(SliverOrlithList::estimateFor(o, 3), 72);
    o.spacing = 8;
    // With spacing, rows and spacers alternate: index 3 is an 8 high spacer and index 4 a 72 high
    // row. No single extent fits both, and a call without an index returns 0.
    EXPECT_EQ(SliverOrlithList::estimateFor(o, std::nullopt), 0);
    EXPECT_EQ(SliverOrlithList::estimateFor(o, 3), 8);
    EXPECT_EQ(SliverOrlithList::estimateFor(o, 4), 72);
}

TEST_F(ListRowsTest, DecorationItemFillsABoundedHeightOtherwiseTakesItsOwn) {
    struct Case {
        std::optional<double> box;
        double height;
    };
    // With no height set, the 20 high title leaves the item at the 56 minimum. With 120 set, the
    // item must fill the box instead of staying at 56.
    for (Case c : {Case{std::nullopt, 56}, Case{120, 120}}) {
        // A column leaves the height unbounded unless the box bounds it.
        show(engine::column(
            {make<engine::SizedBox>(
                400.0, c.box,
                make<DecorationListItem>(sized(100, 20), DecorationListItem::Options{}, rowKey))},
            engine::columnConfig(engine::MainAxisAlignment::start,
                                 engine::CrossAxisAlignment::start, engine::MainAxisSize::min)));
        EXPECT_EQ(row().height(), c.height) << c.height;
    }
}

TEST_F(ListRowsTest, ARebuiltRowOfAGroupRepaintsAloneAndLaysOutNothing) {
    // Each row rebuilds when its own version moves; its content stays the same.
    std::vector<std::shared_ptr<engine::ValueNotifier<int>>> versions;
    std::vector<ViewPtr> rows;
    for (int i = 0; i < 6; ++i) {
        auto version = std::make_shared<engine::ValueNotifier<int>>(0);
        versions.push_back(version);
        // The index is captured by value because the builder runs again after the loop has ended.
        // It ignores its child argument and makes a new item, so a version change really does hand
        // the row a new configuration.
        rows.push_back(make<engine::AnimatedBuilder>(
            version, [i](engine::BuildContext&, const ViewPtr&) -> ViewPtr {
                DecorationListItem::Options o;
                o.trailing = sized(20, 20);
                return make<DecorationListItem>(sized(100, 20), o,
                                                engine::valueKey(QString::number(i)));
            }));
    }
    show(make<engine::Align>(engine::Alignment::topLeft(),
                             make<engine::SizedBox>(400.0, std::nullopt, generateGroup(rows))));
    tester.render();
    engine::PipelineOwner& pipeline = tester.host().pipeline();
    // The counters are cleared after the first frame, whose layouts would otherwise be counted
    // against the change below.
    pipeline.resetStats();
    versions[3]->setValue(1);
    tester.pump();
    EXPECT_EQ(pipeline.stats().layouts, 0);
    const std::optional<engine::Rect> damage = pipeline.takeDamage();
    // Zero layouts would also hold if nothing had rebuilt. Damage being present shows that the row
    // did repaint.
    ASSERT_TRUE(damage);
    const Rect third = tester.globalRect(tester.find(tester.findByKey(engine::valueKey("3"))));
    // The damage may run over the row's edges by 1 on each side. A repaint that took in a
    // neighbouring row would fail.
    EXPECT_TRUE(third.adjusted(-1, -1, 1, 1).contains(*damage)) << damage->height();
}

class SeparatorTest : public testing::KitTest {
protected:
    // A group of `n` rows 56 high, separated as DecorationListItem does (none under the last).
    void showGroup(int n, double top = 0) {
        std::vector<ViewPtr> rows;
        // Keeps states[i] paired with row i of the group now shown, also when a test shows several
        // groups.
        states.clear();
        for (int i = 0; i < n; ++i) {
            auto s = std::make_shared<InteractionStatesController>();
            states.push_back(s);
            // The 50 wide box stands where a leading part would be, and the start marker wraps
            // what follows it, so the line is expected to begin at x = 50.
            rows.push_back(make<ListRowSeparator>(
                i + 1 < n, false, s,
                make<engine::Padding>(engine::EdgeInsets{0, 0, 0, 0},
                                      engine::row({make<engine::SizedBox>(50.0, 56.0),
                                                   make<ListRowSeparatorStart>(
                                                       make<engine::SizedBox>(100.0, 20.0))}))));
        }
        show(make<engine::Padding>(
            engine::EdgeInsets{0, top, 0, 0},
            make<engine::SizedBox>(400.0, std::nullopt, generateGroup(std::move(rows)))));
    }
    // The pointers belong to the tree, so fetch them again after showing another group. The tests
    // rely on row order: entry i is the separator of row i.
    std::vector<RenderListRowSeparator*> separators() {
        std::vector<RenderListRowSeparator*> out;
        for (engine::Element* e : tester.findByType<ListRowSeparator>())
            out.push_back(box<RenderListRowSeparator>(e));
        return out;
    }
    std::vector<InteractionStatesControllerPtr> states;
};

TEST_F(SeparatorTest, LineRunsFromTheTitleToFourteenShortOfTheEnd) {
    showGroup(3);
    auto s = separators();
    ASSERT_EQ(s.size(), 3u);
    ASSERT_TRUE(s[0]->paintedLine());
    EXPECT_EQ(s[0]->paintedLine()->left(), 50);
    EXPECT_EQ(s[0]->paintedLine()->right(), 400 - 14);
    // The line lies inside the row, along its bottom edge, in the row's own coordinates.
    EXPECT_EQ(s[0]->paintedLine()->bottom(), 56);
    EXPECT_FALSE(s[2]->paintedLine());
}

TEST_F(SeparatorTest, ThicknessInDevicePixels) {
    struct Case {
        double ratio;
        double devicePixels;
    };
    // The height is multiplied by the ratio because the rule is about whole device pixels: at
    // ratio 3 the line is 2/3 high and covers two pixels, at 1.25 it is 0.8 high and covers one.
    for (Case c : {Case{1, 1}, Case{2, 2}, Case{1.25, 1}, Case{3, 2}}) {
        scope.media.devicePixelRatio = c.ratio;
        showGroup(2);
        auto line = separators()[0]->paintedLine();
        ASSERT_TRUE(line) << c.ratio;
        EXPECT_NEAR(line->height() * c.ratio, c.devicePixels, 1e-9) << c.ratio;
    }
}

TEST_F(SeparatorTest, OffGridEdgeDrawsOnThePixelAbove) {
    showGroup(2, 44.4);  // the first row's bottom edge at global 100.4
    auto line = separators()[0]->paintedLine();
    ASSERT_TRUE(line);
    // 44.4 + 56 = 100.4 is rounded down to 100, so the line covers 99 to 100 and ends at 55.6 in
    // row coordinates. Adding the top offset turns row coordinates into global ones.
    EXPECT_NEAR(44.4 + line->bottom(), 100, 1e-9);
    EXPECT_NEAR(44.4 + line->top(), 99, 1e-9);
}

TEST_F(SeparatorTest, PressedRowHidesItsLineAndTheOneAbove) {
    showGroup(4);
    // Row 2 is bordered by its own line and by the one under row 1, so both must go while the line
    // under row 0 stays. Row 3 is last and has no line to lose.
    states[2]->update(InteractionState::pressed, true);
    tester.pump();
    auto s = separators();
    EXPECT_TRUE(s[0]->paintedLine());
    EXPECT_FALSE(s[1]->paintedLine());
    EXPECT_FALSE(s[2]->paintedLine());
    states[2]->update(InteractionState::pressed, false);
    tester.pump();
    EXPECT_TRUE(s[1]->paintedLine());
    EXPECT_TRUE(s[2]->paintedLine());
}

TEST_F(SeparatorTest, RealignsAfterAFractionalScrollComesToRest) {
    auto controller = std::make_shared<engine::ScrollController>();
    std::vector<ViewPtr> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back(
            make<ListRowSeparator>(true, false, nullptr, make<engine::SizedBox>(400.0, 56.0)));
    engine::ScrollViewOptions o;
    o.controller = controller;
    // The repaint boundary lets a scroll move the group without painting it again, so a line
    // placed for the old offset would stay off the pixel grid unless the separator asks for a
    // repaint itself. The 600 high box gives the view room to scroll.
    show(make<engine::SizedBox>(
        400.0, 300.0,
        make<engine::CustomScrollView>(
            std::vector<ViewPtr>{
                make<engine::SliverToBoxAdapter>(
                    make<engine::RepaintBoundary>(generateGroup(rows))),
                make<engine::SliverToBoxAdapter>(make<engine::SizedBox>(400.0, 600.0))},
            o)));
    auto* first = separators()[0];
    ASSERT_TRUE(first->paintedLine());
    double before = first->paintedLine()->bottom();
    controller->jumpTo(0.3);
    // Frames: the move itself, noticing the misalignment, confirming the rest, the repaint.
    for (int i = 0; i < 4; ++i)
        tester.pump(std::chrono::milliseconds(17));
    ASSERT_TRUE(first->paintedLine());
    // The row's bottom edge is at 55.7: the line now ends on the pixel boundary at 55.
    EXPECT_NEAR(first->paintedLine()->bottom(), before - 0.7, 1e-9);
    // The watch for misalignment must end once the line is placed again, or an idle list would go
    // on producing frames.
    EXPECT_FALSE(tester.scheduler().hasScheduledFrame());
}

}  // namespace
}  // namespace orlith
