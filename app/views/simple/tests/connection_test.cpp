// The connection page's decisions as tables: the connect control, the page status, the current
// line's name and delay, the speed and update figures, the banner turns; and the page layout's
// two arrangements.

#include "app/views/simple/connection.h"

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/views/simple/connection_banners.h"
#include "app/views/simple/connection_card.h"
#include "app/views/simple/connection_control.h"
#include "app/views/simple/speed_card.h"
#include "app/views/simple/update_status.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"

namespace velquin {
namespace {

using engine::make;

// The tests compare against English literals, so the language is fixed here and does not follow
// the machine's. The locale lookup is dereferenced unchecked and must succeed for "en".
AppLocalizations english() {
    return AppLocalizations::load(*getLocaleForString("en"));
}

// ---- connect control ----

ConnectionControlInputs canConnect() {
    // The starting point of each row below: a signed-in account with an active subscription that
    // may connect. A row changes just the inputs it is about, so its result can be traced to them.
    ConnectionControlInputs in;
    in.canConnect = true;
    in.signedIn = true;
    in.hasSubscription = true;
    in.subscriptionActive = true;
    return in;
}

TEST(ConnectionControlTest, DecisionRowsFirstMatchWins) {
    using L = ConnectionLabel;
    using T = ConnectionTap;
    // The expected decision lists the label, a flag and what a tap does. In these rows the flag is
    // true exactly where the tap does nothing.
    struct Case {
        const char* name;
        std::function<void(ConnectionControlInputs&)> set;
        ConnectionDecision expected;
    };
    const std::vector<Case> cases = {
        {"restoring", [](auto& in) { in.restoring = true; }, {L::syncStep, true, T::none}},
        {"busy sync that blocks connecting",
         [](auto& in) {
             // A sync under way is not enough to block the control: it takes the place of the
             // connect label here because connecting is impossible too. The next row keeps
             // canConnect and still offers to connect.
             in.accountBusy = true;
             in.canConnect = false;
         },
         {L::syncStep, true, T::none}},
        {"background sync while able to connect",
         [](auto& in) { in.accountBusy = true; },
         {L::connect, false, T::toggle}},
        {"signed out",
         [](auto& in) {
             // subscriptionActive stays true from the starting point, yet sign-in is offered: a
             // missing account is decided before the state of its plan.
             in.signedIn = false;
             in.canConnect = false;
             in.hasSubscription = false;
         },
         {L::signIn, false, T::signIn}},
        {"signed out while the core starts as connecting",
         [](auto& in) {
             // For a signed-in user coreConnecting leads to the connecting label. Signed out, it
             // must not hide the way to sign in.
             in.signedIn = false;
             in.canConnect = false;
             in.coreConnecting = true;
         },
         {L::signIn, false, T::signIn}},
        {"subscription not loaded",
         [](auto& in) {
             // Without a loaded subscription the inactive flag says nothing about the plan, so the
             // tap refreshes the account. The expired row differs in keeping hasSubscription true,
             // and that one input sends the user to the store instead.
             in.canConnect = false;
             in.hasSubscription = false;
             in.subscriptionActive = false;
         },
         {L::retry, false, T::refreshAccount}},
        {"active plan on another profile",
         [](auto& in) { in.canConnect = false; },
         {L::retry, false, T::refreshAccount}},
        {"expired plan",
         [](auto& in) {
             in.canConnect = false;
             in.subscriptionActive = false;
         },
         {L::accountAction, false, T::openStore}},
        {"groups without a current group",
         [](auto& in) {
             // canConnect is still true here; groups that exist without a current one are enough
             // to turn the offer into a retry.
             in.groupsEmpty = false;
             in.hasCurrentGroup = false;
         },
         {L::retry, false, T::refreshAccount}},
        {"no groups at all",
         [](auto& in) { in.groupsEmpty = true; },
         {L::connect, false, T::toggle}},
        {"core connecting after start-up",
         [](auto& in) { in.coreConnecting = true; },
         {L::connecting, true, T::none}},
        {"request under way",
         [](auto& in) {
             // started alone means running and offers to disconnect, as the next row shows. A
             // request still loading on top of it makes the control busy, with nothing to tap.
             in.started = true;
             in.actionLoading = true;
         },
         {L::connecting, true, T::none}},
        {"running", [](auto& in) { in.started = true; }, {L::disconnect, false, T::toggle}},
        {"running after the plan expired",
         [](auto& in) {
             // A running connection can be stopped whatever the account's state. The restoring
             // flag, which decides the first row, loses to started here, so the order of the rows
             // is not the order of the checks.
             in.started = true;
             in.canConnect = false;
             in.subscriptionActive = false;
             in.restoring = true;
         },
         {L::disconnect, false, T::toggle}},
    };
    for (const Case& c : cases) {
        // Fresh inputs for each row, so no change leaks into the next one.
        ConnectionControlInputs in = canConnect();
        c.set(in);
        EXPECT_EQ(decideConnectionControl(in), c.expected) << c.name;
    }
}

TEST(ConnectionControlTest, SyncLabelFallsBackToLoading) {
    const AppLocalizations l10n = english();
    // A default account state stands for a guest. With no sync step given, the step label has
    // nothing specific to say and falls back to the general loading text.
    const SimpleAccountPresentation guest(PlatformAccountState{}, false);
    EXPECT_EQ(connectionLabelText(ConnectionLabel::syncStep, std::nullopt, guest, l10n),
              l10n.loading());
    EXPECT_EQ(connectionLabelText(ConnectionLabel::signIn, std::nullopt, guest, l10n),
              QStringLiteral("Sign in to connect"));
    EXPECT_EQ(connectionLabelText(ConnectionLabel::connect, std::nullopt, guest, l10n),
              QStringLiteral("Connect now"));
}

// ---- page status ----

TEST(ConnectionPageStatusTest, CasesInOrder) {
    using M = PobbiMascotState;
    using E = PobbiMascotExpression;
    using T = ConnectionStatusText;
    // The four results are checked one by one, so a failure names both the row and the part of the
    // status that is off.
    struct Case {
        const char* name;
        std::function<void(ConnectionPageInputs&)> set;
        M mascot;
        E expression;
        T text;
        bool connected;
    };
    // Running takes both inputs: started with the core down is a failure, as a row below shows.
    // The lambda is declared before the table because rows capture it by reference or use it
    // directly as their setter.
    auto running = [](ConnectionPageInputs& in) {
        in.started = true;
        in.core = CoreStatus::connected;
    };
    const std::vector<Case> cases = {
        {"signed out",
         [](auto& in) {
             // An inactive account decides the text before the connection is looked at. The next
             // row has the core connected as well and still reports the account, with connected
             // false.
             in.active = false;
             in.status = SimpleAccountStatus::guest;
         },
         M::disconnected, E::guest, T::account, false},
        {"expired while running",
         [&](auto& in) {
             running(in);
             in.active = false;
             in.status = SimpleAccountStatus::expired;
         },
         M::disconnected, E::expired, T::account, false},
        {"idle paid", [](auto&) {}, M::disconnected, E::paid, T::disconnected, false},
        {"idle free", [](auto& in) { in.status = SimpleAccountStatus::free; }, M::disconnected,
         E::free, T::disconnected, false},
        {"busy wins over an error",
         [](auto& in) {
             // With both set, connecting wins, so an error left by an earlier attempt does not
             // show during a new one. The same error with an idle core gives the failed status in
             // the next row.
             in.core = CoreStatus::connecting;
             in.actionError = true;
         },
         M::connecting, E::connecting, T::connecting, false},
        {"action error", [](auto& in) { in.actionError = true; }, M::failed, E::failed, T::failed,
         false},
        {"started but the core is down", [](auto& in) { in.started = true; }, M::failed, E::failed,
         T::failed, false},
        {"suspended",
         [&](auto& in) {
             // The core is still connected, but while suspended the page shows the disconnected
             // mascot and a text of its own.
             running(in);
             in.suspended = true;
         },
         M::disconnected, E::disconnected, T::suspended, false},
        {"connected", running, M::connected, E::connected, T::connected, true},
        {"connected direct",
         [&](auto& in) {
             // Direct mode counts as connected and keeps the connected mascot; the text alone
             // tells it apart.
             running(in);
             in.mode = Mode::direct;
         },
         M::connected, E::connected, T::directRunning, true},
    };
    for (const Case& c : cases) {
        // A paid, active account with an idle core. The "idle paid" row leaves this untouched and
        // so states what the starting point itself gives.
        ConnectionPageInputs in;
        in.active = true;
        in.status = SimpleAccountStatus::paid;
        in.core = CoreStatus::disconnected;
        c.set(in);
        const ConnectionPageStatus s = connectionPageStatusOf(in);
        EXPECT_EQ(s.mascot, c.mascot) << c.name;
        EXPECT_EQ(s.expression, c.expression) << c.name;
        EXPECT_EQ(s.text, c.text) << c.name;
        EXPECT_EQ(s.connected, c.connected) << c.name;
    }
}

// ---- current line ----

TEST(CurrentLineTest, ShownNameAndWhetherTheDelayShows) {
    const AppLocalizations l10n = english();
    struct Case {
        const char* name;
        std::function<void(CurrentLineInputs&)> set;
        QString shown;
        bool delay;
    };
    // Two texts stand in for a line name: one for when there is no line to offer, the other for
    // when lines appear after connecting. Neither comes with a delay.
    const QString none = l10n.simpleNoAvailableLine();
    const QString later = l10n.simpleLinesAfterConnect();
    const std::vector<Case> cases = {
        {"no account line", [](auto& in) { in.accountLine = false; }, none, false},
        {"direct",
         [](auto& in) {
             // A line is selected, but direct mode names itself instead and hides that line's
             // delay.
             in.mode = Mode::direct;
             in.selected = "JP-1";
         },
         l10n.simpleDirect(), false},
        {"selected", [](auto& in) { in.selected = "JP-1"; }, "JP-1", true},
        {"stored choice before groups", [](auto& in) { in.storedChoice = "SG-2"; }, "SG-2", true},
        {"stored DIRECT", [](auto& in) { in.storedChoice = "DIRECT"; }, later, false},
        {"groups but no current group",
         [](auto& in) {
             // Once groups exist, a missing current group means no line, whatever choice is
             // stored.
             in.groupsEmpty = false;
             in.storedChoice = "DIRECT";
         },
         none, false},
        {"current group without a selection",
         [](auto& in) {
             // The stored SG-2 is shown while there are no groups yet, as in an earlier row. With
             // groups loaded and a current one present, a missing selection is not filled from it.
             in.groupsEmpty = false;
             in.hasCurrentGroup = true;
             in.storedChoice = "SG-2";
         },
         later, false},
    };
    for (const Case& c : cases) {
        CurrentLineInputs in;
        in.accountLine = true;
        c.set(in);
        const QString shown = currentLineName(in, l10n);
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(currentLineShowsDelay(in, shown), c.delay) << c.name;
    }
}

TEST(CurrentLineTest, StoredChoicePrefersTheCurrentGroup) {
    // Both a missing profile and one with an empty map give no choice, not an empty string.
    EXPECT_EQ(storedLineChoice(std::nullopt), std::nullopt);
    Profile p;
    EXPECT_EQ(storedLineChoice(p), std::nullopt);
    // While the profile names no current group, the choice of "Auto", the group set first, comes
    // out. Naming "Main" below switches the result to that group's JP-1.
    p.selectedMap.set("Auto", "US-1");
    p.selectedMap.set("Main", "JP-1");
    EXPECT_EQ(storedLineChoice(p), "US-1");
    p.currentGroupName = "Main";
    EXPECT_EQ(storedLineChoice(p), "JP-1");
}

TEST(CurrentLineTest, DelayText) {
    const AppLocalizations l10n = english();
    // A running test hides the 80 ms already known, so an old figure is not taken for the new
    // result.
    EXPECT_EQ(currentDelayText(DelayTestPhase::running, 80, l10n), QStringLiteral("…"));
    EXPECT_EQ(currentDelayText(std::nullopt, std::nullopt, l10n), QStringLiteral("—"));
    // Two values that are not times: -1 reads as a timeout and 0 as a failed test, while a missing
    // value above gives a dash.
    EXPECT_EQ(currentDelayText(std::nullopt, -1, l10n), l10n.timeout());
    EXPECT_EQ(currentDelayText(std::nullopt, 0, l10n), l10n.delayFailed());
    // The label and the space are joined here; the function itself returns the figure with its
    // unit, "123 ms".
    EXPECT_EQ(l10n.delay() + " " + currentDelayText(std::nullopt, 123, l10n),
              QStringLiteral("Delay 123 ms"));
}

// ---- speed and update cards ----

TEST(SpeedCardTest, ZerosUnlessConnected) {
    const Traffic total{2048, 4096};
    // Disconnected, the total is zeroed along with the speed, although one is passed in. Connected
    // without a sample yet, the speed is zero but the total is kept.
    EXPECT_EQ(speedFiguresOf(false, Traffic{10, 20}, total), SpeedFigures{});
    EXPECT_EQ(speedFiguresOf(true, std::nullopt, total), (SpeedFigures{Traffic{}, total}));
    EXPECT_EQ(speedFiguresOf(true, Traffic{10, 20}, total), (SpeedFigures{Traffic{10, 20}, total}));
}

TEST(UpdateStatusTest, VersionAndProgressLine) {
    // The part from the plus sign on is cut; a version without one passes unchanged.
    EXPECT_EQ(updateVersionText("v1.2.3+45"), QStringLiteral("v1.2.3"));
    EXPECT_EQ(updateVersionText("v1.2.3"), QStringLiteral("v1.2.3"));
    // A double, so that 12.5 * mb keeps its half: 13107200 bytes, shown as 12.5MB.
    const double mb = 1024 * 1024;
    EXPECT_EQ(updateProgressText("v1.2.3", {"v1.2.3", int64_t(12.5 * mb), int64_t(80 * mb)}),
              QStringLiteral("v1.2.3 · 12.5MB / 80MB"));
    // With a total of 0 the line leaves out the slash and the total. A whole number of megabytes
    // shows no decimals.
    EXPECT_EQ(updateProgressText("v1.2.3", {"v1.2.3", int64_t(3 * mb), 0}),
              QStringLiteral("v1.2.3 · 3MB"));
}

// ---- banners ----

TEST(BannerTurnTest, TurnsForwardThenJumpsBackAndSkipsWhenGated) {
    // The default gates let the carousel turn, so the loops below can shut one gate at a time and
    // know that it alone stops the turn.
    const BannerTickGates open;
    EXPECT_EQ(bannerTick(0, 3, open), (BannerStep{1, BannerMove::animate}));
    EXPECT_EQ(bannerTick(1, 3, open), (BannerStep{2, BannerMove::animate}));
    // After the last of three pages comes 0 again, by a jump and not a slide. With one banner the
    // next page would be the same one, so there is no move.
    EXPECT_EQ(bannerTick(2, 3, open), (BannerStep{0, BannerMove::jump}));
    EXPECT_EQ(bannerTick(0, 1, open), (BannerStep{0, BannerMove::none}));
    // Pointers to members let one loop try each gate on a fresh set. These three must be true for
    // a turn; the three in the next loop must be false. A shut gate keeps the page at 1.
    for (auto gate : {&BannerTickGates::attached, &BannerTickGates::windowVisible,
                      &BannerTickGates::tickersEnabled}) {
        BannerTickGates g;
        g.*gate = false;
        EXPECT_EQ(bannerTick(1, 3, g), (BannerStep{1, BannerMove::none}));
    }
    for (auto gate : {&BannerTickGates::opening, &BannerTickGates::animationsDisabled,
                      &BannerTickGates::focused}) {
        BannerTickGates g;
        g.*gate = true;
        EXPECT_EQ(bannerTick(1, 3, g), (BannerStep{1, BannerMove::none}));
    }
}

TEST(BannerTurnTest, KeyFollowsIdsAndOrder) {
    PlatformNotificationItem a, b;
    a.id = "a";
    b.id = "b";
    // The title is not part of the key. Ids in list order are, so swapping the two banners gives a
    // different key while a new text does not.
    a.title = "changed titles keep the key";
    EXPECT_EQ(bannerListKey({a, b}), QStringLiteral("a,b"));
    EXPECT_EQ(bannerListKey({b, a}), QStringLiteral("b,a"));
}

// ---- layout ----

class ConnectionLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ensureGuiApplication(); }
    engine::ViewTester t{{1000, 900}};

    // Places the layout at the origin with the given width, so the expected rectangles can be read
    // as plain sums. The stage has a minimum height of 222 and may grow; the top and bottom blocks
    // have fixed heights.
    void show(double width, double minHeight, bool horizontal, double topHeight) {
        auto box = [](double h, const char* key) {
            return make<engine::SizedBox>(std::nullopt, h, nullptr, engine::valueKey(key));
        };
        t.pumpView(make<engine::Directionality>(
            engine::TextDirection::ltr,
            make<engine::Align>(
                engine::Alignment::topLeft(),
                make<engine::SizedBox>(
                    width, std::nullopt,
                    make<ConnectionLayout>(
                        box(topHeight, "top"),
                        make<engine::ConstrainedBox>(
                            engine::BoxConstraints(0, engine::kInfinity, 222, engine::kInfinity),
                            nullptr, engine::valueKey("stage")),
                        box(300, "bottom"), minHeight, horizontal)))));
    }
    engine::Rect rect(const char* key) {
        return t.globalRect(t.find(t.findByKey(engine::valueKey(key))));
    }
};

TEST_F(ConnectionLayoutTest, StackedWithoutTopGap) {
    // With a top block of height 0 the stage starts at 0, with no gap above it, and the bottom
    // block follows at 222 + 14 = 236. A 100 high top block brings its own gap of 14, so the stage
    // moves to 114. The minimum height of 0 leaves the stage at its 222.
    show(500, 0, false, 0);
    EXPECT_EQ(rect("stage"), engine::Rect(0, 0, 500, 222));
    EXPECT_EQ(rect("bottom"), engine::Rect(0, 236, 500, 300));
    show(500, 0, false, 100);
    EXPECT_EQ(rect("stage").top(), 114);
    EXPECT_EQ(rect("bottom").top(), 114 + 222 + 14);
}

TEST_F(ConnectionLayoutTest, StackedStageFillsTheMinimumHeight) {
    show(500, 800, false, 100);
    // 800 − 300 − (100 + 14) − 14
    EXPECT_EQ(rect("stage").height(), 372);
    // 114 + 372 + 14 puts the bottom block at 500, and its 300 end exactly at the minimum height.
    EXPECT_EQ(rect("bottom").bottom(), 800);
}

TEST_F(ConnectionLayoutTest, SideBySideUnderTheTopBlock) {
    show(1000, 700, true, 100);
    // The 24 px gap comes off first, then the remaining 976 px are split 100 to 73: about 564.2
    // for the stage and 411.8 for the bottom block.
    const double a = 100 * (1000 - 24) / 173.0;
    EXPECT_EQ(rect("top"), engine::Rect(0, 0, 1000, 100));
    EXPECT_DOUBLE_EQ(rect("stage").width(), a);
    EXPECT_DOUBLE_EQ(rect("bottom").left(), a + 24);
    EXPECT_DOUBLE_EQ(rect("bottom").width(), 1000 - 24 - a);
    // The row (300 high) sits in the middle of the 576 below the top block and its gap.
    EXPECT_DOUBLE_EQ(rect("bottom").top(), 124 + (576 - 300) / 2.0);
    // The stage keeps its 222 and is centred against the 300 high block beside it: that block
    // starts at 124 + 138 = 262, the stage 39 lower at 301.
    EXPECT_DOUBLE_EQ(rect("stage").top(), rect("bottom").top() + (300 - 222) / 2.0);
}

}  // namespace
}  // namespace velquin
