// Wrap: runs, spacing, alignment along and across runs, right-to-left runs, intrinsic sizes,
// dry layout and what is painted.
#include <gtest/gtest.h>

#include <QDir>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/wrap.h"

namespace engine {
namespace {

// Child i carries the key i, which is how the tests find it again after layout, and a hue 47
// degrees on from its neighbour's, wrapping at 360.
std::vector<ViewPtr> boxes(const std::vector<Size>& sizes) {
    std::vector<ViewPtr> out;
    for (size_t i = 0; i < sizes.size(); ++i)
        out.push_back(make<SizedBox>(sizes[i].width(), sizes[i].height(),
                                     make<ColoredBox>(QColor::fromHsv(int(i) * 47 % 360, 160, 220)),
                                     valueKey(int(i))));
    return out;
}

// A wrap laid out in a box of at most `limit` wide (or high, for vertical runs), or exactly
// `limit` when `tight`.
struct Laid {
    ViewTester tester{Size(800, 600)};
    // Points into the tree that the tester holds, so it is good for as long as this tester keeps
    // that tree.
    RenderWrap* wrap = nullptr;
    // The Align between the screen and the constrained box lets the wrap be smaller than the 800
    // by 600 screen; without it the loose cases could not report their own size.
    Laid(const WrapConfig& config, const std::vector<Size>& sizes, double limit, bool tight,
         TextDirection direction = TextDirection::ltr) {
        const bool h = config.direction == Axis::horizontal;
        // The limit bounds the run direction alone. The cross axis gets no bound from this box, so
        // the wrap's extent there comes from its runs.
        BoxConstraints c = h ? BoxConstraints(tight ? limit : 0, limit, 0, kInfinity)
                             : BoxConstraints(0, kInfinity, tight ? limit : 0, limit);
        tester.pumpView(make<Directionality>(
            direction, make<Align>(Alignment::topLeft(),
                                   make<ConstrainedBox>(c, make<Wrap>(config, boxes(sizes))))));
        // The cast gives null if the view's render box is of another type, which the table test
        // asserts against before using it.
        wrap = dynamic_cast<RenderWrap*>(tester.renderBox(tester.find(tester.findByType<Wrap>())));
    }
    // The offset is read from the child's parent data, so it is relative to the wrap and not to
    // the screen.
    Offset at(int i) {
        return tester.renderBox(tester.find(tester.findByKey(valueKey(i))))
            ->parentDataAs<BoxParentData>()
            ->offset;
    }
};

// Each row gives a configuration, the children and the limit, with the size and child offsets
// worked out by hand. A row gets a fresh tester, so no layout carries over from the row before.
TEST(WrapTest, PlacesChildrenInRunsByItsRules) {
    // Together 120 wide and 20 high. The unequal heights make cross alignment visible: the first
    // and last are 10 high in a run of 20.
    const std::vector<Size> three{{40, 10}, {50, 20}, {30, 10}};
    struct Case {
        const char* name;
        WrapConfig config;
        std::vector<Size> children;
        // The most a run may take along its direction: a width for horizontal runs, a height for
        // vertical ones.
        double limit;
        // When set, the wrap is exactly as long as the limit, which leaves free space for the
        // alignment to hand out.
        bool tight;
        TextDirection direction;
        Size size;
        // In child order, whatever the reading direction: in a right-to-left row the first offset
        // is the rightmost.
        std::vector<Offset> offsets;
    };
    const auto ltr = TextDirection::ltr;
    // Spacing decides the breaks: with 5, 40 + 5 + 50 + 5 + 30 = 130 just fits a limit of 130;
    // with 6 it is 132, so the last child drops to y = 20 + 4 = 24. Free space follows the
    // alignment: two 20 wide children in 100 leave 60, so "around" gives each 15 on both sides (15
    // and 65) and "evenly" makes three gaps of 20 (20 and 60). Vertically, 10 + 5 + 20 = 35 fits
    // in 40 and the third child does not, so it starts at x = 50 + 3 = 53.
    for (const Case& c : std::vector<Case>{
             {"one run when all fit",
              {},
              three,
              200,
              false,
              ltr,
              {120, 20},
              {{0, 0}, {40, 0}, {90, 0}}},
             {"a child that fits exactly stays in the run",
              {.spacing = 5},
              three,
              130,
              false,
              ltr,
              {130, 20},
              {{0, 0}, {45, 0}, {100, 0}}},
             {"spacing pushes the last child onto a second run",
              {.spacing = 6, .runSpacing = 4},
              three,
              130,
              false,
              ltr,
              {96, 34},
              {{0, 0}, {46, 0}, {0, 24}}},
             {"one child per run when each is wider than half",
              {.runSpacing = 2},
              three,
              55,
              false,
              ltr,
              {50, 44},
              {{0, 0}, {0, 12}, {0, 34}}},
             {"a child wider than the limit takes a run of its own",
              {},
              {{10, 10}, {90, 10}, {10, 10}},
              50,
              false,
              ltr,
              {50, 30},
              {{0, 0}, {0, 10}, {0, 20}}},
             {"end alignment in a tight box",
              {.alignment = WrapAlignment::end},
              three,
              200,
              true,
              ltr,
              {200, 20},
              {{80, 0}, {120, 0}, {170, 0}}},
             {"centre alignment per run",
              {.alignment = WrapAlignment::center},
              three,
              100,
              true,
              ltr,
              {100, 30},
              {{5, 0}, {45, 0}, {35, 20}}},
             {"space between; a lone child of a run at the start",
              {.alignment = WrapAlignment::spaceBetween},
              three,
              100,
              true,
              ltr,
              {100, 30},
              {{0, 0}, {50, 0}, {0, 20}}},
             {"space around",
              {.alignment = WrapAlignment::spaceAround},
              {{20, 10}, {20, 10}},
              100,
              true,
              ltr,
              {100, 10},
              {{15, 0}, {65, 0}}},
             {"space evenly",
              {.alignment = WrapAlignment::spaceEvenly},
              {{20, 10}, {20, 10}},
              100,
              true,
              ltr,
              {100, 10},
              {{20, 0}, {60, 0}}},
             {"cross alignment centre",
              {.crossAxisAlignment = WrapCrossAlignment::center},
              three,
              200,
              false,
              ltr,
              {120, 20},
              {{0, 5}, {40, 0}, {90, 5}}},
             {"cross alignment end",
              {.crossAxisAlignment = WrapCrossAlignment::end},
              three,
              200,
              false,
              ltr,
              {120, 20},
              {{0, 10}, {40, 0}, {90, 10}}},
             {"right to left starts at the right",
              {.spacing = 10},
              three,
              200,
              true,
              TextDirection::rtl,
              {200, 20},
              {{160, 0}, {100, 0}, {60, 0}}},
             {"right to left with end alignment sits at the left",
              {.alignment = WrapAlignment::end},
              three,
              200,
              true,
              TextDirection::rtl,
              {200, 20},
              {{80, 0}, {30, 0}, {0, 0}}},
             {"no children", {.spacing = 8, .runSpacing = 8}, {}, 100, false, ltr, {0, 0}, {}},
             {"vertical runs",
              {.direction = Axis::vertical, .spacing = 5, .runSpacing = 3},
              three,
              40,
              false,
              ltr,
              {83, 35},
              {{0, 0}, {0, 15}, {53, 0}}},
         }) {
        Laid laid(c.config, c.children, c.limit, c.tight, c.direction);
        ASSERT_NE(laid.wrap, nullptr) << c.name;
        // An empty wrap has size zero even with both spacings set, since there is nothing to put a
        // gap between.
        EXPECT_EQ(laid.wrap->size(), c.size) << c.name;
        // Runs over the expected offsets, so the row without children checks sizes alone.
        for (size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(laid.at(int(i)), c.offsets[i]) << c.name << ", child " << i;
        // The dry layout agrees with the real one.
        EXPECT_EQ(laid.wrap->getDryLayout(laid.wrap->constraints()), c.size) << c.name;
    }
}

// Two children 40 wide cannot share a width of 60, so there are two runs: 10 + 4 + 10 = 24 of a
// height of 80, which leaves 56 to place. The end puts all 56 before the first run (56 and 70),
// the centre half of it (28 and 42), and space between adds it to the gap (14 + 56 = 70).
TEST(WrapTest, RunAlignmentSpreadsRunsInATallBox) {
    struct Case {
        WrapAlignment runAlignment;
        double firstY, secondY;
    };
    for (const Case& c : std::vector<Case>{{WrapAlignment::start, 0, 14},
                                           {WrapAlignment::end, 56, 70},
                                           {WrapAlignment::center, 28, 42},
                                           {WrapAlignment::spaceBetween, 0, 70}}) {
        ViewTester t(Size(800, 600));
        WrapConfig config{.runAlignment = c.runAlignment, .runSpacing = 4};
        t.pumpView(make<Align>(
            Alignment::topLeft(),
            make<SizedBox>(60.0, 80.0, make<Wrap>(config, boxes({{40, 10}, {40, 10}})))));
        // The y offset of child i within the wrap; with one child per run it is also where the run
        // starts.
        auto y = [&](int i) {
            return t.renderBox(t.find(t.findByKey(valueKey(i))))
                ->parentDataAs<BoxParentData>()
                ->offset.y();
        };
        // The message is the number of the enum value, which tells which row failed.
        EXPECT_DOUBLE_EQ(y(0), c.firstY) << int(c.runAlignment);
        EXPECT_DOUBLE_EQ(y(1), c.secondY) << int(c.runAlignment);
    }
}

// Each query passes its own extent, so the answers do not depend on the 800 limit the wrap was
// laid out with.
TEST(WrapTest, IntrinsicSizesFollowTheRuns) {
    WrapConfig config{.spacing = 10, .runSpacing = 5};
    Laid laid(config, {{40, 10}, {50, 20}, {30, 10}}, 800, false);
    RenderWrap& w = *laid.wrap;
    // Narrowest: the widest child; widest: all in one run with the spacing between.
    EXPECT_DOUBLE_EQ(w.getMinIntrinsicWidth(kInfinity), 50);
    // 40 + 10 + 50 + 10 + 30 = 140.
    EXPECT_DOUBLE_EQ(w.getMaxIntrinsicWidth(kInfinity), 140);
    // At a width of 100 the third child goes to a second run.
    EXPECT_DOUBLE_EQ(w.getMinIntrinsicHeight(100), 35);
    // A width of exactly 140 still holds one run, as high as its tallest child.
    EXPECT_DOUBLE_EQ(w.getMaxIntrinsicHeight(140), 20);
    // At 50 no two children fit together: 10 + 5 + 20 + 5 + 10 = 50.
    EXPECT_DOUBLE_EQ(w.getMinIntrinsicHeight(50), 50);
}

// Checks that a change of spacing alone moves the children to other runs, and that a tap finds a
// child at its place in the second run.
TEST(WrapTest, RelaysOutWhenItsConfigChangesAndHitsChildrenWhereTheyAre) {
    ViewTester t(Size(300, 200));
    // Starts at a value no child has, so a tap that reaches nothing cannot pass for a hit.
    int tapped = -1;
    // Both pumps get the same tree shape and keys from here, so the spacing is all that differs
    // between them. Each callback copies its own index but shares the one result variable.
    auto build = [&](double spacing) {
        std::vector<ViewPtr> kids;
        for (int i = 0; i < 4; ++i) {
            PointerCallbacks callbacks;
            callbacks.onDown = [&tapped, i](const PointerEvent&) { tapped = i; };
            kids.push_back(make<Listener>(callbacks,
                                          make<SizedBox>(60.0, 30.0, make<ColoredBox>(Qt::blue)),
                                          HitTestBehavior::opaque, valueKey(i)));
        }
        // The width is fixed at 200 and the height left open, so the wrap grows with its runs.
        return make<Align>(
            Alignment::topLeft(),
            make<SizedBox>(
                200.0, std::nullopt,
                make<Wrap>(WrapConfig{.spacing = spacing, .runSpacing = 10}, std::move(kids))));
    };
    t.pumpView(build(5));
    // 60 + 5 + 60 + 5 + 60 = 190: the fourth child starts the second run.
    EXPECT_EQ(t.globalRect(t.find(t.findByKey(valueKey(3)))), Rect(0, 40, 60, 30));
    // The point lies in the second run, which covers y from 40 to 70, and 10 in from the left edge
    // of its one child.
    t.tapAt({10, 50});
    EXPECT_EQ(tapped, 3);
    t.pumpView(build(20));
    // 60 + 20 + 60 + 20 + 60 = 220 > 200: two in the first run, two in the second.
    EXPECT_EQ(t.globalRect(t.find(t.findByKey(valueKey(2)))), Rect(0, 40, 60, 30));
    // One child and one gap in: 60 + 20 = 80.
    EXPECT_EQ(t.globalRect(t.find(t.findByKey(valueKey(3)))), Rect(80, 40, 60, 30));
}

// The canvas is 240 wide with a padding of 10, so the runs have 220. The heights repeat as 20, 26,
// 32, which makes the runs 32, 32 and 20 high, starting at y = 0, 38 and 76.
TEST(WrapTest, PaintsEachRunWhereItIsLaidOut) {
    ViewTester t(Size(240, 120));
    std::vector<ViewPtr> kids;
    const std::vector<double> widths{50, 70, 40, 90, 30, 60, 45};
    for (size_t i = 0; i < widths.size(); ++i)
        kids.push_back(
            make<SizedBox>(widths[i], 20.0 + 6.0 * double(i % 3),
                           make<ColoredBox>(QColor::fromHsv(int(i) * 50 % 360, 180, 230))));
    // The white ground gives the gaps a known colour, so a pixel beside a child can be checked as
    // well as one inside it.
    t.pumpView(make<ColoredBox>(
        Qt::white,
        make<Padding>(EdgeInsets::all(10),
                      make<Wrap>(WrapConfig{.alignment = WrapAlignment::center,
                                            .spacing = 8,
                                            .runSpacing = 6,
                                            .crossAxisAlignment = WrapCrossAlignment::center},
                                 std::move(kids)))));
    QImage img = t.render();
    // Saves the picture for viewing when the variable names a directory; the checks below do not
    // depend on it.
    const QString dir = qEnvironmentVariable("VELQUIN_SHOT_DIR");
    if (!dir.isEmpty())
        img.save(QDir(dir).filePath(QStringLiteral("wrap.png")));
    // First run: 50 + 70 + 40 and two gaps of 8 = 176 of 220, centred from x = 22; the third
    // child (32 high) sets the run's height, so the first (20 high) sits 6 down.
    auto colour = [](int i) { return QColor::fromHsv(i * 50 % 360, 180, 230).rgba(); };
    // Samples sit a pixel or more inside a child, or clear of it, to stay off its edges. The
    // leading 10 is the padding.
    EXPECT_EQ(img.pixel(10 + 22 + 1, 10 + 6 + 1), colour(0));
    EXPECT_EQ(img.pixel(10 + 22 - 2, 10 + 6 + 1), QColor(Qt::white).rgba());
    // Second run, 6 below the first: 90 + 30 + 60 and two gaps = 196, from x = 12.
    EXPECT_EQ(img.pixel(10 + 12 + 2, 10 + 38 + 6 + 2), colour(3));
    // Third run: the last child alone, centred: (220 - 45) / 2 = 87.5.
    EXPECT_EQ(img.pixel(10 + 88 + 2, 10 + 76 + 2), colour(6));
    // The child starts at 97.5 across, halfway through a pixel, so the samples at 95 and 100 keep
    // away from that blended column.
    EXPECT_EQ(img.pixel(10 + 87 - 2, 10 + 76 + 2), QColor(Qt::white).rgba());
}

}  // namespace
}  // namespace engine
