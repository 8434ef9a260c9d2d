// The devices page over the account tests' service double, answering like the operator's demo
// account after the replacement sign-in: two slots, both taken by the office PC and this
// computer; removals confirmed in the real message dialog.

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/common/shell/root_navigator.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/platform_devices.h"
#include "app/providers/tests/account_fixture.h"
#include "app/views/platform_devices.h"
#include "app/views/simple/screens.h"
#include "engine/navigation/navigator.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/linear_progress.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/theme.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using namespace std::chrono_literals;

constexpr const char* kDemo = "demo@velquin.test";

// A device's name is its model, or the localized type when the model is empty, so the mobile
// device with no model reads "Phone". The second line joins type, OS version and app version with
// " · ", puts "v" before the app version and leaves out empty parts, which is why the desktop
// device shows only "Computer".
TEST(PlatformDevicePieces, NamesLinesAndQuota) {
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
    PlatformDevice phone;
    phone.type = "mobile";
    phone.osVersion = "iOS 18";
    phone.appVersion = "2.1.0";
    EXPECT_EQ(platformDeviceName(phone, l10n), QStringLiteral("Phone"));
    EXPECT_EQ(platformDeviceOsLine(phone, l10n), QStringLiteral("Phone · iOS 18 · v2.1.0"));
    PlatformDevice pc;
    pc.type = "desktop";
    pc.model = "Office PC";
    EXPECT_EQ(platformDeviceName(pc, l10n), QStringLiteral("Office PC"));
    EXPECT_EQ(platformDeviceOsLine(pc, l10n), QStringLiteral("Computer"));

    // One quota and what the page must make of it: the value text and the filled share of the bar.
    // An empty share means there is no share to draw.
    struct Case {
        std::optional<PlatformDeviceSummary> summary;
        const char* value;
        std::optional<double> share;
    };
    auto summary = [](int64_t used, int64_t limit, bool unlimited = false) {
        PlatformDeviceSummary s;
        s.used = used;
        s.limit = limit;
        s.unlimited = unlimited;
        return std::optional<PlatformDeviceSummary>(s);
    };
    // With 2 of 5 the share is 2 / 5 = 0.4. With 3 of 2 it would be 1.5 and is capped at 1.0,
    // while the text keeps the true figures. A limit of 0 gives no share, and neither does an
    // unlimited plan.
    const Case cases[] = {
        {std::nullopt, "—", std::nullopt},      {summary(2, 5), "2 / 5", 0.4},
        {summary(3, 2), "3 / 2", 1.0},  // over the limit: a full bar
        {summary(1, 0), "1 / 0", std::nullopt}, {summary(4, 0, true), "Unlimited", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(platformDeviceQuotaValue(c.summary, l10n), QString::fromUtf8(c.value));
        // Exact comparison of doubles works here: 2.0 / 5.0 rounds to the same double as the
        // literal 0.4.
        EXPECT_EQ(platformDeviceQuotaShare(c.summary), c.share);
    }
    // An unlimited plan's line counts the devices in use.
    EXPECT_EQ(platformDeviceQuotaFigure(summary(4, 0, true), l10n), QStringLiteral("4"));
    EXPECT_EQ(platformDeviceQuotaFigure(summary(2, 5), l10n), QStringLiteral("2 / 5"));

    // The label follows its number as each catalogue writes it: a counter word binds to it.
    const std::pair<const char*, const char*> separators[] = {
        {"en", " "}, {"ru", " "}, {"fr", " "}, {"es", " "}, {"ja", ""}, {"zh_CN", ""}, {"ko", ""}};
    for (const auto& [locale, separator] : separators) {
        SCOPED_TRACE(locale);
        const QString label =
            AppLocalizations::load(*getLocaleForString(QString::fromLatin1(locale)))
                .platformDeviceQuotaLabel();
        // The separator is worked out from the label's text alone, so changing a translation can
        // change the result for its locale.
        EXPECT_EQ(numberLabelSeparator(label), QString::fromLatin1(separator));
    }
}

// One row of the list the double keeps. Tests fill it by position, so the order of the fields
// matters.
struct FakeDevice {
    int64_t id;
    std::string type, platform, model, os;
    bool current;
};

// The double's routes read the fixture's members at each request, so a test steers the next answer
// by changing `devices`, `failLoads` or a delay between two steps. Answers come after virtual
// milliseconds: the loop has to be advanced, by settle() or by hand, before the page can see them.
class DevicesPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ensureGuiApplication();
        w.routes["GET user/devices"] = [this](const net::HttpRequest&,
                                              const base::Json&) -> testing::Answer {
            if (failLoads)
                return {500, {{"code", "SERVER"}, {"message", "Service unavailable"}}};
            base::Json list = base::Json::array();
            for (const FakeDevice& d : devices)
                list.push_back({{"id", d.id},
                                {"type", d.type},
                                {"platform", d.platform},
                                {"model", d.model},
                                {"os_version", d.os},
                                {"is_current", d.current},
                                {"status", d.current ? "online" : "offline"}});
            // The limit stays at 2 while `used` follows the list, so removing one of the two
            // default devices turns "2 / 2" into "1 / 2" on the next load.
            return {
                200,
                {{"data", {{"limit", 2}, {"used", int64_t(devices.size())}, {"devices", list}}}},
                loadDelayMs};
        };
        w.routes["POST user/devices/revoke"] = [this](const net::HttpRequest&,
                                                      const base::Json& body) -> testing::Answer {
            // A body without an id counts as id 0, which none of the listed devices has, so it
            // ends in the 404 below.
            const int64_t id = body.value("device_id", int64_t(0));
            // The device leaves the list as the request is handled, before the delay in the answer
            // has passed. A load made in between would already miss it.
            const auto gone =
                std::erase_if(devices, [&](const FakeDevice& d) { return d.id == id; });
            if (gone == 0)
                return {404, {{"code", "DEVICE_NOT_FOUND"}, {"message", "No such device"}}};
            return {200, {{"data", true}}, revokeDelayMs};
        };
        // Signing in comes after the routes are set, so a load that it sets off finds them in
        // place.
        w.run(w.account().login(kDemo, "p"));
        w.loop.runUntilIdle();
    }
    void TearDown() override {
        // The page is swapped for an empty box while the container and the loop it uses are still
        // alive.
        t.pumpView(make<engine::SizedBox>(1.0, 1.0));
        t.pumpAndSettle();
    }

    // Mounts the page at the given width, already signed in. Pass `settled` as false when an
    // answer is kept back on purpose and a spinner or skeleton should still be on screen.
    void show(double width = 1280, bool settled = true) {
        const engine::Size size(width, 880);
        t.setSize(size);
        orlith::OrlithApp::Options o;
        o.theme = orlith::ThemeData::create();
        o.navigatorKey = rootNavigatorKey();
        o.locale = QStringLiteral("en");
        o.localizationsDelegates = appLocalizationsDelegates();
        o.supportedLocales = Application::supportedLocales();
        // The scope gets the same size as the tester, so both agree on the width under test.
        o.builder = [size](engine::BuildContext&, engine::ViewPtr navigator) -> engine::ViewPtr {
            return make<orlith::ViewScope>(size, false, engine::Size(0, 0), std::move(navigator));
        };
        o.home = make<PlatformDevicesPage>();
        // The links are copied here: a test that replaces one has to do it before calling show().
        t.pumpView(make<reactive::ProviderScope>(
            *w.container,
            make<ScreenLinksScope>(
                std::make_shared<const ScreenLinks>(links),
                make<AppLocalizationsScope>(l10n, make<orlith::OrlithApp>(std::move(o))))));
        if (!settled) {
            // Spinners never settle: a few frames only.
            for (int i = 0; i < 6; ++i) {
                w.loop.runUntilIdle();
                t.pump(100ms);
            }
            return;
        }
        settle();
    }
    // Moves the loop by 4 x 200 = 800 virtual ms, enough for a removal and the reload after it at
    // the default 100 ms each, but not for a 3000 ms answer. Each round draws a frame so that
    // views can react and send their next request.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            w.loop.advance(base::Millis{200});
            w.loop.runUntilIdle();
            t.pump(100ms);
        }
        t.pumpAndSettle();
    }
    bool shows(const QString& text) { return !t.findByText(text).empty(); }
    // The quota line: its figure, then the label after it.
    QString quota(const char* figure) const {
        // The plain space is right for the English label these tests use; other languages may take
        // none.
        return QString::fromUtf8(figure) + QStringLiteral(" ") + l10n.platformDeviceQuotaLabel();
    }
    engine::Element* byKey(const QString& key) {
        return t.find(t.findByKey(engine::valueKey(key)));
    }
    void tap(engine::Element* e) {
        // A failed assertion here leaves only this helper; the test itself goes on with its next
        // line.
        ASSERT_NE(e, nullptr);
        t.tap(e);
        settle();
    }
    // The dialog's buttons come after the page's in the tree.
    void answer(const QString& button) { tap(t.findByText(button).back()); }
    size_t loads() { return w.bodiesOf("GET user/devices").size(); }

    // Declared before the tester, so it is destroyed after it.
    testing::AccountWorld w;
    engine::ViewTester t{{1280, 880}};
    ScreenLinks links = appScreenLinks();
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
    std::vector<FakeDevice> devices = {
        {102, "desktop", "windows", "Office PC", "Windows 11", false},
        {103, "desktop", "windows", "Test PC", "Windows 11", true},
    };
    bool failLoads = false;
    int loadDelayMs = 100;
    int revokeDelayMs = 100;
};

// A list that takes a minute to come.
class DevicesLoadingTest : public DevicesPageTest {
protected:
    // Set in the constructor because that runs before SetUp(), so even a load started by signing
    // in is held back. The frames of an unsettled show() cover far less than this minute.
    DevicesLoadingTest() { loadDelayMs = 60'000; }
};

TEST_F(DevicesLoadingTest, TheSkeletonDrawsItsBarsInTheRaisedColourOfItsBlocks) {
    show(1280, false);
    engine::Element* skeleton = byKey(QStringLiteral("device-skeleton"));
    ASSERT_NE(skeleton, nullptr);
    const engine::Rect r = t.globalRect(skeleton);
    const QImage frame = t.render();
    // The first row: a 31 x 40 block 16 in, then 13 on the first bar (12 high, centred with
    // the second beside the block).
    const QRgb block = frame.pixel(int(r.left()) + 16 + 15, int(r.top()) + 16 + 20);
    // The bar starts at 16 + 31 + 13 = 60 from the left; 20 further in and 25 down lands inside
    // it.
    const QRgb bar = frame.pixel(int(r.left()) + 16 + 31 + 13 + 20, int(r.top()) + 16 + 9);
    // Only 8 in from the edge, within the 16 of padding, so this is the card's own colour.
    const QRgb card = frame.pixel(int(r.left()) + 8, int(r.top()) + 16 + 20);
    // Checked first because the next comparison would also hold if neither block nor bar had been
    // drawn.
    EXPECT_NE(block, card);
    EXPECT_EQ(bar, block) << QColor::fromRgba(bar).name().toStdString() << " "
                          << QColor::fromRgba(block).name().toStdString();
}

TEST_F(DevicesPageTest, RemovesTheOtherDeviceOnlyAfterConfirmingAndReloads) {
    show();
    EXPECT_TRUE(byKey("devices-wide"));
    EXPECT_TRUE(shows(quota("2 / 2")));
    ASSERT_TRUE(byKey("device-quota-bar"));
    EXPECT_EQ(static_cast<const orlith::LinearProgressIndicator&>(byKey("device-quota-bar")->view())
                  .value,
              1.0);
    EXPECT_TRUE(shows(QStringLiteral("Office PC")));
    EXPECT_TRUE(shows(l10n.platformDeviceCurrent()));
    EXPECT_FALSE(byKey("device-remove-103"));  // the current device

    tap(byKey("device-remove-102"));
    EXPECT_TRUE(shows(l10n.platformDeviceRemoveTitle()));
    answer(l10n.cancel());
    EXPECT_TRUE(w.bodiesOf("POST user/devices/revoke").empty());

    // Counted just before the removal, so the later check proves a load that came after it.
    const size_t before = loads();
    tap(byKey("device-remove-102"));
    answer(l10n.platformDeviceRemove());
    // Must stop the test on failure, since the next line indexes the first body.
    ASSERT_EQ(w.bodiesOf("POST user/devices/revoke").size(), 1u);
    EXPECT_EQ(w.bodiesOf("POST user/devices/revoke")[0].value("device_id", int64_t(0)), 102);
    EXPECT_TRUE(shows(QStringLiteral("Office PC was removed and its slot was released.")));
    EXPECT_GT(loads(), before);
    EXPECT_TRUE(shows(quota("1 / 2")));
    EXPECT_FALSE(byKey("device-102"));
    EXPECT_TRUE(shows(l10n.platformDeviceOnlyCurrent()));
}

TEST_F(DevicesPageTest, ADeviceAlreadyGoneSaysSoAndWhileRemovingEveryButtonWaits) {
    // The empty model makes the final message name this device by its type, "Phone".
    devices.push_back({104, "mobile", "ios", "", "iOS 18", false});
    show();
    // Removed elsewhere after the page loaded.
    std::erase_if(devices, [](const FakeDevice& d) { return d.id == 102; });
    tap(byKey("device-remove-102"));
    answer(l10n.platformDeviceRemove());
    EXPECT_TRUE(shows(l10n.platformDeviceGone()));

    // A removal under way: its row spins, the other buttons take no taps.
    revokeDelayMs = 3000;
    // This only opens the dialog; the slow request starts with the confirming tap below.
    tap(byKey("device-remove-104"));
    // Frames only: settling would wait out the spinner, and the answer with it.
    t.tap(t.findByText(l10n.platformDeviceRemove()).back());
    for (int i = 0; i < 6; ++i) {
        t.pump(100ms);
        w.loop.runUntilIdle();
    }
    // Proves the request is still under way, without which the button check would say nothing
    // about waiting.
    ASSERT_TRUE(w.container->read(platformDevicesProvider).revokingId);
    const auto* spinning =
        dynamic_cast<const orlith::TextButton*>(&byKey("device-remove-104")->view());
    ASSERT_TRUE(spinning);
    EXPECT_FALSE(spinning->options.onTap);
    // Passes the whole delay at once; settle() then leaves time for the reload and its frames.
    w.loop.advance(base::Millis{3000});
    settle();
    EXPECT_TRUE(shows(QStringLiteral("Phone was removed and its slot was released.")));
    EXPECT_FALSE(shows(l10n.platformDeviceGone()));  // replaced by the newer result
}

TEST_F(DevicesPageTest, FailedLoadsShowTheRawErrorFirstAndKeepTheLastListLater) {
    // Set before the first show(), so the page has no earlier list to fall back on and shows the
    // server's own message.
    failLoads = true;
    show(700);
    EXPECT_FALSE(byKey("devices-wide"));
    EXPECT_TRUE(shows(quota("—")));
    EXPECT_FALSE(byKey("device-quota-bar"));
    EXPECT_TRUE(shows(QStringLiteral("Service unavailable")));
    ASSERT_TRUE(byKey("device-retry"));

    failLoads = false;
    tap(byKey("device-retry"));
    EXPECT_TRUE(shows(quota("2 / 2")));
    EXPECT_FALSE(byKey("device-error"));

    failLoads = true;
    // The refresh fails with a list already loaded, so the page keeps rows and quota and adds a
    // localized notice instead of the server's message.
    w.run(w.container->notifier(platformDevicesProvider).refresh());
    settle();
    EXPECT_TRUE(shows(l10n.platformDeviceRefreshFailed()));
    EXPECT_TRUE(shows(QStringLiteral("Office PC")));
    EXPECT_TRUE(shows(quota("2 / 2")));
}

TEST_F(DevicesPageTest, FollowsSignOutAndSignInAndIsSideBySideFrom760) {
    show(760);
    EXPECT_TRUE(byKey("devices-wide"));
    w.run(w.account().logout());
    settle();
    EXPECT_TRUE(shows(l10n.platformDevicesLoginRequired()));
    EXPECT_FALSE(shows(QStringLiteral("Office PC")));
    w.run(w.account().login(kDemo, "p"));
    settle();
    EXPECT_FALSE(shows(l10n.platformDevicesLoginRequired()));
    EXPECT_TRUE(shows(QStringLiteral("Office PC")));

    // One pixel under the limit checked above: 760 is wide, 759 is not.
    show(759);
    EXPECT_FALSE(byKey("devices-wide"));
}

// A long list builds only the rows near the screen, in both layouts, and the last row is
// reached by scrolling.
TEST_F(DevicesPageTest, ALongListBuildsOnlyTheRowsOnScreen) {
    devices.clear();
    // Ids run from 200 to 299. The first is the current device, so the first row with a remove
    // button is 201.
    for (int64_t i = 0; i < 100; ++i)
        devices.push_back(
            {200 + i, "mobile", "ios", "Phone " + std::to_string(i), "iOS 18", i == 0});
    for (const double width : {1280.0, 700.0}) {
        SCOPED_TRACE(width);
        // The second pass also needs the list back at its top: the first ends at the bottom, yet
        // device-200 must be built again.
        show(width);
        EXPECT_TRUE(byKey("device-200"));
        EXPECT_TRUE(byKey("device-remove-201"));
        EXPECT_FALSE(shows(l10n.platformDeviceOfflineNote()));
        EXPECT_FALSE(byKey("device-299"));
        const QString osLine = l10n.platformDeviceTypeMobile() + QStringLiteral(" · iOS 18");
        // Counts built rows by their OS line. The bounds are loose on purpose: well under the 100
        // devices, without fixing a row height.
        EXPECT_GT(t.findByText(osLine).size(), 3u);
        EXPECT_LT(t.findByText(osLine).size(), 30u);
        // The offline note follows the last row, so its appearance marks the end. The cap of 80
        // steps of 400, 32,000 in all, makes a list that never gets there fail instead of looping
        // forever.
        for (int i = 0; i < 80 && !shows(l10n.platformDeviceOfflineNote()); ++i) {
            t.scroll({width / 2, 500}, {0, 400});
            t.pump(16ms);
        }
        t.pumpAndSettle();
        EXPECT_TRUE(byKey("device-299"));
        EXPECT_FALSE(byKey("device-200"));
    }
}

TEST_F(DevicesPageTest, TheScanRowOpensTheInstalledScanner) {
    int opened = 0;
    // Replaced before show(), which copies the links into the tree.
    links.signIn.openScanLogin = [&](engine::BuildContext&) { ++opened; };
    show();
    tap(byKey("device-scan-login"));
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace velquin
