// Page polling on virtual time: the chain's 1 s gap after each finished poll, stops on a page
// switch or the app leaving the foreground, an immediate poll on return, restarts that drop
// the pending timer, no second chain from quick re-entries, and a popped route that never
// settles.
#include <gtest/gtest.h>

#include "app/manager/app_lifecycle.h"
#include "app/view_pieces/active_polling.h"
#include "base/delay.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/layout_scopes.h"
#include "reactive/container.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;
using namespace std::chrono_literals;

// What the page records and how the tests steer it. It is shared through a global because the
// framework creates the page's state, and the tests have no handle on it.
struct PollLog {
    // Virtual start times; the tests use their number and the gaps between them.
    std::vector<engine::Duration> starts;
    int inFlight = 0;
    int maxInFlight = 0;
    // Each poll takes this long.
    base::Millis takes{0};
    bool fail = false;
    // Points into the mounted page's state, so it is set only between its initState and dispose.
    ActivePolling* polling = nullptr;
};
PollLog g_log;

class PollingPage final : public engine::StatefulView {
public:
    std::shared_ptr<engine::StateBase> createState() const override;
};
// Forwards its lifecycle calls to the ActivePolling it owns, as a real page would.
class PollingPageState final : public engine::State<PollingPage> {
public:
    PollingPageState() : polling_(*this, "PollingPageState", [this] { return poll(); }) {}
    void initState() override {
        g_log.polling = &polling_;
        polling_.initState();
    }
    void didChangeDependencies() override { polling_.didChangeDependencies(); }
    void dispose() override {
        polling_.dispose();
        g_log.polling = nullptr;
    }
    ViewPtr build(engine::BuildContext&) override { return make<engine::Text>("polling"); }

private:
    // The start is noted before the wait, so a poll counts as soon as it begins. inFlight goes
    // down before the throw, so a failing poll also counts as ended; two overlapping polls would
    // leave maxInFlight at 2.
    base::Task<void> poll() {
        g_log.starts.push_back(base::Executor::current().clock().now().time_since_epoch());
        g_log.maxInFlight = std::max(g_log.maxInFlight, ++g_log.inFlight);
        if (g_log.takes.count() > 0) {
            co_await base::delay(g_log.takes);
        }
        --g_log.inFlight;
        if (g_log.fail) {
            throw std::runtime_error("offline");
        }
    }
    ActivePolling polling_;
};
std::shared_ptr<engine::StateBase> PollingPage::createState() const {
    return std::make_shared<PollingPageState>();
}

class ActivePollingTest : public ::testing::Test {
protected:
    // The log is global and would otherwise carry counts and settings over from the test before.
    void SetUp() override {
        g_log = {};
        container.notifier(appLifecycleStateProvider).setState(AppLifecycleState::resumed);
    }
    // Puts the page under an activity scope; calling it again with the other value plays a page
    // switch. The 1 ms pump lets work that is due at once run.
    void show(bool active) {
        t.pumpView(make<reactive::ProviderScope>(
            container, make<orlith::PageActivityScope>(active, make<PollingPage>())));
        t.pump(1ms);
    }
    int polls() const { return static_cast<int>(g_log.starts.size()); }
    void setLifecycle(AppLifecycleState state) {
        container.notifier(appLifecycleStateProvider).setState(state);
        t.pump(1ms);
    }
    reactive::Container container;
    // Declared after the container and so destroyed before it, since the views are built on that
    // container.
    engine::ViewTester t{{300, 200}};
};

TEST_F(ActivePollingTest, TheNextPollStartsOneSecondAfterTheLastOneEnds) {
    g_log.takes = 500ms;
    show(true);
    ASSERT_EQ(polls(), 1) << "the first poll runs at once";
    // Counted from the first start, the poll ends at 500 ms and the next is due at 1500 ms. This
    // pump stops about 100 ms short of that, and the next one passes it.
    t.pump(1400ms);
    EXPECT_EQ(polls(), 1) << "0.5 s poll + 1 s gap";
    t.pump(200ms);
    EXPECT_EQ(polls(), 2);
    ASSERT_GE(g_log.starts.size(), 2u);
    EXPECT_EQ(g_log.starts[1] - g_log.starts[0], std::chrono::milliseconds(1500));
    g_log.fail = true;
    // The second poll ends at 2000 ms and fails, the third runs from 3000 to 3500 ms and fails,
    // and the fourth starts at 4500 ms, just before this pump ends at about 4600 ms.
    t.pump(3000ms);
    EXPECT_EQ(polls(), 4) << "a failing poll does not stop the chain";
    EXPECT_EQ(g_log.maxInFlight, 1);
}

TEST_F(ActivePollingTest, ASwitchOrAHiddenWindowStopsTheChainAndReturningPollsAtOnce) {
    g_log.takes = 300ms;
    show(true);
    ASSERT_EQ(polls(), 1);
    show(false);  // switched away during the poll
    t.pump(5s);
    EXPECT_EQ(polls(), 1) << "the running poll ends; none follows";
    show(true);
    EXPECT_EQ(polls(), 2) << "returning polls at once";

    t.pump(2s);
    int before = polls();
    // With polls of 300 ms and a gap of 1 s a start comes every 1.3 s, so 5 s hold at least three.
    setLifecycle(AppLifecycleState::inactive);
    t.pump(5s);
    EXPECT_GE(polls(), before + 3) << "a window that lost the focus is still seen";
    before = polls();
    setLifecycle(AppLifecycleState::hidden);
    t.pump(5s);
    // Leaves room for one poll around the change; a chain still running would have added three or
    // more.
    EXPECT_LE(polls(), before + 1);
    // Counted afresh, so the check after the return can be exact.
    const int hidden = polls();
    setLifecycle(AppLifecycleState::resumed);
    EXPECT_EQ(polls(), hidden + 1) << "a window seen again polls at once";
}

TEST_F(ActivePollingTest, RestartDropsThePendingTimerAndQuickReentriesMakeOneChain) {
    show(true);
    ASSERT_EQ(polls(), 1);
    t.pump(500ms);
    // About 500 ms into the first gap. The count is read without another pump, so the restart has
    // to begin its poll within the call.
    g_log.polling->restartPolling();
    EXPECT_EQ(polls(), 2) << "a restart polls at once";
    t.pump(700ms);
    EXPECT_EQ(polls(), 2) << "the old timer (due at 1 s) was dropped";
    // 700 ms and 300 ms make up the full second after the restart, when the new timer is due.
    t.pump(300ms);
    EXPECT_EQ(polls(), 3);

    // Each return polls at once and leaves less than a second before the next switch, so a timer
    // that outlived a switch would show up as extra polls below.
    for (int i = 0; i < 2; ++i) {
        show(false);
        t.pump(200ms);
        show(true);
        t.pump(200ms);
    }
    const int after = polls();
    // The last return polled about 200 ms ago, so the next polls fall about 800, 1800 and 2800 ms
    // into this pump.
    t.pump(3s);
    EXPECT_EQ(polls(), after + 3) << "one chain: one poll a second";
    EXPECT_EQ(g_log.maxInFlight, 1);
}

// Counts calls of the hook across all pages the routes build.
int g_settled = 0;
class SettlingPage final : public engine::StatefulView {
public:
    std::shared_ptr<engine::StateBase> createState() const override;
};
class SettlingPageState final : public engine::State<SettlingPage> {
public:
    SettlingPageState() : settled_(*this, [] { ++g_settled; }) {}
    void didChangeDependencies() override { settled_.didChangeDependencies(); }
    ViewPtr build(engine::BuildContext&) override { return make<engine::Text>("settling"); }

private:
    RouteSettled settled_;
};
std::shared_ptr<engine::StateBase> SettlingPage::createState() const {
    return std::make_shared<SettlingPageState>();
}

// Its 300 ms transition is long enough for a test to stop in the middle of it.
class SlowRoute final : public engine::PageRoute {
public:
    SlowRoute() : PageRoute(engine::RouteSettings{}) {}
    engine::Duration transitionDuration() const override { return 300ms; }
    engine::ViewPtr buildPage(engine::BuildContext&, const engine::DoubleAnimationPtr&,
                              const engine::DoubleAnimationPtr&) override {
        return make<SettlingPage>();
    }
};

TEST(RouteSettledTest, CallsTheHookOnceTheRouteHasArrivedAndNeverForOnePoppedBefore) {
    engine::ViewTester t{{300, 200}};
    auto key = engine::globalKey();
    engine::Navigator::Options o;
    // Whatever route name is asked for, the answer is a plain home page, which gives the slow
    // routes something to lie over.
    o.onGenerateRoute = [](const engine::RouteSettings& s) -> engine::RoutePtr {
        return std::make_shared<engine::PageRouteBuilder>(
            [](engine::BuildContext&, const engine::DoubleAnimationPtr&,
               const engine::DoubleAnimationPtr&) { return make<engine::Text>("home"); },
            s);
    };
    t.pumpView(make<engine::Navigator>(o, key));
    // The cast holds because the key was given to the Navigator, whose state is a NavigatorState.
    auto* nav = static_cast<engine::NavigatorState*>(
        static_cast<const engine::GlobalKey<>*>(key.get())->currentState());
    g_settled = 0;

    nav->push(std::make_shared<SlowRoute>());
    // Together with the next pump this is 116 ms, well inside the 300 ms transition.
    t.pump(16ms);
    t.pump(100ms);
    EXPECT_EQ(g_settled, 0) << "still arriving";
    t.pumpAndSettle();
    EXPECT_EQ(g_settled, 1);

    nav->pop();
    t.pumpAndSettle();
    // A second route builds a new page with its own hook, so if this one settled the count would
    // reach 2.
    nav->push(std::make_shared<SlowRoute>());
    t.pump(16ms);
    t.pump(100ms);
    nav->pop();
    t.pumpAndSettle();
    // Runs what is still queued, so a late call of the hook would be counted before the check.
    t.loop().runUntilIdle();
    EXPECT_EQ(g_settled, 1) << "a route popped while arriving never settles";
}

}  // namespace
}  // namespace velquin
