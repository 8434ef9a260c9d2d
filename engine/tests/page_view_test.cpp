// The paged view: jumps and animations by page, snapping after a drag, user scrolling off,
// the page kept across a resize, a viewport fraction, and pages that keep their state while
// only the ones on screen paint.
#include <gtest/gtest.h>

#include <map>

#include "engine/scrolling/page_view.h"
#include "engine/testing/view_tester.h"

namespace engine {
namespace {

// Mounts a paged view of keyed stateful pages on a 400 wide screen, moves it by controller or
// pointer, and reads back the controller's page and the pages' places on screen. Each page's state
// adds to a global count when it is initialised, which shows whether states survive the moves. The
// fixture clears that count before each test, and a test must mount before it uses the controller.
// At full width a page spans 400, so offset 800 is page 2.
const Size kScreen(400, 300);

std::map<int, int> g_created;

class Page final : public StatefulView {
public:
    explicit Page(int index) : StatefulView(valueKey(index)), index(index) {}
    int index;
    std::shared_ptr<StateBase> createState() const override;
};
class PageState final : public State<Page> {
public:
    // Runs once per state object, so a page whose state was dropped and made again would count 2.
    void initState() override { g_created[view().index]++; }
    ViewPtr build(BuildContext&) override { return text(QString("page %1").arg(view().index)); }
};
// Defined after PageState because make_shared needs the complete type.
std::shared_ptr<StateBase> Page::createState() const {
    return std::make_shared<PageState>();
}

class PageViewTest : public ::testing::Test {
protected:
    void SetUp() override { g_created.clear(); }
    // A second call within a test pumps into the same tester, at whatever size the test has set by
    // then.
    void mount(PageControllerPtr c, bool userScrolling = true, int count = 4) {
        controller = std::move(c);
        std::vector<ViewPtr> pages;
        for (int i = 0; i < count; ++i)
            pages.push_back(make<Page>(i));
        auto view = std::make_shared<PageView>(pages, controller);
        view->userScrolling = userScrolling;
        t.pumpView(view);
    }
    // Left edge in screen coordinates: 0 for a full-width page at rest in view, negative for one
    // scrolled past.
    double left(int index) { return t.globalRect(t.find(t.findByKey(valueKey(index)))).left(); }
    ViewTester t{kScreen};
    PageControllerPtr controller;
};

TEST_F(PageViewTest, StartsOnItsInitialPageAndMovesByPage) {
    mount(std::make_shared<PageController>(2));
    ASSERT_TRUE(controller->page());
    EXPECT_DOUBLE_EQ(*controller->page(), 2);
    EXPECT_DOUBLE_EQ(controller->offset(), 800);
    EXPECT_DOUBLE_EQ(left(2), 0);

    controller->jumpToPage(0);
    t.pump();
    EXPECT_DOUBLE_EQ(*controller->page(), 0);
    EXPECT_DOUBLE_EQ(left(1), 400);

    controller->animateToPage(1, std::chrono::milliseconds(300), curves::linear);
    t.pump(std::chrono::milliseconds(16));
    // Half of a linear 300 ms run: 150 / 300 = 0.5, or 166 / 300 = 0.55 if the first pump counts
    // too. Both lie inside the bounds below.
    t.pump(std::chrono::milliseconds(150));
    EXPECT_GT(*controller->page(), 0.3);
    EXPECT_LT(*controller->page(), 0.7);
    t.pumpAndSettle();
    EXPECT_DOUBLE_EQ(*controller->page(), 1);
    // Page 3 was never moved to, yet it has its state as well.
    EXPECT_EQ(g_created, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}))
        << "every page is built once and keeps its state";
}

TEST_F(PageViewTest, OnlyPagesOnScreenPaintAndTakePointers) {
    mount(std::make_shared<PageController>(1));
    // Relies on the keyed page's render box being a direct child of the viewport.
    auto* viewport =
        dynamic_cast<RenderPageViewport*>(t.renderBox(t.find(t.findByKey(valueKey(1))))->parent());
    ASSERT_NE(viewport, nullptr);
    EXPECT_FALSE(viewport->isShown(0));
    EXPECT_TRUE(viewport->isShown(1));
    EXPECT_FALSE(viewport->isShown(2));
    controller->jumpTo(600);  // half way between pages 1 and 2
    t.pump();
    // The screen now spans 600 to 1000: page 1 covers 400 to 800, page 2 covers 800 to 1200, and
    // page 3 starts beyond it.
    EXPECT_TRUE(viewport->isShown(1));
    EXPECT_TRUE(viewport->isShown(2));
    EXPECT_FALSE(viewport->isShown(3));
}

// A settling spring stops within the scroll tolerance of its page.
TEST_F(PageViewTest, ADragSnapsToAPageAndAFlingTurnsOne) {
    mount(std::make_shared<PageController>());
    // Drags that stop before the release: no fling.
    auto dragAndRest = [&](double dx) {
        int p = t.pointerDown({300, 150});
        for (int i = 1; i <= 10; ++i) {
            t.pointerMove(p, {300 + dx * i / 10, 150});
            t.pump(std::chrono::milliseconds(16));
        }
        // The pause lets the pointer's speed die away, so that the release is judged by distance
        // alone.
        t.pump(std::chrono::milliseconds(300));
        t.pointerUp(p, {300 + dx, 150});
        t.pumpAndSettle();
    };
    // 120 of 400 is 0.3 of a page, short of half; the 260 below is 0.65. The steps build on each
    // other, each starting from the page where the last one settled.
    dragAndRest(-120);
    EXPECT_NEAR(*controller->page(), 0, 0.005) << "a short drag settles back";

    dragAndRest(-260);
    EXPECT_NEAR(*controller->page(), 1, 0.005) << "past half way settles on the next page";

    // A move of 60 is only 0.15 of a page, so it is the speed that turns it.
    t.flingFrom({300, 150}, {-60, 0}, 2000);
    t.pumpAndSettle();
    EXPECT_NEAR(*controller->page(), 2, 0.005) << "a quick fling turns one page";
}

TEST_F(PageViewTest, WithUserScrollingOffOnlyTheControllerMovesIt) {
    mount(std::make_shared<PageController>(), false);
    // With user scrolling on, 300 of 400 would be past half way and turn the page.
    t.dragFrom({300, 150}, {-300, 0}, 10);
    t.pumpAndSettle();
    EXPECT_DOUBLE_EQ(*controller->page(), 0);
    controller->jumpToPage(3);
    t.pump();
    EXPECT_DOUBLE_EQ(*controller->page(), 3);
}

TEST_F(PageViewTest, AResizeKeepsThePageAndAFractionCentresIt) {
    mount(std::make_shared<PageController>(1));
    t.setSize({600, 300});
    t.pump();
    // The offset has to grow from 400 to 600 here; left at 400, the page would read 0.67.
    EXPECT_DOUBLE_EQ(*controller->page(), 1);
    EXPECT_DOUBLE_EQ(left(1), 0);

    mount(std::make_shared<PageController>(1, true, 0.5));
    EXPECT_DOUBLE_EQ(*controller->page(), 1);
    // Pages are now 300 wide on a 600 screen, so the current one starts at (600 - 300) / 2 = 150
    // and the one before it at 150 - 300 = -150.
    EXPECT_DOUBLE_EQ(left(1), 150) << "a half-wide page sits in the middle";
    EXPECT_DOUBLE_EQ(left(0), -150);
}

}  // namespace
}  // namespace engine
