/*
 * Table-driven checks of foldBarActions, which splits a bar's actions into those kept and those
 * folded behind an overflow button. Rows compare tooltips in order, while a second test compares
 * callback pointers to show that the records pass through intact.
 */
#include "app/ui/scaffold/bar_actions.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Allocates a new callback on each call, so pointer equality later identifies one particular
// action.
orlith::IconButtonData action(const char* name) {
    orlith::IconButtonData d;
    d.tooltip = QString::fromUtf8(name);
    d.onPressed = std::make_shared<const std::function<void()>>([] {});
    return d;
}

// An action without a tooltip yields an empty string, so list lengths still match.
std::vector<std::string> names(const std::vector<orlith::IconButtonData>& list) {
    std::vector<std::string> out;
    for (const auto& d : list)
        out.push_back(d.tooltip.value_or("").toStdString());
    return out;
}

// The overflow button itself uses one of the three slots. One extra view with three actions would
// need four, so the view and the overflow button leave one: "a" stays, "b" and "c" fold.
TEST(BarActionsTest, FoldsIntoThreeSlots) {
    const auto a = action("a"), b = action("b"), c = action("c"), d = action("d");
    const auto p = action("primary"), ok = action("ok");
    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        BarActionFold in;
        Names kept, folded;
        bool overflow;
    } cases[] = {
        {"two actions", {false, {a, b}, 0, {}, {}, false}, {"a", "b"}, {}, false},
        {"three actions fit", {false, {a, b, c}, 0, {}, {}, false}, {"a", "b", "c"}, {}, false},
        {"four actions", {false, {a, b, c, d}, 0, {}, {}, true}, {"a", "b"}, {"c", "d"}, true},
        {"one extra view, three actions",
         {false, {a, b, c}, 1, {}, {}, false},
         {"a"},
         {"b", "c"},
         true},
        {"two extra views, one action", {false, {a}, 2, {}, {}, false}, {"a"}, {}, false},
        {"two extra views, two actions", {false, {a, b}, 2, {}, {}, false}, {}, {"a", "b"}, true},
        {"primary leads", {false, {a, b}, 0, p, {}, false}, {"primary", "a", "b"}, {}, false},
        {"menu items take a slot", {false, {a, b, c}, 0, {}, {}, true}, {"a", "b"}, {"c"}, true},
        {"menu items alone", {false, {a}, 0, {}, {}, true}, {"a"}, {}, true},
        {"confirmation stays last",
         {false, {a, b, c}, 0, {}, ok, false},
         {"a", "ok"},
         {"b", "c"},
         true},
        {"search and confirmation", {true, {a, b}, 0, {}, ok, false}, {"ok"}, {"a", "b"}, true},
        {"search and one action", {true, {a}, 0, {}, {}, false}, {"a"}, {}, false},
    };
    // The loop's `c` hides the action of that name, which the table has already copied.
    for (const Case& c : cases) {
        const FoldedBarActions out = foldBarActions(c.in);
        EXPECT_EQ(names(out.kept), c.kept) << c.name;
        EXPECT_EQ(names(out.folded), c.folded) << c.name;
        EXPECT_EQ(out.overflow, c.overflow) << c.name;
    }
}

TEST(BarActionsTest, KeptActionsAreTheSameRecords) {
    const auto a = action("a"), b = action("b"), c = action("c"), d = action("d");
    const FoldedBarActions out = foldBarActions({false, {a, b, c, d}, 0, {}, {}, false});
    // Asserted because kept[0] is read next.
    ASSERT_EQ(out.kept.size(), 2u);
    EXPECT_EQ(out.kept[0].onPressed, a.onPressed);
    // Folding keeps order: folded holds c, then d.
    EXPECT_EQ(out.folded[1].onPressed, d.onPressed);
}

}  // namespace
}  // namespace velquin
