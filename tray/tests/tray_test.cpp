// The tray channel's codec, queue and incoming calls, on the virtual loop with the scripted
// native half.
#include <gtest/gtest.h>

#include "base/virtual_loop.h"
#include "engine/services/fake_native_channel.h"
#include "tray/tray.h"

namespace velquin {
namespace {

using base::Json;

// Holds one entry of each kind, which the codec numbers 1024, 1025 and 1026 in menu order. The
// callbacks are parameters so that tests can build specs that look the same but act differently.
TraySpec sampleSpec(std::function<void()> onShow = {}, std::function<void()> onRule = {}) {
    TraySpec spec;
    spec.icon = {"assets/images/tray/windows/status_1.ico", false, 16, TrayIconPosition::leading};
    spec.toolTip = "Velquin VPN";
    spec.menu = {TrayMenuAction{"Show", QString("Ctrl+Alt+S"), true, std::move(onShow)},
                 TrayMenuSeparator{},
                 TrayMenuCheckbox{"Rule", true, QString(), true, std::move(onRule)}};
    return spec;
}

TEST(TrayCodecTest, IdsItemMapsAndSignature) {
    EncodedTray e = TrayCodec::encode(sampleSpec());
    // The shortcut travels as "detail"; the checkbox has a null one, and its entry leaves the key
    // out.
    EXPECT_EQ(e.menu.dump(),
              R"([{"id":1024,"type":"action","label":"Show","detail":"Ctrl+Alt+S","enabled":true},)"
              R"({"id":1025,"type":"separator"},)"
              R"({"id":1026,"type":"checkbox","label":"Rule","enabled":true,"checked":true}])");
    // Separators take an id and a place in the item map too.
    ASSERT_EQ(e.items.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<TrayMenuSeparator>(e.items.at(1025)));
    EXPECT_EQ(e.signature,
              R"({"icon":{"asset":"assets/images/tray/windows/status_1.ico","isTemplate":false,)"
              R"("size":16,"position":"leading"},"toolTip":"Velquin VPN","menu":)" +
                  e.menu.dump() + "}");
    // Actions are not part of the look.
    EXPECT_EQ(TrayCodec::encode(sampleSpec([] {}, [] {})).signature, e.signature);
    TraySpec other = sampleSpec();
    // A flipped check mark alone must change the signature, or the new state would count as
    // unchanged and not be sent.
    std::get<TrayMenuCheckbox>(other.menu[2]).checked = false;
    EXPECT_NE(TrayCodec::encode(other).signature, e.signature);
    // Non-ASCII labels travel as UTF-8.
    other.toolTip = QString::fromUtf8("Velquin VPN（安全模式）");
    EXPECT_NE(TrayCodec::encode(other).signature.find("安全模式"), std::string::npos);
}

// Member order matters: the messenger precedes the channel and tray built on it, and events
// precedes the subscription whose listener appends to it. Destruction runs in reverse, so the
// subscription goes first.
struct TrayFixture : ::testing::Test {
    base::VirtualLoop loop;
    engine::ChannelMessenger messenger;
    engine::FakeNativeChannel native{messenger, "tray"};
    Tray tray{messenger, {"Velquin", "/opt/velquin/data/app_assets"}};
    std::vector<std::string> events;
    base::Subscription sub = tray.events().listen([this](const TrayEvent& e) {
        events.push_back(std::holds_alternative<TrayIconActivated>(e)   ? "activated"
                         : std::holds_alternative<TrayMenuRequested>(e) ? "requested"
                                                                        : "selected");
    });

    // A show counts as successful only when answered with true, so that is the default answer
    // here.
    TrayFixture() { native.answer("show", true); }
    // Draining the loop lets the selection's effects be checked as soon as this returns.
    void select(Json args) {
        native.send("onMenuItemSelected", std::move(args));
        loop.runUntilIdle();
    }
};

TEST_F(TrayFixture, ShowSendsTheWholeTrayOnceAndLaterOnlySwapsTheActions) {
    int oldShows = 0, newShows = 0;
    loop.run(tray.show(sampleSpec([&] { ++oldShows; })));
    ASSERT_EQ(native.methods(), std::vector<std::string>{"show"});
    const Json& sent = native.calls()[0].arguments;
    // Unlike the signature, the message carries the tray's id, a title and the icon's full path,
    // made by joining the assets folder and the asset name.
    EXPECT_EQ(sent.dump(),
              R"({"id":"Velquin","icon":{"isTemplate":false,"size":16,"position":"leading",)"
              R"("path":"/opt/velquin/data/app_assets/assets/images/tray/windows/status_1.ico"},)"
              R"("toolTip":"Velquin VPN","title":"","menu":)" +
                  TrayCodec::encode(sampleSpec()).menu.dump() + "}");
    EXPECT_TRUE(tray.visible());

    // Equal look, new actions: nothing is sent, and a selection runs the new action.
    loop.run(tray.show(sampleSpec([&] { ++newShows; })));
    EXPECT_EQ(native.calls().size(), 1u);
    select({{"id", 1024}});
    EXPECT_EQ(oldShows, 0);
    EXPECT_EQ(newShows, 1);
    EXPECT_EQ(events, std::vector<std::string>{"selected"});
}

// The string "1026", the float 1026.0 and the array all carry the checkbox's number in a wrong
// form. The integer 1026 sent afterwards does run the action, which shows that the form was what
// got them refused.
TEST_F(TrayFixture, SelectionsOfSeparatorsUnknownIdsAndMalformedArgumentsDoNothing) {
    int rule = 0;
    loop.run(tray.show(sampleSpec({}, [&] { ++rule; })));
    select({{"id", 1025}});
    select({{"id", "1026"}});
    select({{"id", 1026.0}});
    select({{"id", 9999}});
    select(Json::array({1026}));
    EXPECT_EQ(rule, 0);
    EXPECT_TRUE(events.empty());
    select({{"id", 1026}});
    EXPECT_EQ(rule, 1);
    EXPECT_EQ(events, std::vector<std::string>{"selected"});

    // A failing action fails the message: no event.
    loop.run(tray.show(sampleSpec([] { throw std::runtime_error("broken action"); })));
    // Drops the "selected" left by the checkbox, so that the empty list below speaks for the
    // failing action alone.
    events.clear();
    select({{"id", 1024}});
    EXPECT_TRUE(events.empty());

    native.send("onIconActivated");
    native.send("onMenuRequested");
    // An unknown method adds no event and does not disturb the two before it.
    native.send("somethingElse");
    loop.runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"activated", "requested"}));
}

TEST_F(TrayFixture, HideForgetsTheShownTrayAndOpenMenuNeedsAVisibleIcon) {
    // With nothing shown yet, neither openMenu nor hide has anything to send.
    loop.run(tray.openMenu());
    loop.run(tray.hide());
    EXPECT_TRUE(native.calls().empty());

    loop.run(tray.show(sampleSpec()));
    loop.run(tray.openMenu());
    loop.run(tray.hide());
    EXPECT_FALSE(tray.visible());
    int count = 0;
    select({{"id", 1024}});  // the table is empty after hide
    loop.run(tray.openMenu());
    // The look equals the one shown before hide, yet it is sent again, because hide also drops the
    // remembered signature. The openMenu just before it leaves no call.
    loop.run(tray.show(sampleSpec([&] { ++count; })));
    EXPECT_EQ(native.methods(), (std::vector<std::string>{"show", "openMenu", "hide", "show"}));
    EXPECT_TRUE(events.empty());
}

TEST_F(TrayFixture, AShowNotAnsweredTrueIsSentAgainAndAnErrorChangesNothing) {
    native.answer("show", false);
    loop.run(tray.show(sampleSpec()));
    EXPECT_FALSE(tray.visible());
    // The same spec goes out a second time: a false answer must not leave it remembered as shown.
    // The openMenu that follows adds no third call.
    loop.run(tray.show(sampleSpec()));
    EXPECT_EQ(native.calls().size(), 2u);
    loop.run(tray.openMenu());
    EXPECT_EQ(native.calls().size(), 2u);

    native.answer("show", true);
    loop.run(tray.show(sampleSpec()));
    native.fail("show", "gone", "no tray");
    TraySpec other = sampleSpec();
    // The look has to differ, since an equal one would not be sent and the scripted error would
    // never come up.
    other.toolTip = "changed";
    EXPECT_THROW(loop.run(tray.show(other)), engine::PlatformException);
    EXPECT_TRUE(tray.visible());
    // The failed spec was not taken: the shown one still counts as unchanged.
    native.clearCalls();
    loop.run(tray.show(sampleSpec()));
    EXPECT_TRUE(native.calls().empty());
}

TEST_F(TrayFixture, JobsRunOneAfterAnotherAndAFailureDoesNotStopTheQueue) {
    // Holding the answer keeps the first job open while the other two queue behind it.
    native.hold("show");
    auto first = tray.show(sampleSpec());
    auto menu = tray.openMenu();
    auto gone = tray.hide();
    loop.runUntilIdle();
    EXPECT_EQ(native.methods(), std::vector<std::string>{"show"});
    native.release("show", engine::MethodResult::error("busy", "later"));
    loop.runUntilIdle();
    EXPECT_TRUE(first.done());
    // The error stays in the failed job's own task and is thrown when its result is read; the
    // later jobs still finish.
    EXPECT_THROW(first.result(), engine::PlatformException);
    EXPECT_TRUE(menu.done());
    EXPECT_TRUE(gone.done());
    // Not visible after the failure: neither openMenu nor hide had anything to send.
    EXPECT_EQ(native.methods(), std::vector<std::string>{"show"});

    native.unhold("show");
    loop.run(tray.show(sampleSpec()));
    native.hold("hide");
    auto hiding = tray.hide();
    // Queued while the tray is still shown with this same look. The comparison must happen when
    // the job runs, after hide has cleared the signature; made at the time of the call, it would
    // find nothing to send and the tray would stay hidden.
    auto showing = tray.show(sampleSpec());
    loop.runUntilIdle();
    EXPECT_EQ(native.methods().back(), "hide");
    native.release("hide");
    loop.run(showing);
    EXPECT_EQ(native.methods().back(), "show");
    EXPECT_TRUE(hiding.done());
}

}  // namespace
}  // namespace velquin
