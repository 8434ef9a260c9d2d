/*
 * Checks where an edit menu places itself and how its folded bar gives way to a card. The layout
 * tests call EditMenuLayout directly with plain numbers, so they need no view tree. The route test
 * pushes an EditMenuRoute over a narrow page and drives it as a user would, through the chevron.
 * The route is given its commands and its anchor as notifiers, so changing a notifier's value
 * updates a menu that is already open.
 */
#include "orlith_ui/edit_menu.h"

#include <gtest/gtest.h>

#include "engine/navigation/navigator.h"
#include "orlith_ui/tests/english_texts.h"
#include "orlith_ui/tests/kit_fixture.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::Rect;
using engine::ViewPtr;

TEST(EditMenuLayoutTest, CellsFitBesideTheChevronAndAtLeastOneShows) {
    struct Case {
        double available;
        int expected;
    };
    // The three cells add up to 210. An area of 218 still shows them all, 200 drops to two, and 50
    // is narrower than even the first cell yet keeps it.
    const std::vector<double> widths{60, 70, 80};
    for (const Case& c : {Case{300, 3}, Case{218, 3}, Case{200, 2}, Case{50, 1}}) {
        SCOPED_TRACE(c.available);
        EXPECT_EQ(EditMenuLayout::fittingCells(widths, c.available), c.expected);
    }
}

// Room is compared above and below the anchor. With the anchor at 100 to 120 on a page 800 high
// there are 100 above and 680 below, so the bar goes below.
TEST(EditMenuLayoutTest, TheBarGoesToTheRoomierSideOfTheSelection) {
    struct Case {
        const char* name;
        engine::Size page;
        Rect anchor;
        std::vector<double> widths;
        bool below;
        Rect bar;
    };
    // Cells of 60 and 70 make a bar 138 wide, centred on the anchor's middle at 200, so it starts
    // at 131. Below, the top is 120 + 15 = 135; above, it is 700 - 15 - 44 = 641. With no room, 40
    // - 15 - 44 = -19 is clamped to 0. On the 120 wide page the bar shrinks to 88, which leaves 16
    // on each side.
    const Case cases[] = {
        {"near the top: below, 15 under",
         {400, 800},
         Rect(150, 100, 100, 20),
         {60, 70},
         true,
         Rect(131, 135, 138, 44)},
        {"near the bottom: above, 15 over",
         {400, 800},
         Rect(150, 700, 100, 20),
         {60, 70},
         false,
         Rect(131, 641, 138, 44)},
        {"no room either side: the preferred side, clamped",
         {400, 60},
         Rect(150, 40, 100, 10),
         {60, 70},
         false,
         Rect(131, 0, 138, 44)},
        {"too narrow: one cell and the chevron, no wider than the area",
         {120, 800},
         Rect(40, 100, 40, 20),
         {100, 100},
         true,
         Rect(16, 135, 88, 44)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditMenuLayout l = EditMenuLayout::of(c.page, 0, 0, c.anchor, c.widths);
        EXPECT_EQ(l.below, c.below);
        EXPECT_EQ(l.bar, c.bar);
    }
    // The card: at most 250 wide and as high as the area.
    const EditMenuLayout many =
        EditMenuLayout::of({400, 300}, 20, 0, Rect(150, 100, 100, 20), std::vector<double>(9, 90));
    // Nine cells of 90 need 810, far more than the 400 wide page, so the rest of the commands need
    // the card.
    EXPECT_FALSE(many.allFit);
    EXPECT_EQ(many.card.width(), 250);
    // The 20 passed after the page size comes off its height: 300 - 20 = 280.
    EXPECT_EQ(many.card.height(), 280);
}

class EditMenuRouteTest : public testing::KitTest {};

TEST_F(EditMenuRouteTest, TheChevronUnfoldsTheCardAndNewItemsFoldItBack) {
    engine::BuildContext* page = nullptr;
    engine::Navigator::Options o;
    o.onGenerateRoute = [&](const engine::RouteSettings& s) -> engine::RoutePtr {
        return std::make_shared<engine::PageRouteBuilder>(
            [&](engine::BuildContext& c, const engine::DoubleAnimationPtr&,
                const engine::DoubleAnimationPtr&) -> ViewPtr {
                page = &c;
                return make<engine::SizedBox>(400.0, 300.0);
            },
            s);
    };
    // Set before show(), and narrow on purpose: at 220 wide the four commands cannot all fit in
    // the bar, so the chevron appears.
    scope.media.size = {220, 300};
    show(make<UiLocalizationsScope>(
        std::make_shared<test_support::EnglishTexts>(),
        make<engine::SizedBox>(220.0, 300.0, make<engine::Navigator>(o))));
    auto itemsOf = [](std::vector<QString> labels) {
        std::vector<PopupMenuItemPtr> items;
        for (const QString& l : labels) {
            PopupMenuItem i;
            i.label = l;
            i.onPressed = [] {};
            items.push_back(PopupMenuItem::make(std::move(i)));
        }
        return items;
    };
    auto items = std::make_shared<engine::ValueNotifier<std::vector<PopupMenuItemPtr>>>(
        itemsOf({"Cut", "Copy", "Paste", "Select all"}));
    auto anchor = std::make_shared<engine::ValueNotifier<Rect>>(Rect(60, 60, 100, 20));
    engine::Navigator::of(*page)->push(std::make_shared<EditMenuRoute>(items, anchor));
    tester.pumpAndSettle();
    EXPECT_FALSE(tester.findByText("Cut").empty());
    // The rest of the test depends on this. If the last command fitted, there would be no chevron
    // to tap and nothing to unfold.
    EXPECT_TRUE(tester.findByText("Select all").empty()) << "every command fit";
    const engine::SemanticsNode* more = tester.semantics()->findByLabel("More");
    ASSERT_NE(more, nullptr);
    // The chevron has no text to search for, so it is found by its semantics label and tapped at
    // the centre of its node.
    tester.tapAt(more->rect.center());
    tester.pumpAndSettle();
    EXPECT_FALSE(tester.findByText("Select all").empty());
    // The number of commands stays at four and only the last one changes, so the fold must react
    // to the new list itself and not to its length.
    items->setValue(itemsOf({"Cut", "Copy", "Paste", "Look up"}));
    tester.pump();
    // The new command is the last of four, which the folded bar has no room for, so finding it
    // would mean the card is still open. A single pump is enough: the fold does not wait for an
    // animation to end.
    EXPECT_TRUE(tester.findByText("Look up").empty()) << "still unfolded";
}

}  // namespace
}  // namespace orlith
