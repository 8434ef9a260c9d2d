// The banner carousel on virtual time: turns every 5 s, back to the first after the last,
// skips turns while the window is hidden or a banner has keyboard focus, turns to a banner the
// keyboard reaches, stops for good after a dot tap or a drag, restarts when the list changes
// order, and opens one action for a double tap.

#include "app/views/simple/connection_banners.h"

#include <gtest/gtest.h>

#include "app/providers/app.h"
#include "app/providers/platform_notifications.h"
#include "app/views/tests/app_scopes.h"
#include "base/delay.h"
#include "engine/focus/actions.h"
#include "engine/focus/focus_manager.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using namespace std::chrono_literals;

// The title is derived from the id, so banner("a") shows "Banner a", the text the tests look for.
PlatformNotificationItem banner(const char* id) {
    PlatformNotificationItem item;
    item.id = id;
    item.title = std::string("Banner ") + id;
    // Refused before any request: the title shows.
    item.imageUrl = std::string("http://banners.test/") + id + ".png";
    return item;
}

// Members are destroyed in reverse order, so the tester and the views it holds go before the
// container those views read.
class ConnectionBannersTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ensureGuiApplication();
        // Set before show(), which copies the links for the views: a handler changed after show()
        // would not reach the page on screen.
        links.notifications.openBanner = [this](engine::BuildContext&, reactive::ViewRef&,
                                                const PlatformNotificationItem& item) {
            return open(item);
        };
    }
    // The item comes by value, so the coroutine frame owns a copy that stays valid however long
    // the task is suspended.
    base::Task<void> open(PlatformNotificationItem item) {
        opened.push_back(item.id);
        // Keeps the action under way for two seconds, long enough for a second tap to arrive while
        // it still runs.
        co_await base::delay(base::Millis{2000});
    }

    // On a page of its own colour when `onAPage`, whose picture holds more than the carousel.
    void show(std::vector<PlatformNotificationItem> banners, bool onAPage = false) {
        PlatformNotificationState state;
        state.banners = std::move(banners);
        container = std::make_unique<reactive::Container>(std::vector<reactive::Override>{
            platformNotificationsProvider.overrideWithValue(state)});
        // Turns are gated on the window being visible, so the test sets the flag itself instead of
        // leaning on its initial value.
        container->notifier(appVisibleProvider).setState(true);
        // The carousel is as wide as the 480 px surface, so the page that fills it has its left
        // edge at 0, which shownPage() relies on.
        engine::ViewPtr carousel = make<engine::Align>(
            engine::Alignment::topCenter(),
            make<engine::SizedBox>(480.0, std::nullopt, make<ConnectionBanners>(true)));
        if (onAPage) {
            carousel = make<engine::ColoredBox>(QColor(250, 250, 250), carousel);
        }
        t.pumpView(testing::withAppScopes(
            *container, engine::defaultShortcutsAndActions(std::move(carousel)),
            {.size = {480, 400}, .links = std::make_shared<const ScreenLinks>(links)}));
        t.pump(100ms);
    }
    // The page that fills the pager now.
    int shownPage() {
        // Keys 0 to 4 are tried, enough for the three banners used here. Gives -1 when no page
        // stands within half a pixel of the left edge, as in the middle of a slide or with an
        // empty list.
        for (int i = 0; i < 5; ++i) {
            auto found = t.findByKey(
                engine::valueKey(QStringLiteral("connection-banner-") + QString::number(i)));
            if (found.size() == 1 && std::abs(t.globalRect(found.front()).left()) < 0.5) {
                return i;
            }
        }
        return -1;
    }
    // Adds 400 ms to the given time so that a turn begun within it can finish its slide before the
    // page is read. wait(0ms) thus still moves the clock by 400 ms, and wait(4600ms) by a full
    // five-second period.
    void wait(std::chrono::milliseconds d) {
        t.pump(d);
        t.pump(400ms);
    }
    // Gives null when there is no such dot, which the single-banner test depends on.
    engine::Element* dot(int i) {
        return t.find(t.findByKey(
            engine::valueKey(QStringLiteral("connection-banner-dot-") + QString::number(i))));
    }

    std::unique_ptr<reactive::Container> container;
    engine::ViewTester t{{480, 400}};
    ScreenLinks links = appScreenLinks();
    std::vector<std::string> opened;
};

TEST_F(ConnectionBannersTest, TurnsEveryFiveSecondsAndPausesWhileHidden) {
    show({banner("a"), banner("b"), banner("c")});
    EXPECT_EQ(shownPage(), 0);
    // Counted from show(), which has used 100 ms, the clock stands at 5500 ms after this wait,
    // 10900 after the hidden one, then 15900 and 20900. Each wait so holds one multiple of five
    // seconds, and the one at 10000 falls while the window is hidden.
    wait(5000ms);
    EXPECT_EQ(shownPage(), 1);
    container->notifier(appVisibleProvider).setState(false);
    wait(5000ms);
    EXPECT_EQ(shownPage(), 1);
    container->notifier(appVisibleProvider).setState(true);
    wait(4600ms);
    EXPECT_EQ(shownPage(), 2);
    wait(4600ms);
    EXPECT_EQ(shownPage(), 0);
}

TEST_F(ConnectionBannersTest, ATurnDrawsTheCarouselAgainAndNothingAroundIt) {
    show({banner("a"), banner("b"), banner("c")}, true);
    // Draws the first full picture now, so that it does not count among the frames measured below.
    t.render();
    const engine::Rect pages =
        t.globalRect(t.find(t.findByKey(engine::valueKey("connection-banner-0"))));
    // The first page joined with the first and last dot spans the whole carousel, the dots between
    // included.
    const engine::Rect carousel = pages.united(t.globalRect(dot(0))).united(t.globalRect(dot(2)));
    // Brings the clock to 4900 ms, just before the turn. The 60 frames of 16 ms that follow cover
    // 960 ms, so the slide starts and ends inside the loop.
    t.pump(4800ms);
    t.render();
    int drawn = 0;
    for (int i = 0; i < 60; ++i) {
        t.pump(16ms);
        t.render();
        const QRect area = t.host().lastRasterArea();
        if (area.isEmpty()) {
            continue;
        }
        ++drawn;
        // Two pixels of slack on each side leave room for edges that fall between whole pixels.
        EXPECT_TRUE(carousel.toAlignedRect().adjusted(-2, -2, 2, 2).contains(area))
            << "frame " << i << " drew " << area.x() << "," << area.y() << " " << area.width()
            << "x" << area.height();
    }
    // Frames that draw nothing are skipped above, so without this count the area check could pass
    // with no frame examined.
    EXPECT_GT(drawn, 5);
    EXPECT_EQ(shownPage(), 1);
}

TEST_F(ConnectionBannersTest, DotTapStopsTurningForGood) {
    show({banner("a"), banner("b"), banner("c")});
    ASSERT_NE(dot(2), nullptr);
    t.tap(dot(2));
    wait(0ms);
    EXPECT_EQ(shownPage(), 2);
    wait(15000ms);
    EXPECT_EQ(shownPage(), 2);
}

TEST_F(ConnectionBannersTest, ADragSettlesOnAPageAndStopsTurningForGood) {
    show({banner("a"), banner("b"), banner("c")});
    engine::Element* first = t.find(t.findByKey(engine::valueKey("connection-banner-0")));
    ASSERT_NE(first, nullptr);
    // 300 px to the left is more than half of the 480 px page, so the pager settles on the next
    // page and not back on the first.
    t.drag(first, {-300, 0});
    t.pumpAndSettle();
    EXPECT_EQ(shownPage(), 1);
    wait(15000ms);
    EXPECT_EQ(shownPage(), 1);
    // A dot tap after the drag still moves, from the page the drag left.
    t.tap(dot(0));
    wait(0ms);
    EXPECT_EQ(shownPage(), 0);
}

TEST_F(ConnectionBannersTest, ABannerReachedWithTheKeyboardIsShownAndHeldWhileFocused) {
    show({banner("a"), banner("b"), banner("c")});
    engine::Element* first = t.find(t.findByKey(engine::valueKey("connection-banner-0")));
    ASSERT_NE(first, nullptr);
    engine::FocusNode* node = engine::Focus::maybeOf(*first);
    ASSERT_NE(node, nullptr);
    // The page's own node, below the one that turns the carousel to it.
    ASSERT_FALSE(node->traversalDescendants().empty());
    node->traversalDescendants().front()->requestFocus();
    wait(0ms);

    // Tab reaches the focus system through the default shortcuts that show() wraps around the
    // carousel. The wait lets the slide to the newly focused banner end.
    auto tab = [&] {
        t.sendKey(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        wait(0ms);
    };
    EXPECT_EQ(shownPage(), 0);
    tab();
    EXPECT_EQ(shownPage(), 1);
    wait(15000ms);
    EXPECT_EQ(shownPage(), 1);
    tab();
    EXPECT_EQ(shownPage(), 2);
    // Focus gone, the carousel turns again.
    ASSERT_NE(t.focusManager().primaryFocus(), nullptr);
    t.focusManager().primaryFocus()->unfocus();
    // The 5.4 s hold one turn, and from the last of three pages that turn leads back to the first.
    wait(5000ms);
    EXPECT_EQ(shownPage(), 0);
}

TEST_F(ConnectionBannersTest, NewOrderRestartsAtTheFirstPage) {
    show({banner("a"), banner("b"), banner("c")});
    wait(5000ms);
    ASSERT_EQ(shownPage(), 1);
    PlatformNotificationState state;
    // Same ids and same count, so the order is the one thing that differs from the list shown
    // before.
    state.banners = {banner("c"), banner("b"), banner("a")};
    container->notifier(platformNotificationsProvider).setState(state);
    t.pump(100ms);
    EXPECT_EQ(shownPage(), 0);
    EXPECT_FALSE(t.findByText("Banner c").empty());
}

TEST_F(ConnectionBannersTest, OneBannerHasNoDotsAndADoubleTapOpensOnce) {
    show({banner("a")});
    EXPECT_EQ(dot(0), nullptr);
    engine::Element* page = t.find(t.findByKey(engine::valueKey("connection-banner-0")));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(t.findByText("Banner a").empty());
    // The second tap comes 50 ms after the first, well inside the two seconds open() takes, so one
    // id is recorded. The third comes 2600 ms after the first, when that action has ended.
    t.tap(page);
    t.pump(50ms);
    t.tap(page);
    t.pump(50ms);
    EXPECT_EQ(opened, std::vector<std::string>{"a"});
    // Once the first action is over the banner opens again.
    t.pump(2500ms);
    t.tap(page);
    t.pump(50ms);
    EXPECT_EQ(opened, (std::vector<std::string>{"a", "a"}));
}

TEST_F(ConnectionBannersTest, NoBannersShowNothing) {
    // An empty list builds no page, not even an empty one under the first key.
    show({});
    EXPECT_TRUE(t.findByKey(engine::valueKey("connection-banner-0")).empty());
}

}  // namespace
}  // namespace velquin
