// QR sign-in between two clients of the operator double in its own process: a computer shows
// its code on the login page, a phone signed in as the demo account scans the code's text and
// approves it, choosing the devices to sign out when the account is full.

#include <gtest/gtest.h>

#include "app/common/platform_account_api.h"
#include "app/providers/platform.h"
#include "app/ui/qr_code.h"
#include "app/views/platform_auth.h"
#include "app/views/platform_login.h"
#include "app/views/platform_qr_confirm.h"
#include "app/views/simple/screens.h"
#include "app/views/tests/peer_world.h"
#include "orlith_ui/buttons.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;

class QrPeersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The phone's camera reads the text of the code on the computer's screen.
        ScreenLinks links = appScreenLinks();
        links.signIn.scan =
            [this](engine::BuildContext&) -> base::Task<std::optional<PlatformQrPayload>> {
            auto found = desk.findByType<QrCodeView>();
            if (found.size() != 1)
                co_return std::nullopt;
            co_return PlatformQrPayload::tryParse(
                static_cast<const QrCodeView&>(found.front()->view()).text.toStdString());
        };
        phoneClient->links = std::make_shared<const ScreenLinks>(std::move(links));
    }
    void TearDown() override {
        w.drop(*phoneClient, phone);
        w.drop(*deskClient, desk);
    }

    // The computer's login page on its QR tab.
    void showCode() {
        w.show(*deskClient, desk, {700, 1400});
        signedIn = ensurePlatformLogin(*deskClient->context, *deskClient->ref);
        desk.pumpAndSettle();
        tap(desk, "login-tab-qr");
        w.settle(desk, 200ms);
        ASSERT_NE(key(desk, "qr-code"), nullptr);
    }
    // The phone, signed in as the demo account, scans it.
    void scan() {
        w.signInDemo(*phoneClient);
        w.show(*phoneClient, phone, {700, 1400});
        scanning = openPlatformScanLogin(*phoneClient->context, *phoneClient->ref);
        phone.pumpAndSettle();
        w.settle(phone, 200ms);
        ASSERT_NE(key(phone, "confirm-approve"), nullptr);
    }
    // The computer's poll sees the approval and signs in; the phone's sees the grant used.
    void bothFollow() {
        for (int i = 0; i < 6 && !signedIn.done(); ++i)
            w.settle(desk, 1s);
        desk.pumpAndSettle();
        w.settle(phone, 2500ms);
    }

    static engine::Element* key(engine::ViewTester& t, const std::string& k) {
        return t.find(t.findByKey(engine::valueKey(QString::fromStdString(k))));
    }
    void tap(engine::ViewTester& t, const std::string& k) {
        engine::Element* e = key(t, k);
        ASSERT_NE(e, nullptr) << k;
        t.tap(e);
        w.settle(t, 100ms);
    }
    bool approvable() {
        engine::Element* e = key(phone, "confirm-approve");
        return e && static_cast<const orlith::FilledButton&>(e->view()).options.onTap != nullptr;
    }
    static bool shows(engine::ViewTester& t, const char* text) {
        return !t.findByText(QString::fromUtf8(text)).empty();
    }
    // The devices the double lists for the phone's session.
    std::vector<int64_t> devicesOnTheDouble() {
        auto summary = w.loop.run(PlatformAccountApi(phoneClient->service->api())
                                      .devices(*phoneClient->account().token()));
        std::vector<int64_t> ids;
        for (const auto& d : summary.devices)
            ids.push_back(d.id);
        return ids;
    }

    testing::PeerWorld w;
    std::unique_ptr<testing::PeerClient> deskClient = w.client();
    std::unique_ptr<testing::PeerClient> phoneClient = w.client();
    engine::ViewTester desk{{700, 1400}};
    engine::ViewTester phone{{700, 1400}};
    base::Task<bool> signedIn;
    base::Task<void> scanning;
};

TEST_F(QrPeersTest, ApprovingWithOneDeviceSignedOutSignsTheComputerIn) {
    showCode();
    scan();
    // Two installations: the phone's id is its own, the computer is not on the account.
    EXPECT_NE(deskClient->container->read(platformInstallationProvider).requireValue().id,
              phoneClient->container->read(platformInstallationProvider).requireValue().id);
    EXPECT_TRUE(shows(phone, "Every slot is taken; choose the devices to sign out."));
    EXPECT_FALSE(approvable());

    tap(phone, "confirm-device-101");  // the iPhone
    ASSERT_TRUE(approvable());
    tap(phone, "confirm-approve");
    bothFollow();
    ASSERT_TRUE(signedIn.done());
    EXPECT_TRUE(signedIn.result());
    EXPECT_TRUE(deskClient->account().token());
    EXPECT_TRUE(desk.findByType<PlatformLoginPage>().empty());
    EXPECT_TRUE(shows(phone, "The computer is signed in; this phone keeps working."));
    EXPECT_TRUE(phoneClient->account().token());
    // The plan's three slots: the phone, the computer and the one device left.
    const auto devices = devicesOnTheDouble();
    EXPECT_EQ(devices.size(), 3u);
    EXPECT_EQ(std::count(devices.begin(), devices.end(), 101), 0);
}

TEST_F(QrPeersTest, ChoosingThePhoneItselfNeedsTheConsentAndSignsThePhoneOut) {
    showCode();
    scan();
    const std::string self = "confirm-device-500";  // the double's first new device
    tap(phone, self);
    EXPECT_FALSE(approvable());
    tap(phone, "confirm-self-accept");
    ASSERT_TRUE(approvable());
    tap(phone, "confirm-approve");
    bothFollow();
    ASSERT_TRUE(signedIn.done());
    EXPECT_TRUE(signedIn.result());
    EXPECT_TRUE(shows(phone, "The computer is signed in; this phone has signed out."));
    // Signed out on the phone alone: the double already ended its session with the device.
    EXPECT_FALSE(phoneClient->account().token());
    EXPECT_EQ(w.received("POST /api/v1/user/devices/logout"), 0);
}

TEST_F(QrPeersTest, AQuotaChangeAtApprovalRefillsTheChoice) {
    ASSERT_EQ(
        w.control("/__control/sign-in", {{"email", "demo@velquin.test"}, {"device_limit", 4}}),
        200);
    showCode();
    scan();
    EXPECT_EQ(key(phone, "confirm-devices"), nullptr);  // a free slot: nothing to choose
    ASSERT_TRUE(approvable());
    // The plan shrinks while the page is open.
    ASSERT_EQ(
        w.control("/__control/sign-in", {{"email", "demo@velquin.test"}, {"device_limit", 3}}),
        200);
    tap(phone, "confirm-approve");
    EXPECT_NE(key(phone, "confirm-devices"), nullptr);
    EXPECT_TRUE(shows(phone, "Every slot is taken; choose the devices to sign out."));
    EXPECT_FALSE(approvable());
    tap(phone, "confirm-device-101");
    tap(phone, "confirm-approve");
    bothFollow();
    ASSERT_TRUE(signedIn.done());
    EXPECT_TRUE(signedIn.result());
    EXPECT_TRUE(shows(phone, "The computer is signed in; this phone keeps working."));
}

TEST_F(QrPeersTest, TheCountdownEndsUnderTheVeilAndATabSwitchWithdrawsTheGrant) {
    ASSERT_EQ(w.control("/__control/sign-in", {{"qr_lifetime", 3}}), 200);
    showCode();
    EXPECT_EQ(w.received("POST /api/v1/passport/app/qr/create"), 1);
    // The grant ends on the double's clock, so the page follows real time until it is over
    // and offers a new code (the offer may follow the veil by a poll on a busy machine).
    ASSERT_TRUE(w.pumpUntil(
        desk, [&] { return key(desk, "qr-veil") != nullptr && key(desk, "qr-refresh") != nullptr; },
        10s));
    EXPECT_EQ(key(desk, "qr-code"), nullptr);

    ASSERT_EQ(w.control("/__control/sign-in", {{"qr_lifetime", 300}}), 200);
    tap(desk, "qr-refresh");
    EXPECT_EQ(w.received("POST /api/v1/passport/app/qr/create"), 2);
    ASSERT_NE(key(desk, "qr-code"), nullptr);
    const auto first = PlatformQrPayload::tryParse(
        static_cast<const QrCodeView&>(desk.findByType<QrCodeView>().front()->view())
            .text.toStdString());
    ASSERT_TRUE(first);
    tap(desk, "login-tab-password");
    EXPECT_EQ(w.received("POST /api/v1/passport/app/qr/cancel"), 1);
    tap(desk, "login-tab-qr");
    EXPECT_EQ(w.received("POST /api/v1/passport/app/qr/create"), 3);
    // The withdrawn grant is over on the double too.
    EXPECT_EQ(
        w.loop.run(PlatformAccountApi(phoneClient->service->api()).qrScanStatus(*first)).state,
        "cancelled");
}

}  // namespace
}  // namespace velquin
