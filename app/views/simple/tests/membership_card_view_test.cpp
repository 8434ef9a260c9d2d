// The plan cards on screen over the account tests' service double: signed out, signed in,
// and a sign-out from the button that turns the card back.

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/tests/account_fixture.h"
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

// Joins the account world, which holds the providers and the service double, to a view tester;
// both live for one test, so no sign-in carries over.
class MembershipCardViewTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ensureGuiApplication(); }
    // Mounts both forms of the card and the sign-out button over one container, so a single
    // account change must reach all three.
    void show() {
        t.pumpView(testing::withAppScopes(
            *w.container,
            make<engine::Align>(engine::Alignment::topCenter(),
                                engine::column({make<PlatformMembershipCard>(true),
                                                make<PlatformMembershipCard>(false),
                                                make<PlatformLogoutButton>()})),
            {.size = {520, 900}}));
        t.pump(100ms);
    }
    // True when at least one view has the text; it does not tell which of the two cards shows it.
    bool shows(const char* text) { return !t.findByText(QString::fromUtf8(text)).empty(); }

    testing::AccountWorld w;
    engine::ViewTester t{{520, 900}};
};

TEST_F(MembershipCardViewTest, SignOutFromTheButtonTurnsTheCardBackToSignedOut) {
    show();
    EXPECT_TRUE(shows("Sign in to Velquin VPN"));
    EXPECT_TRUE(shows("Welcome to Velquin VPN"));
    EXPECT_FALSE(shows("Sign out"));

    // The login runs first, and the pump then lets the views rebuild from the new account state.
    w.run(w.account().login("demo@velquin.test", "pass"));
    t.pump(100ms);
    EXPECT_FALSE(shows("Sign in to Velquin VPN"));
    EXPECT_TRUE(shows("Platform account"));
    EXPECT_TRUE(shows("demo@velquin.test"));
    EXPECT_FALSE(t.findByText("Velquin Pro").empty());
    EXPECT_TRUE(shows("Expiration time"));
    // Stops the test here if the button is missing, as the tap below needs it.
    ASSERT_TRUE(shows("Sign out"));

    t.tap(t.find(t.findByText("Sign out")));
    t.pump(100ms);
    // The tap only starts the sign-out. The loop must run until idle for the request to finish,
    // and the next pump draws the result.
    w.loop.runUntilIdle();
    t.pump(100ms);
    EXPECT_FALSE(w.account().token());
    // One tap sends exactly one logout request.
    EXPECT_EQ(w.tokensOf("POST user/devices/logout").size(), 1u);
    EXPECT_TRUE(shows("Sign in to Velquin VPN"));
    EXPECT_FALSE(shows("Sign out"));
}

}  // namespace
}  // namespace velquin
