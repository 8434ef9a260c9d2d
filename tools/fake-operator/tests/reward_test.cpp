// Invitations, the daily draw and the agent programme against the operator double over real
// HTTPS on loopback, as the demo account.

#include <gtest/gtest.h>

#include "app/common/net/http_client.h"
#include "app/common/platform_service.h"
#include "app/providers/app.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_agent.h"
#include "app/providers/platform_invite.h"
#include "app/providers/platform_lottery.h"
#include "app/providers/platform_memory_profiles.h"
#include "base/virtual_loop.h"
#include "tools/fake-operator/account_routes.h"
#include "tools/fake-operator/operator.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// Both parameters are taken by value, so they live in the coroutine frame. A reference could
// dangle once the caller's temporaries are gone and the task is still waiting for its answer.
base::Task<std::string> fetch(std::shared_ptr<net::HttpClient> http, std::string url) {
    net::HttpRequest r;
    r.url = url;
    const auto answer = co_await http->send(r);
    co_return answer.body;
}

class RewardsOverHttps : public ::testing::Test {
protected:
    RewardsOverHttps() {
        PlatformConfig config = PlatformConfig::decode(operator_.builtInConfig());
        // The discovery lists and keys are emptied before the config is moved into the service, so
        // it starts with no discovery source and works from the addresses built into the config.
        config.discoverySources.clear();
        config.discoveryKeys.clear();
        config.decryptionKeys.clear();
        net::CurlClientOptions o;
        // The double's host names resolve through its own entries and its CA joins the trusted
        // roots. Without both, the client could not reach those names or accept their
        // certificates.
        o.resolve = operator_.resolveEntries();
        o.extraRootsPem = operator_.caPem();
        http_ = net::makeCurlHttpClient(o);
        service_ = std::make_shared<PlatformService>(
            std::make_shared<PlatformConfig>(std::move(config)),
            fs::temp_directory_path() / "velquin-rewards-https", *storage_, http_, http_);
        // A local copy lets the lambda own the client through the shared pointer instead of
        // capturing this.
        auto http = http_;
        auto download = [http](std::string url) { return fetch(http, std::move(url)); };
        app_ = std::make_unique<reactive::Container>(std::vector<reactive::Override>{
            platformStorageProvider.overrideWithValue(storage_),
            platformApiProvider.overrideWithValue(service_),
            platformProfileActionsProvider.overrideWith(
                [download](reactive::Ref& ref) -> std::shared_ptr<PlatformProfileActions> {
                    return std::make_shared<MemoryProfileActions>(ref.container(), download);
                })});
        app_->notifier(appVisibleProvider).setState(true);
        // Read for its effect, with the result dropped, so that the profile actions are in place
        // before the login.
        app_->read(platformProfileActionsProvider);
        auto& account = app_->notifier(platformAccountProvider);
        loop_.run(account.login("demo@velquin.test", "demo-password"));
        // A login stopped by the device limit is finished by giving up the first listed device.
        // Each test can therefore start signed in, whatever devices the double's demo account
        // already has.
        if (const auto limit = app_->read(platformAccountProvider).loginLimit)
            loop_.run(account.replaceDevices({limit->devices.front().id}));
    }
    // The container goes first, because its providers hold the service. The service is closed
    // after that, while the loop and the double, as members, are still alive.
    ~RewardsOverHttps() override {
        app_.reset();
        service_->close();
    }
    // An ASSERT in a helper leaves the helper and not the test, so a refused switch is recorded as
    // a failure and the test body goes on.
    void control(const std::string& what, const base::Json& body) {
        net::HttpRequest r;
        r.method = "POST";
        r.url = operator_.origin("api-a") + "/__control/" + what;
        r.body = base::dumpCompact(body);
        ASSERT_EQ(loop_.run(http_->send(std::move(r))).statusCode, 200);
    }
    // Counted from the double's request log, so each retry of one draw adds one. A comparison
    // gives 0 or 1, which is added as a number.
    size_t draws() const {
        size_t n = 0;
        for (const auto& line : operator_.requests())
            n += line.find("POST /api/v1/user/lottery/draw") != std::string::npos;
        return n;
    }

    // Members are built in this order and destroyed in reverse. The loop comes first so that it
    // outlives what runs on it, and the accounts are built on the operator declared before them.
    base::VirtualLoop loop_;
    fake::FakeOperator operator_{fake::OperatorOptions{}};
    fake::FakeAccounts accounts_{operator_};
    std::shared_ptr<platform::InMemorySecureStorage> storage_ =
        std::make_shared<platform::InMemorySecureStorage>();
    std::shared_ptr<net::HttpClient> http_;
    std::shared_ptr<PlatformService> service_;
    std::unique_ptr<reactive::Container> app_;
};

TEST_F(RewardsOverHttps, InvitationOverviewAndThreePagesOfRecords) {
    // Checks the login made in the constructor. Without a token the later failures would say
    // little about invitations.
    ASSERT_TRUE(app_->notifier(platformAccountProvider).token());
    loop_.run(app_->notifier(platformInviteProvider).refresh());
    // Held by reference, so the checks after the second refresh see the new overview without
    // another read.
    const auto& invite = app_->read(platformInviteProvider);
    ASSERT_TRUE(invite.overview);
    EXPECT_EQ(invite.overview->code, "DEMO42");
    EXPECT_EQ(invite.overview->topRule(), (PlatformInviteRule{PlatformPlanPeriod::year, 45}));

    // The callback does nothing. What matters is the subscription, held in watching until the test
    // ends, so the list has a listener while its pages load.
    auto watching = app_->listen<PlatformInviteRecordsState>(platformInviteRecordsProvider,
                                                             [](const auto&, const auto&) {});
    auto& records = app_->notifier(platformInviteRecordsProvider);
    // Pages hold 20 records: indexes 0 to 19, then 20 to 39, then the last 5. That makes 45, and
    // hasMore turns false after the third load.
    loop_.run(records.refresh());
    loop_.run(records.loadMore());
    loop_.run(records.loadMore());
    const auto& state = app_->read(platformInviteRecordsProvider);
    EXPECT_EQ(state.records.size(), 45u);
    EXPECT_EQ(state.total, 45);
    EXPECT_FALSE(state.hasMore());
    EXPECT_FALSE(state.error);
    const auto rewarded = std::find_if(state.records.begin(), state.records.end(), [](auto& r) {
        return r.status == PlatformInviteRecordStatus::rewarded;
    });
    EXPECT_GE(rewarded - state.records.begin(), 20);  // the first on the second page

    // The switch replaces what it is given and keeps the rest.
    control("invite", {{"enabled", false}, {"invitee_bonus_days", 0}, {"records", 0}});
    loop_.run(app_->notifier(platformInviteProvider).refresh());
    ASSERT_TRUE(invite.overview);
    EXPECT_FALSE(invite.overview->enabled);
    EXPECT_EQ(invite.overview->inviteeBonusDays, 0);
    EXPECT_EQ(invite.overview->code, "DEMO42");
    // The list is refreshed separately from the overview. With the record count switched to 0, it
    // has to drop the 45 records it held.
    loop_.run(records.refresh());
    EXPECT_TRUE(app_->read(platformInviteRecordsProvider).records.empty());
}

TEST_F(RewardsOverHttps, LostDrawAnswersAreRetriedWithoutDrawingTwice) {
    auto& lottery = app_->notifier(platformLotteryProvider);
    loop_.run(lottery.refresh());
    ASSERT_TRUE(app_->read(platformLotteryProvider).hasChance());
    EXPECT_EQ(app_->read(platformLotteryProvider).data->chances, 3);

    control("lottery", {{"lose_answers", 2}});
    // Two answers are lost, so the third request is the first to bring one back. The double counts
    // 3 requests, yet the chances fall from 3 to 2, which shows that the retries were taken as one
    // draw.
    const PlatformLotteryDraw won = loop_.run(lottery.draw());
    EXPECT_EQ(won.kind, PlatformLotteryKind::traffic);
    EXPECT_EQ(draws(), 3u);
    EXPECT_EQ(app_->read(platformLotteryProvider).data->chances, 2);

    control("lottery", {{"chances", 0}});
    // With no chances left the draw ends in an exception instead of a result, and so does a draw
    // while the lottery is unavailable.
    EXPECT_THROW(loop_.run(lottery.draw()), PlatformApiException);
    control("lottery", {{"unavailable", true}});
    EXPECT_THROW(loop_.run(lottery.draw()), PlatformApiException);
    EXPECT_FALSE(app_->read(platformLotteryProvider).hasChance());
}

TEST_F(RewardsOverHttps, DrawScreenSwitchesShapeTheDayAndTheHistory) {
    // Set before the first refresh, so the first state read already carries the audience and the
    // sold-out cell. next_cell and next_kind fix the outcome of the coming draw, which is what
    // lets the test name it.
    control("lottery", {{"audience", "paid"},
                        {"sold_out", {6}},
                        {"next_cell", 3},
                        {"next_kind", "coupon"},
                        {"history_pages", 3}});
    auto& lottery = app_->notifier(platformLotteryProvider);
    loop_.run(lottery.refresh());
    // Points into the provider's state, which a draw updates, so it is used up to the draw and not
    // after it.
    const PlatformLotteryState& state = *app_->read(platformLotteryProvider).data;
    EXPECT_EQ(state.audience, PlatformLotteryAudience::paid);
    ASSERT_EQ(state.cells.size(), 8u);
    // Cells are numbered from 0, so the 6 in sold_out is index 6. Its neighbour is checked to show
    // that the switch hit one cell and not the whole board.
    EXPECT_FALSE(state.cells[6].available);
    EXPECT_TRUE(state.cells[5].available);
    const PlatformLotteryDraw won = loop_.run(lottery.draw());
    EXPECT_EQ(won.cell, 3);
    EXPECT_EQ(won.kind, PlatformLotteryKind::coupon);
    ASSERT_TRUE(won.coupon);

    // The won coupon first, then forty past draws without one, then the three coupons.
    auto& history = app_->notifier(platformLotteryHistoryProvider);
    loop_.run(history.refresh());
    loop_.run(history.loadMore());
    loop_.run(history.loadMore());
    const PlatformLotteryHistoryState& pages = app_->read(platformLotteryHistoryProvider);
    // One won coupon, 40 past draws and 3 older coupons make 44 across the three pages.
    ASSERT_EQ(pages.draws.size(), 44u);
    EXPECT_FALSE(pages.hasMore);
    int coupons = 0;
    // Index 0 is the coupon just won, so the count starts behind it. The past draws fill 1 to 40,
    // and index 41 is the first of the older coupons.
    for (std::size_t i = 1; i < 40; ++i)
        coupons += pages.draws[i].kind == PlatformLotteryKind::coupon;
    EXPECT_EQ(coupons, 0);
    EXPECT_EQ(pages.draws[41].kind, PlatformLotteryKind::coupon);
}

TEST_F(RewardsOverHttps, AgentAppliesAndWithdraws) {
    auto& agent = app_->notifier(platformAgentProvider);
    loop_.run(agent.refresh());
    ASSERT_TRUE(app_->read(platformAgentProvider).overview);
    EXPECT_EQ(app_->read(platformAgentProvider).overview->stage(), PlatformAgentStage::eligible);
    // A reserved slug comes back as a reason in the result and not as an exception.
    EXPECT_EQ(loop_.run(agent.checkSlug("www")).reason, PlatformAgentSlugIssue::reserved);
    loop_.run(agent.apply("my-shop", "tg:@me", ""));
    // Read right after apply with no refresh between, so apply itself has to bring the overview up
    // to date.
    EXPECT_EQ(app_->read(platformAgentProvider).overview->stage(), PlatformAgentStage::pending);

    control("agent", {{"status", "active"}});
    // The approval happened on the double's side, so the app learns of it through a refresh.
    loop_.run(agent.refresh());
    ASSERT_TRUE(app_->read(platformAgentProvider).overview->hasLedger());
    const auto settled =
        loop_.run(agent.commissions({}, 1, PlatformAgentCommissionStatus::settled));
    // Checked before the loop, which would pass without testing anything on an empty list.
    EXPECT_FALSE(settled.items.empty());
    for (const auto& c : settled.items)
        EXPECT_EQ(c.status, PlatformAgentCommissionStatus::settled);
    const auto w = loop_.run(agent.withdraw("T9yED5xMV5ARV98BexN97aLZ1UUq7eKSxm", 15000));
    // The payout is compared as text, so its two decimals have to match exactly.
    EXPECT_EQ(w.payoutUsdt, "19.83");
    EXPECT_EQ(loop_.run(agent.withdrawals({}, 1)).total, 1);
    // A malformed address is refused with an exception, although the amount is the one accepted
    // above.
    EXPECT_THROW(loop_.run(agent.withdraw("TXnotanaddress", 15000)), PlatformApiException);
}

}  // namespace
}  // namespace velquin
