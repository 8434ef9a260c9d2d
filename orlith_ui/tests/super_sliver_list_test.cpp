// The variable-extent list under a real viewport: estimates corrected without moving the rows
// on screen, far jumps that lay out one screen, width changes and the list's end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/sliver_list/super_sliver_list.h"
#include "orlith_ui/tests/qt_app.h"

namespace orlith {
namespace {

using engine::make;
using engine::ViewPtr;

class SuperSliverListTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureQtApp(); }

    // `count` rows whose height comes from `height` (index, width), estimated at `estimate`.
    ViewPtr list(int count, std::function<double(int, double)> height, double estimate = 72) {
        engine::SliverChildBuilderDelegate d;
        d.childCount = count;
        d.builder = [height](engine::BuildContext&, int i) -> ViewPtr {
            return make<engine::LayoutBuilder>(
                [height, i](engine::BuildContext&, const engine::BoxConstraints& c) -> ViewPtr {
                    return make<engine::SizedBox>(std::nullopt, height(i, c.maxWidth));
                });
        };
        return make<SuperSliverList>(std::move(d),
                                     [estimate](std::optional<int>, double) { return estimate; });
    }
    void show(std::vector<ViewPtr> slivers) {
        engine::ScrollViewOptions o;
        o.controller = controller;
        tester.pumpView(make<engine::Directionality>(
            engine::TextDirection::ltr,
            make<engine::CustomScrollView>(std::move(slivers), std::move(o))));
    }
    std::vector<RenderSuperSliverList*> lists() {
        std::vector<RenderSuperSliverList*> out;
        for (engine::Element* e : tester.findByType<SuperSliverList>())
            out.push_back(dynamic_cast<RenderSuperSliverList*>(e->findRenderObject()));
        return out;
    }
    // The global top of the built row `index` of list `l`; NaN when it is not built.
    double topOf(RenderSuperSliverList& l, int index) {
        for (auto& c : l.children())
            if (RenderSuperSliverList::indexOf(*c) == index)
                return c->localToGlobal({0, 0}).y();
        return NAN;
    }
    // The first row whose top is at or below the viewport's top.
    int firstWhole(RenderSuperSliverList& l) {
        for (auto& c : l.children())
            if (c->localToGlobal({0, 0}).y() >= -1e-9)
                return RenderSuperSliverList::indexOf(*c);
        return -1;
    }
    double pixels() { return controller->offset(); }

    engine::ScrollControllerPtr controller = std::make_shared<engine::ScrollController>();
    engine::ViewTester tester{{400, 600}};
};

TEST_F(SuperSliverListTest, AnEmptyListUnderflowsWithNothingPainted) {
    show({list(0, [](int, double) { return 100.0; })});
    RenderSuperSliverList& l = *lists().at(0);
    EXPECT_EQ(l.geometry().scrollExtent, 0);
    EXPECT_EQ(l.geometry().paintExtent, 0);
    EXPECT_TRUE(l.children().empty());
}

TEST_F(SuperSliverListTest, FarJumpLaysOutTheVisibleRowsThenTheCacheArea) {
    show({list(100000, [](int, double) { return 100.0; })});
    RenderSuperSliverList& l = *lists().at(0);
    controller->jumpTo(72.0 * 50000);
    tester.pump();
    // Only rows that show in the 600 high viewport: six or seven of them.
    ASSERT_FALSE(l.children().empty());
    int first = RenderSuperSliverList::indexOf(*l.children().front());
    EXPECT_NEAR(first, 50000, 4);
    EXPECT_LE(l.children().size(), 7u);
    for (auto& c : l.children()) {
        double top = c->localToGlobal({0, 0}).y();
        EXPECT_LT(top, 600);
        EXPECT_GT(top + c->size().height(), 0);
    }
    EXPECT_TRUE(l.needsLayout());  // the cache area follows in the next frame
    tester.pump();
    EXPECT_GE(l.children().size(), 11u);
    EXPECT_LT(RenderSuperSliverList::indexOf(*l.children().front()), first);
}

TEST_F(SuperSliverListTest, ScrollingUpIntoUnderestimatedRowsKeepsTheScreenStill) {
    show({list(100000, [](int, double) { return 100.0; })});
    RenderSuperSliverList& l = *lists().at(0);
    controller->jumpTo(72.0 * 50000);
    tester.pump();
    tester.pump();
    int row = firstWhole(l);
    double top = topOf(l, row);
    for (int step = 1; step <= 15; ++step) {
        controller->jumpTo(pixels() - 40);
        tester.pump();
        ASSERT_NEAR(topOf(l, row), top + 40.0 * step, 1e-6) << step;
    }
}

TEST_F(SuperSliverListTest, TwoListsInOneViewportBothCatchUpAfterAJump) {
    show({list(50000, [](int, double) { return 100.0; }),
          list(50000, [](int, double) { return 100.0; })});
    auto ls = lists();
    ASSERT_EQ(ls.size(), 2u);
    controller->jumpTo(72.0 * 25000);
    tester.pump();
    EXPECT_TRUE(ls[0]->needsLayout());
    EXPECT_TRUE(ls[1]->needsLayout());
    std::size_t visible = ls[0]->children().size();
    tester.pump();
    EXPECT_GT(ls[0]->children().size(), visible);
}

TEST_F(SuperSliverListTest, WidthChangeKeepsTheFirstWholeRowInPlace) {
    // Rows grow as the list narrows.
    auto height = [](int i, double width) { return (40.0 + (i % 3) * 20.0) * 400.0 / width; };
    show({list(2000, height, 60)});
    RenderSuperSliverList& l = *lists().at(0);
    controller->jumpTo(3000);
    tester.pumpAndSettle();
    controller->jumpTo(3000);  // measured rows moved the content; settle on a known offset
    tester.pumpAndSettle();
    int row = firstWhole(l);
    double top = topOf(l, row);
    tester.setSize({300, 600});
    tester.pump();
    EXPECT_NEAR(topOf(l, row), top, 1e-6);
}

TEST_F(SuperSliverListTest, ListAtItsEndKeepsItsEnd) {
    auto height = [](int i, double width) { return (40.0 + (i % 3) * 20.0) * 400.0 / width; };
    show({list(300, height, 60)});
    RenderSuperSliverList& l = *lists().at(0);
    for (int i = 0; i < 5; ++i) {
        controller->jumpTo(controller->position()->maxScrollExtent());
        tester.pumpAndSettle();
    }
    ASSERT_EQ(RenderSuperSliverList::indexOf(*l.lastChild()), 299);
    tester.setSize({300, 600});
    tester.pump();
    tester.pump();
    EXPECT_NEAR(pixels(), controller->position()->maxScrollExtent(), 1e-6);
    engine::RenderBox& last = *l.lastChild();
    EXPECT_NEAR(last.localToGlobal({0, last.size().height()}).y(), 600, 1e-6);
}

// Rows taken away under a far offset: the offset comes back to the list's new end (in the
// list's estimated extents) before anything is painted, and the last row meets the bottom with
// no strip of nothing; fewer rows than the screen holds bring the list back to its top.
TEST_F(SuperSliverListTest, ShrunkenRowsBringTheOffsetBackToTheNewEnd) {
    for (const int rowsAfter : {20, 4}) {
        SCOPED_TRACE(rowsAfter);
        controller = std::make_shared<engine::ScrollController>();
        auto height = [](int, double) { return 100.0; };
        show({list(100, height)});
        controller->jumpTo(5000);
        tester.pump();
        ASSERT_NEAR(pixels(), 5000, 1e-6);
        show({list(rowsAfter, height)});
        const auto* position = controller->position();
        ASSERT_NE(position, nullptr);
        EXPECT_NEAR(pixels(), rowsAfter * 100.0 < 600 ? 0 : position->maxScrollExtent(), 1e-6);
        RenderSuperSliverList& l = *lists().at(0);
        ASSERT_NE(l.lastChild(), nullptr);
        EXPECT_EQ(RenderSuperSliverList::indexOf(*l.lastChild()), rowsAfter - 1);
        EXPECT_NEAR(topOf(l, rowsAfter - 1) + 100, std::min(rowsAfter * 100.0, 600.0), 1e-6);
        const double settled = pixels();
        tester.pumpAndSettle();
        EXPECT_NEAR(pixels(), settled, 1e-6);
        EXPECT_NEAR(topOf(l, rowsAfter - 1) + 100, std::min(rowsAfter * 100.0, 600.0), 1e-6);
        show({});
    }
}

}  // namespace
}  // namespace orlith
