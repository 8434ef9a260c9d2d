// The velquin-dev notification commands against tools/fake-operator.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/testing/run_command.h"

namespace {

namespace fs = std::filesystem;

// Runs the command line tool as a process of its own and judges it by the text it prints. Where
// the tool or the fake operator is not built, the tests are skipped, not failed.
class NotificationCommand : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(tool_) || !fs::exists(fake_))
            GTEST_SKIP() << "velquin-dev or fake-operator is not built";
    }
    // Error output is folded into the text, so a failing command shows its reason in the test's
    // message.
    std::string dev(const std::string& args) { return base::runDev(args + " 2>&1").text; }
    const fs::path tool_ = base::devToolPath();
    const fs::path fake_ =
        fs::path(VELQUIN_BINARY_DIR) / "tools" / "fake-operator" / "fake-operator";
};

// Looks for the lines in no particular order. The added newline means a line must end where
// expected: "unread 5" does not match "unread 51". The full output is printed on a mismatch.
void expectLines(const std::string& out, const std::vector<std::string>& lines) {
    for (const auto& line : lines)
        EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n---\n" << out;
}

TEST_F(NotificationCommand, TheAccountsFeed) {
    const std::string out = dev("notifications");
    expectLines(out, {"item ticket-reply unread [ticket_reply, info] Support answered your ticket",
                      "  action client tickets", "banner plan-banner Upgrade to a year -> web plan",
                      "banner spring-banner Spring sale -> web promotion/spring-sale-2026",
                      "unread 5", "raised none"});
    // A banner-tagged item is no centre item.
    EXPECT_EQ(out.find("item spring-banner"), std::string::npos) << out;
}

TEST_F(NotificationCommand, AGuestWhileHiddenGetsASystemNotificationForTheNewItem) {
    // Being hidden is what raises a system notification; the visible run above ends with "raised
    // none". As a guest there is no ticket item.
    const std::string out = dev("notifications --guest --hidden");
    expectLines(out,
                {"item release-3-3 unread [announcement, info] Velquin VPN 3.3 is out: "
                 "Split tunnelling <per app> & faster start.",
                 "banner spring-banner Spring sale -> web promotion/spring-sale-2026", "unread 5",
                 "raised release-3-3: Velquin VPN 3.3 is out - Split tunnelling <per app> & "
                 "faster start."});
    EXPECT_EQ(out.find("ticket-reply"), std::string::npos) << out;
}

TEST_F(NotificationCommand, PopupsAndRoutes) {
    // A fresh account meets one pop-up, the welcome at launch; nothing more on connect or
    // sign-in.
    expectLines(dev("notifications popup connect"), {"no pop-up for connect"});
    expectLines(dev("notifications popup login"), {"no pop-up for login"});
    expectLines(dev("notifications popup launch --guest"),
                {"popup welcome (normal once_device on launch, priority 1): Welcome to Velquin "
                 "VPN"});
    // The query after the path does not keep the route from being known as a campaign.
    expectLines(dev("notify-route promotion/spring-sale-2026?nc_link=ab12"),
                {"client none", "website none", "campaign yes", "sign-in yes"});
    expectLines(dev("notify-route plan"), {"website plan", "campaign no", "sign-in no"});
    // A page of the client needs no website sign-in answer, so a dash stands in its place.
    expectLines(dev("notify-route connection"), {"client connection", "sign-in -"});
    // Routes are matched by case: "plan" is a website page, "Plan" is nothing.
    expectLines(dev("notify-route Plan"), {"client none", "website none", "campaign no"});
}

}  // namespace
