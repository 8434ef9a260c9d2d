// The connect controls and the current-line card on screen over the account tests' service
// double: signed out they send the user to sign-in, signed in they offer to connect, a
// running connection offers to stop, and the mode switch stores the chosen mode.

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/tests/account_fixture.h"
#include "app/views/simple/connection_card.h"
#include "app/views/simple/connection_control.h"
#include "app/views/simple/membership_card.h"
#include "app/views/tests/app_scopes.h"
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

}  // namespace
}  // namespace velquin
