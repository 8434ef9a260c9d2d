// The connect controls and the current-line card on screen over the account tests' service
// double: signed out they send the user to sign-in, signed in they offer to connect, a
// running connection offers to stop, and the mode switch stores the chosen mode. The whole
// page, connected, spends its frames on the looping mascot alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <typeinfo>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/tests/account_fixture.h"
#include "app/ui/pobbi_mascot.h"
#include "app/views/simple/connection.h"
#include "app/views/simple/connection_card.h"
#include "app/views/simple/connection_control.h"
#include "app/views/simple/membership_card.h"
#include "app/views/simple/speed_card.h"
#include "app/views/tests/app_scopes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/host.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using namespace std::chrono_literals;

class ConnectionViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ensureGuiApplication();
        links.signIn.openLogin = [this](engine::BuildContext&) { ++signIns; };
    }

    void show() {
        auto control = make<SimpleConnectionControl>(
            [this](const QString& label, bool busy, std::function<void()> onTap) {
                lastLabel = label;
                lastBusy = busy;
                lastTap = std::move(onTap);
                return make<engine::SizedBox>(0.0, 0.0);
            });
        t.pumpView(testing::withAppScopes(
            *w.container,
            make<engine::Align>(engine::Alignment::topCenter(),
                                engine::column({control, make<SimpleConnectionCard>()})),
            {.size = {520, 600}, .links = std::make_shared<const ScreenLinks>(links)}));
        t.pump(100ms);
    }
    bool shows(const char* text) { return !t.findByText(QString::fromUtf8(text)).empty(); }
    // Signed in and connected: the whole page at the window's start size.
    void showConnectedPage(engine::ViewTester& page) {
        w.run(w.account().login("demo@velquin.test", "pass"));
        w.container->notifier(runTimeProvider).setState(int64_t(1));
        w.container->notifier(coreStatusProvider).setState(CoreStatus::connected);
        page.pumpView(testing::withAppScopes(*w.container, make<SimpleConnectionView>(),
                                             {.size = engine::Size{1280, 880}}));
    }
    engine::Element* roundButton() {
        return t.find(t.findByKey(engine::valueKey("simple-connect-button")));
    }

    testing::AccountWorld w;
    engine::ViewTester t{{520, 600}};
    ScreenLinks links = appScreenLinks();
    int signIns = 0;
    QString lastLabel;
    bool lastBusy = false;
    std::function<void()> lastTap;
};

TEST_F(ConnectionViewTest, SignedOutControlsOpenTheSignInPage) {
    w.container->notifier(coreStatusProvider).setState(CoreStatus::connecting);
    show();
    // The core's start-up status does not hide the way to sign in.
    EXPECT_EQ(lastLabel, QStringLiteral("Sign in to connect"));
    EXPECT_FALSE(lastBusy);
    EXPECT_TRUE(shows("No available line"));
    ASSERT_NE(roundButton(), nullptr);
    t.tap(roundButton());
    t.pump(100ms);
    EXPECT_EQ(signIns, 1);
    ASSERT_TRUE(lastTap);
    lastTap();
    EXPECT_EQ(signIns, 2);
}

TEST_F(ConnectionViewTest, SignedInOffersToConnectAndRunningOffersToStop) {
    w.container->notifier(coreStatusProvider).setState(CoreStatus::disconnected);
    w.run(w.account().login("demo@velquin.test", "pass"));
    show();
    EXPECT_EQ(lastLabel, QStringLiteral("Connect now"));
    EXPECT_TRUE(lastTap);

    w.container->notifier(runTimeProvider).setState(int64_t(1));
    w.container->notifier(coreStatusProvider).setState(CoreStatus::connecting);
    t.pump(100ms);
    EXPECT_EQ(lastLabel, QStringLiteral("Connecting…"));
    EXPECT_TRUE(lastBusy);
    EXPECT_FALSE(lastTap);

    w.container->notifier(coreStatusProvider).setState(CoreStatus::connected);
    t.pump(100ms);
    EXPECT_EQ(lastLabel, QStringLiteral("Disconnect"));
    EXPECT_TRUE(lastTap);
    EXPECT_EQ(signIns, 0);
}

TEST_F(ConnectionViewTest, ModeSwitchStoresTheMode) {
    w.run(w.account().login("demo@velquin.test", "pass"));
    show();
    ASSERT_EQ(w.container->read(patchClashConfigProvider).mode, Mode::rule);
    t.tap(t.find(t.findByText("Proxy all traffic")));
    t.pump(100ms);
    w.loop.runUntilIdle();
    t.pump(100ms);
    EXPECT_EQ(w.container->read(patchClashConfigProvider).mode, Mode::global);
}

// Connected and idle, a frame rebuilds views only inside the looping mascot, lays nothing out
// and builds no semantics tree (with an assistive tool listening); a traffic sample, once a
// second, rebuilds only inside the speed card.
TEST_F(ConnectionViewTest, AConnectedPagesFramesChangeOnlyTheMascotAndTheSpeedCard) {
    engine::ViewTester page({1280, 880});
    showConnectedPage(page);
    page.semantics();
    page.pump(2s);
    engine::Element* mascot = page.find(page.findByType<PobbiMascot>());
    engine::Element* card = page.find(page.findByType<SimpleNetworkSpeedCard>());
    ASSERT_NE(mascot, nullptr);
    ASSERT_NE(card, nullptr);
    auto within = [](engine::Element* e, engine::Element* root) {
        for (; e; e = e->parent()) {
            if (e == root) {
                return true;
            }
        }
        return false;
    };
    // Every element's view: an element given a new one was rebuilt or updated.
    auto views = [&page] {
        std::map<engine::Element*, const engine::View*> out;
        for (engine::Element* e : page.findAll([](engine::Element&) { return true; })) {
            out[e] = &e->view();
        }
        return out;
    };
    auto changedOutside = [&](const auto& before, std::initializer_list<engine::Element*> roots) {
        std::vector<QString> out;
        for (const auto& [e, view] : views()) {
            auto it = before.find(e);
            if (it != before.end() && it->second == view) {
                continue;
            }
            if (std::none_of(roots.begin(), roots.end(), [&](auto* r) { return within(e, r); })) {
                out.push_back(QString::fromUtf8(typeid(*view).name()));
            }
        }
        return out;
    };
    const engine::FrameStats& stats = page.host().pipeline().stats();
    const int frames = page.framesRun();
    const int layouts = stats.layouts;
    const int semanticsBuilds = stats.semanticsBuilds;
    // Nothing else moves either (no spinner, carousel or hover effect): the frames draw
    // within the mascot's stage alone.
    const QRect stage =
        page.globalRect(page.find(page.findByKey(engine::valueKey("connection-mascot-stage"))))
            .toAlignedRect()
            .adjusted(-2, -2, 2, 2);
    page.render();
    int mascotChanges = 0;
    for (int i = 0; i < 30; ++i) {
        const auto before = views();
        page.pump(16ms);
        page.render();
        mascotChanges += views() != before;
        EXPECT_EQ(changedOutside(before, {mascot}), std::vector<QString>()) << "frame " << i;
        const QRect drawn = page.host().lastRasterArea();
        EXPECT_TRUE(stage.contains(drawn) || drawn.isEmpty()) << "frame " << i;
    }
    EXPECT_GE(page.framesRun() - frames, 28);
    // The character moves on in steps: a frame that keeps its pose builds nothing.
    EXPECT_GT(mascotChanges, 5);
    EXPECT_EQ(stats.layouts, layouts);
    EXPECT_EQ(stats.semanticsBuilds, semanticsBuilds);

    const auto before = views();
    w.container->notifier(trafficsProvider).addTraffic(Traffic{1.0e5, 2.0e6});
    page.pump(16ms);
    page.pump(16ms);
    EXPECT_EQ(changedOutside(before, {mascot, card}), std::vector<QString>());
    EXPECT_FALSE(changedOutside(before, {mascot}).empty());  // the card shows the sample
}

// A sample whose figures differ lays out and draws the speed card alone, not the page around
// it; one with the figures already shown builds nothing.
TEST_F(ConnectionViewTest,
       ATrafficSampleBuildsAndDrawsOnlyTheSpeedCardAndOnlyWhenItsFiguresChange) {
    engine::ViewTester page({1280, 880});
    showConnectedPage(page);
    page.pump(2s);
    page.render();
    auto rectOf = [&page](engine::Element* e) {
        return page.globalRect(e).toAlignedRect().adjusted(-2, -2, 2, 2);
    };
    const QRect stage =
        rectOf(page.find(page.findByKey(engine::valueKey("connection-mascot-stage"))));
    const QRect card = rectOf(page.find(page.findByType<SimpleNetworkSpeedCard>()));
    auto within = [](const QRect& area, const QRect& drawn) {
        return drawn.isEmpty() || area.contains(drawn);
    };
    // Each sample's frames draw no more than the looping mascot and the card showing it.
    auto drawnBy = [&](Traffic sample, Traffic total) {
        w.container->notifier(trafficsProvider).addTraffic(sample);
        w.container->notifier(totalTrafficProvider).setState(total);
        QRect drawn;
        for (int i = 0; i < 2; ++i) {
            page.pump(16ms);
            page.render();
            drawn |= page.host().lastRasterArea();
        }
        return drawn;
    };
    // The figures shown before any sample came: nothing new to draw.
    EXPECT_TRUE(within(stage, drawnBy(Traffic{}, Traffic{})));
    const QRect changed = drawnBy(Traffic{1.0e5, 2.0e6}, Traffic{3.0e5, 4.0e7});
    EXPECT_TRUE(within(stage | card, changed));
    EXPECT_TRUE(changed.intersects(card));
    // The same figures again: the card is not even built again.
    engine::Element* figure = page.find(page.findByText(QStringLiteral("97.7")));
    ASSERT_NE(figure, nullptr);
    const engine::View* shown = &figure->view();
    EXPECT_TRUE(within(stage, drawnBy(Traffic{1.0e5, 2.0e6}, Traffic{3.0e5, 4.0e7})));
    EXPECT_EQ(&figure->view(), shown);
}

}  // namespace
}  // namespace velquin
