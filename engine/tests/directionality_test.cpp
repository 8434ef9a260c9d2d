// Rows, columns, alignment, padding and positioning that follow the reading direction.
#include <gtest/gtest.h>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"

namespace engine {
namespace {

// The name becomes the view's key, which is how rectOf finds the box again after layout, so a tree
// uses a name for one box.
ViewPtr box(const char* name, double w, double h) {
    return make<SizedBox>(w, h, nullptr, valueKey(QString(name)));
}

class DirectionalityTest : public ::testing::Test {
protected:
    ViewTester t{Size(200, 100)};
    void pumpIn(TextDirection d, ViewPtr v) {
        // Loose constraints at the top left, so the tree under test sizes itself.
        t.pumpView(make<Directionality>(d, make<Align>(Alignment::topLeft(), v)));
    }
    // Reads the geometry left by the last pump, in window coordinates. The tree sits at the
    // window's top left, so these equal offsets within the outermost box.
    Rect rectOf(const char* name) {
        return t.globalRect(t.find(t.findByKey(valueKey(QString(name)))));
    }
};

TEST_F(DirectionalityTest, RowsRunFromTheStartOfTheText) {
    struct Case {
        TextDirection dir;
        MainAxisAlignment main;
        std::optional<TextDirection> own;  // a row that names its direction
        // Expected left edges, whichever side the row fills from.
        double aLeft, bLeft;
    };
    // Under rtl, start puts a's right edge at 200, so a is at 200 - 30 = 170 and b at 170 - 10 -
    // 50 = 110. The boxes and gap take 90 px; center halves the remaining 110, so b starts at 55
    // and a at 55 + 50 + 10 = 115.
    const auto ltr = TextDirection::ltr, rtl = TextDirection::rtl;
    // A 200 px row of a 30 and a 50 px box, 10 apart.
    const Case cases[] = {
        {ltr, MainAxisAlignment::start, {}, 0, 40},
        {rtl, MainAxisAlignment::start, {}, 170, 110},
        {ltr, MainAxisAlignment::end, {}, 110, 150},
        {rtl, MainAxisAlignment::end, {}, 60, 0},
        {rtl, MainAxisAlignment::spaceBetween, {}, 170, 0},
        {rtl, MainAxisAlignment::center, {}, 115, 55},
        {rtl, MainAxisAlignment::start, ltr, 0, 40},
        {ltr, MainAxisAlignment::start, rtl, 170, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rtl " << (c.dir == rtl) << " main " << int(c.main));
        FlexConfig config = rowConfig(c.main, CrossAxisAlignment::start, MainAxisSize::max, 10);
        // An empty value leaves the row to the surrounding Directionality; a set one wins over it,
        // as the last two cases show.
        config.textDirection = c.own;
        pumpIn(c.dir,
               make<SizedBox>(200.0, 40.0, row({box("a", 30, 20), box("b", 50, 20)}, config)));
        EXPECT_EQ(rectOf("a").left(), c.aLeft);
        EXPECT_EQ(rectOf("b").left(), c.bLeft);
    }
}

TEST_F(DirectionalityTest, ColumnsPutTheirCrossStartOnTheReadingSide) {
    struct Case {
        TextDirection dir;
        CrossAxisAlignment cross;
        double left;
    };
    // The free width beside the small box is 100 - 30 = 70, so it stands at 0 or 70, or at 35 when
    // centred.
    const auto ltr = TextDirection::ltr, rtl = TextDirection::rtl;
    // A 30 px box in a column 100 wide (set by a wider sibling).
    const Case cases[] = {
        {ltr, CrossAxisAlignment::start, 0},   {rtl, CrossAxisAlignment::start, 70},
        {ltr, CrossAxisAlignment::end, 70},    {rtl, CrossAxisAlignment::end, 0},
        {rtl, CrossAxisAlignment::center, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rtl " << (c.dir == rtl) << " cross " << int(c.cross));
        pumpIn(c.dir, column({box("a", 30, 20), box("wide", 100, 20)},
                             columnConfig(MainAxisAlignment::start, c.cross, MainAxisSize::min)));
        EXPECT_EQ(rectOf("a").left(), c.left);
        // Direction mirrors the cross axis alone; the first child stays at the top either way.
        EXPECT_EQ(rectOf("a").top(), 0);
    }
}

TEST_F(DirectionalityTest, DirectionalAlignmentPaddingAndPositioningMirror) {
    struct Case {
        const char* what;
        // A function rather than a finished view, so that both directions get a freshly built
        // tree.
        std::function<ViewPtr()> view;
        double ltrLeft, rtlLeft;
    };
    // Everything sits in a 100 × 50 box; the box under test is 20 × 10.
    const Case cases[] = {
        {"align start",
         [] { return make<Align>(AlignmentDirectional::centerStart(), box("a", 20, 10)); }, 0, 80},
        {"align end", [] { return make<Align>(AlignmentDirectional::topEnd(), box("a", 20, 10)); },
         80, 0},
        {"align absolute", [] { return make<Align>(Alignment::centerRight(), box("a", 20, 10)); },
         80, 80},
        {"padding directional",
         [] {
             // The 30 belongs to the start side. In ltr the box begins at 30; in rtl the inset is
             // on the right, giving 100 - 30 - 20 = 50.
             return make<Padding>(
                 EdgeInsetsDirectional::only(30, 0, 5, 0),
                 make<Align>(AlignmentDirectional::centerStart(), box("a", 20, 10)));
         },
         30, 50},
        {"padding absolute",
         [] {
             // Absolute insets and alignment stay on their sides, so 30 holds in both directions.
             return make<Padding>(EdgeInsets::only(30, 0, 5, 0),
                                  make<Align>(Alignment::centerLeft(), box("a", 20, 10)));
         },
         30, 30},
        {"stack alignment",
         [] {
             return make<Stack>(std::vector<ViewPtr>{box("a", 20, 10)},
                                AlignmentDirectional::topStart(), StackFit::loose);
         },
         0, 80},
        {"positioned start",
         [] {
             // The first inset is measured from the start: 10 in ltr, 100 - 10 - 20 = 70 in rtl.
             return make<Stack>(std::vector<ViewPtr>{make<PositionedDirectional>(
                 PositionedDirectional::Insets{10, 0, {}, {}, {}, {}}, box("a", 20, 10))});
         },
         10, 70},
        {"positioned end",
         [] {
             // The third inset is measured from the end: 100 - 5 - 20 = 75 in ltr, 5 in rtl.
             return make<Stack>(std::vector<ViewPtr>{make<PositionedDirectional>(
                 PositionedDirectional::Insets{{}, 0, 5, {}, {}, {}}, box("a", 20, 10))});
         },
         75, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (TextDirection d : {TextDirection::ltr, TextDirection::rtl}) {
            pumpIn(d, make<SizedBox>(100.0, 50.0, c.view()));
            EXPECT_EQ(rectOf("a").left(), d == TextDirection::ltr ? c.ltrLeft : c.rtlLeft)
                << (d == TextDirection::ltr ? "ltr" : "rtl");
        }
    }
}

TEST_F(DirectionalityTest, AChangeOfDirectionLaysTheRowOutAgain) {
    // Both trees have the same shape and differ in the direction alone, so the second pump must
    // move the box from 0 to 100 - 20 = 80 because of that change and nothing else.
    auto tree = [](TextDirection d) {
        return make<Directionality>(
            d, make<Align>(Alignment::topLeft(),
                           make<SizedBox>(100.0, 20.0, row({box("a", 20, 20)}))));
    };
    t.pumpView(tree(TextDirection::ltr));
    EXPECT_EQ(rectOf("a").left(), 0);
    t.pumpView(tree(TextDirection::rtl));
    EXPECT_EQ(rectOf("a").left(), 80);
}

}  // namespace
}  // namespace engine
