// OverflowBar: a row while the children fit side by side, else a column, each aligned and
// mirrored in right-to-left text.
#include <gtest/gtest.h>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/overflow_bar.h"

namespace engine {
namespace {

// Lays out the same three children under several bar widths, spacings, alignments and text
// directions, and compares the result with a table of exact sizes and offsets. Each case mounts a
// new tree, finds the bar's render object and then checks its real layout, its dry layout, each
// child's offset and the intrinsic widths. The cases at widths 166 and 165 pin the switch from row
// to column to a single unit.
TEST(OverflowBarTest, ARowWhileTheChildrenFitElseAColumn) {
    struct Case {
        const char* name;
        OverflowBarConfig config;
        double width;
        TextDirection direction;
        Size size;
        std::vector<Offset> offsets;
    };
    // The two spacings differ on purpose: a column is 20 + 30 + 20 + 2 * 6 = 82 high, and would be
    // 86 if it took the row's 8. In a 200 wide row the free 34 goes before the first child, giving
    // x = 34, 102 and 150; right to left it falls on the other side, so the last child sits at 0.
    const OverflowBarConfig atEnd{.spacing = 8,
                                  .alignment = MainAxisAlignment::end,
                                  .overflowSpacing = 6,
                                  .overflowAlignment = OverflowBarAlignment::end};
    const auto ltr = TextDirection::ltr, rtl = TextDirection::rtl;
    // Children 60x20, 40x30 and 50x20: 150 wide, 166 with two gaps of 8.
    for (const Case& c : std::vector<Case>{
             {"row at the end", atEnd, 200, ltr, {200, 30}, {{34, 5}, {102, 0}, {150, 5}}},
             {"row that fits exactly", atEnd, 166, ltr, {166, 30}, {{0, 5}, {68, 0}, {116, 5}}},
             {"one short: a column at the end",
              atEnd,
              165,
              ltr,
              {165, 82},
              {{105, 0}, {125, 26}, {115, 62}}},
             {"row at the end, right to left",
              atEnd,
              200,
              rtl,
              {200, 30},
              {{106, 5}, {58, 0}, {0, 5}}},
             {"column at the end, right to left",
              atEnd,
              100,
              rtl,
              {100, 82},
              {{0, 0}, {0, 26}, {0, 62}}},
             {"row at the start, column centred",
              {.spacing = 4, .overflowAlignment = OverflowBarAlignment::center},
              158,
              ltr,
              {158, 30},
              {{0, 5}, {64, 0}, {108, 5}}},
             {"column centred",
              {.spacing = 4, .overflowAlignment = OverflowBarAlignment::center},
              120,
              ltr,
              {120, 70},
              {{30, 0}, {40, 20}, {35, 50}}},
         }) {
        ViewTester t(Size(400, 300));
        std::vector<ViewPtr> kids;
        const std::vector<Size> sizes{{60, 20}, {40, 30}, {50, 20}};
        for (size_t i = 0; i < sizes.size(); ++i)
            kids.push_back(
                make<SizedBox>(sizes[i].width(), sizes[i].height(), nullptr, valueKey(int(i))));
        // Only the width is fixed; the height is left out so that the bar picks it: 30, the
        // tallest child, for a row.
        t.pumpView(make<Directionality>(
            c.direction,
            make<Align>(Alignment::topLeft(),
                        make<SizedBox>(c.width, std::nullopt, make<OverflowBar>(c.config, kids)))));
        auto* bar =
            dynamic_cast<RenderOverflowBar*>(t.renderBox(t.find(t.findByType<OverflowBar>())));
        ASSERT_NE(bar, nullptr) << c.name;
        EXPECT_EQ(bar->size(), c.size) << c.name;
        // A dry layout under the same constraints must choose the same row or column as the real
        // one.
        EXPECT_EQ(bar->getDryLayout(bar->constraints()), c.size) << c.name;
        // Offsets are relative to the bar and listed in child order, which the index keys recover
        // whatever the direction.
        for (size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(t.renderBox(t.find(t.findByKey(valueKey(int(i)))))
                          ->parentDataAs<BoxParentData>()
                          ->offset,
                      c.offsets[i])
                << c.name << ", child " << i;
        // The widest wish is the row with its gaps, 166 or 158, even where the case lays out a
        // column.
        EXPECT_DOUBLE_EQ(bar->getMaxIntrinsicWidth(kInfinity), 150 + 2 * c.config.spacing)
            << c.name;
        // The narrowest is a column as wide as its widest child.
        EXPECT_DOUBLE_EQ(bar->getMinIntrinsicWidth(kInfinity), 60) << c.name;
    }
}

}  // namespace
}  // namespace engine
