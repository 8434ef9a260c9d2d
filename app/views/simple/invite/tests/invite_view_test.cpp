// The invitation screens over the account tests' service double, signed in as the demo
// account: the page and its copy actions, the rules sheet leading to the poster, saving and
// sharing the poster, paging the records with a filter, and the Me page's row and banner.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/config.h"
#include "app/providers/platform_agent.h"
#include "app/providers/platform_invite.h"
#include "app/providers/tests/account_fixture.h"
#include "app/views/platform_login.h"
#include "app/views/simple/invite/invite_common.h"
#include "app/views/simple/invite/invite_page.h"
#include "app/views/simple/invite/invite_poster.h"
#include "app/views/simple/invite/invite_records.h"
#include "app/views/simple/invite/invite_rules.h"
#include "app/views/simple/me.h"
#include "app/views/tests/app_scopes.h"
#include "base/completer.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/services/clipboard.h"
#include "engine/testing/view_tester.h"
#include "engine/views/directionality.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"
#include "platform/qr_codes.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;
using namespace std::chrono_literals;
using Json = base::Json;
using Request = net::HttpRequest;
using testing::Answer;

// Served in the overview, and expected back unchanged from the clipboard and from the poster's QR
// code.
const char* kLink = "https://velquin.example/register?code=DEMO42";

// Stands in for the app's shell and records banners without drawing them. The callback that comes
// with a banner is ignored.
class BannerShell final : public CommandShell {
public:
    // In the order shown, so the last entry is the latest banner.
    std::vector<std::pair<BannerLevel, QString>> banners;
    void showBanner(const QString& text, BannerLevel level, std::function<void()>) override {
        banners.emplace_back(level, text);
    }
};

// Runs the real views and providers against scripted answers for the overview and the records.
// Tests set the fields below, call show, tap by key and then look at the tree, the requests made
// or the recorded banners.
class InviteViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ensureGuiApplication();
        // The shell is global, so the one in place before is kept and put back in TearDown.
        previousShell_ = setCommandShell(&shell);
        // The handler reads the fixture's fields on each request, so a test can change
        // overviewFails or the overview between two calls and the next fetch sees it.
        w->routes["GET user/invite/reward/overview"] = [this](const Request&, const Json&) {
            if (overviewFails)
                return Answer{500, {{"message", "The invitation service is down"}}};
            return Answer{200, {{"data", overview}}};
        };
        w->routes["GET user/invite/reward/records"] = [this](const Request& r, const Json&) {
            // The page number is taken from the request's query and counts from 1.
            const int page = QUrlQuery(QUrl(QString::fromStdString(r.url)))
                                 .queryItemValue(QStringLiteral("current"))
                                 .toInt();
            // Logging each request lets tests check which pages were fetched, in what order and
            // how often.
            pages.push_back(page);
            Json data = Json::array();
            // Twenty records to a page: with 45 records, page 3 covers indexes 40 to 44. A page
            // past the end answers with an empty array.
            for (int i = (page - 1) * 20;
                 i < std::min<int>(page * 20, static_cast<int>(records.size())); ++i)
                data.push_back(records[static_cast<std::size_t>(i)]);
            // The total counts all the records, not those on this page.
            return Answer{200, {{"data", data}, {"total", records.size()}}};
        };
    }
    void TearDown() override {
        // Replacing the tree first unmounts the page under test while the shell and the container
        // it uses are still in place.
        t.pumpView(make<engine::SizedBox>(0.0, 0.0));
        setCommandShell(previousShell_);
        // The poster services are global, and a test's saveFile captures locals by reference, so
        // they must not carry over into the next test.
        invitePosterServices() = {};
    }

    // Settling after the login lets work started by the change of account finish before the test
    // goes on.
    void signIn() {
        w->run(w->account().login("demo@velquin.test", "p"));
        settle();
    }
    // Hosts the page in a real navigator, so that pushes, sheets and pops behave as in the app.
    // The route factory ignores the route's name and holds its own copy of the page builder, which
    // is called again on rebuilds.
    void show(std::function<ViewPtr()> page, engine::Size size = {720, 1600}) {
        engine::Navigator::Options o;
        o.onGenerateRoute = [page](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [page](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr { return page(); },
                s);
        };
        // The tester's surface and the size given to the scopes have to agree, or the layout and
        // the media query would describe different windows.
        t.setSize(size);
        t.pumpView(testing::withAppScopes(*w->container, make<engine::Navigator>(o, navigator),
                                          {.size = size}));
        settle();
    }
    // Tasks and frames take turns because each can start the other: a finished fetch needs a frame
    // to show, and a frame may begin a fetch. Six rounds advance the frames by 600 ms.
    void settle() {
        for (int i = 0; i < 6; ++i) {
            w->loop.runUntilIdle();
            t.pump(100ms);
        }
    }
    bool shows(const QString& text) { return !t.findByText(text).empty(); }
    // Gives null when no element has the key, which the checks for absent views rely on.
    engine::Element* byKey(const char* key) {
        return t.find(t.findByKey(engine::valueKey(QString::fromLatin1(key))));
    }
    // A failed ASSERT here leaves only this helper, so the calling test records the failure and
    // carries on.
    void tapKey(const char* key) {
        engine::Element* e = byKey(key);
        ASSERT_TRUE(e) << key;
        t.tap(e);
        settle();
    }
    template <class V>
    bool has() {
        return !t.findByType<V>().empty();
    }
    // Counts all requests since the fixture was made, including those caused by signing in, so a
    // test compares it with an earlier value.
    size_t overviewCalls() const { return w->bodiesOf("GET user/invite/reward/overview").size(); }

    // The quarterly and yearly rules tie at 90 days to exercise the choice of the best one, and
    // four rules leave a last row of one. There are no pending days, so the note about them should
    // be absent.
    Json overview = {
        {"enabled", true},
        {"code", "DEMO42"},
        {"link", kLink},
        {"rules", Json::array({{{"period", "monthly"}, {"days", 30}},
                               {{"period", "quarterly"}, {"days", 90}},
                               {{"period", "yearly"}, {"days", 90}},
                               {{"period", "two_yearly"}, {"days", 45}}})},
        {"invitee_bonus_days", 7},
        {"stats", {{"invited", 5}, {"paid", 2}, {"granted_days", 60}, {"pending_days", 0}}}};
    bool overviewFails = false;
    std::vector<Json> records;
    std::vector<int> pages;

    // Members are destroyed in reverse order, so the tester, declared further down, goes before
    // the world, the shell and the clipboard that its views use.
    std::unique_ptr<testing::AccountWorld> w = std::make_unique<testing::AccountWorld>();
    BannerShell shell;
    engine::FakeClipboard clipboard;
    // Takes the fake clipboard by reference and therefore has to be declared after it.
    engine::ClipboardOverride clipboardOverride{clipboard};
    engine::ViewTester t{{720, 1600}};
    // Lets a test pop routes from outside the tree, without a context of its own.
    std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>> navigator =
        engine::globalKey<engine::NavigatorState>();
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));

private:
    CommandShell* previousShell_ = nullptr;
};

TEST_F(InviteViewTest, RefreshesOnceAndCopiesTheCodeAndTheLink) {
    signIn();
    // The state loads once when it is made for a signed-in account.
    w->container->read(platformInviteProvider);
    settle();
    // The baseline is taken after the first load, so the one extra call expected below belongs to
    // opening the page.
    const size_t before = overviewCalls();
    show([] { return make<InvitePage>(); });
    EXPECT_EQ(overviewCalls(), before + 1);
    ASSERT_TRUE(byKey("invite-code"));
    // Two 90-day rules: the first of them is the best; a last row of one spans the width.
    ASSERT_TRUE(byKey("invite-tier-quarter") && byKey("invite-tier-twoYear"));
    EXPECT_EQ(t.findByText(l10n.inviteTopTier()).size(), 1u);
    const engine::Rect best = t.globalRect(byKey("invite-tier-quarter"));
    const engine::Rect lone = t.globalRect(byKey("invite-tier-twoYear"));
    // A full-width tile equals three normal ones plus the gaps. Asking for more than 2.5 times the
    // width leaves room for spacing and still rules out a tile that spans two columns.
    EXPECT_GT(lone.width(), 2.5 * best.width());
    EXPECT_TRUE(t.findByText(l10n.invitePendingNote(QStringLiteral("0 days"))).empty());

    tapKey("invite-copy-code");
    EXPECT_EQ(clipboard.text(), QStringLiteral("DEMO42"));
    tapKey("invite-copy-link");
    EXPECT_EQ(clipboard.text(), QString::fromLatin1(kLink));
    // One banner for each of the two copies.
    ASSERT_EQ(shell.banners.size(), 2u);
    EXPECT_EQ(shell.banners[1], std::make_pair(BannerLevel::info, l10n.copySuccess()));
}

// The duration figures of one row must start at the same height, whatever stands above them in
// their tiles.
TEST_F(InviteViewTest, TierFiguresShareALineUnderATagOrAWrappedCaption) {
    signIn();
    // The best tile carries a tag, and at 560 "Friend buys a quarterly plan" wraps.
    for (const engine::Size size : {engine::Size{720, 1600}, engine::Size{560, 1600}}) {
        show([] { return make<InvitePage>(); }, size);
        std::vector<double> tops;
        for (const char* key : {"invite-tier-month", "invite-tier-quarter", "invite-tier-year"}) {
            const engine::Rect tile = t.globalRect(byKey(key));
            // The figures are matched to tiles by position: one belongs to a tile when its centre
            // lies inside the tile's rectangle. Duration texts elsewhere on the page are left out
            // this way.
            for (engine::Element* e : t.findByType<InviteDurationText>()) {
                const engine::Rect r = t.globalRect(e);
                if (tile.contains(r.center()))
                    tops.push_back(r.top());
            }
        }
        // Exactly one figure for each of the three tiles; a missing or an additional one would
        // make the comparisons below meaningless.
        ASSERT_EQ(tops.size(), 3u) << size.width();
        EXPECT_DOUBLE_EQ(tops[0], tops[1]) << size.width();
        EXPECT_DOUBLE_EQ(tops[1], tops[2]) << size.width();
    }
}

TEST_F(InviteViewTest, FailedAndDisabledPagesShowANotice) {
    signIn();
    overviewFails = true;
    // The refresh fails before the page is shown, so the page opens on an error already held by
    // the provider.
    w->run(w->container->notifier(platformInviteProvider).refresh());
    show([] { return make<InvitePage>(); });
    EXPECT_TRUE(shows(QStringLiteral("The invitation service is down")));
    EXPECT_FALSE(byKey("invite-rules"));
    overviewFails = false;
    // The retry now succeeds but reports the programme as disabled. That is a different notice
    // from a failure and offers no retry.
    overview["enabled"] = false;
    tapKey("invite-retry");
    EXPECT_TRUE(shows(l10n.inviteUnavailable()));
    EXPECT_FALSE(byKey("invite-retry"));
    EXPECT_FALSE(byKey("invite-rules"));
}

// Closes the rules sheet in both ways, since only the confirm button may open the poster.
TEST_F(InviteViewTest, RulesLeadToThePosterOnlyWhenConfirmed) {
    signIn();
    show([] { return make<InvitePage>(); });
    tapKey("invite-rules");
    ASSERT_TRUE(has<InviteRulesSheet>());
    // Bonus days first, then the four fixed rules.
    EXPECT_TRUE(byKey("invite-rule-text-5"));
    EXPECT_TRUE(byKey("invite-rule-quarter"));
    // Popping without a value is how a dismissed sheet ends, so showInviteRules yields none and
    // the poster stays closed.
    navigator->currentState()->pop();
    settle();
    EXPECT_FALSE(has<InviteRulesSheet>());
    EXPECT_FALSE(has<InvitePosterPage>());

    tapKey("invite-rules");
    tapKey("invite-rules-confirm");
    EXPECT_FALSE(has<InviteRulesSheet>());
    EXPECT_TRUE(has<InvitePosterPage>());
}

// Follows a poster from the save button to the file's bytes and the banner, then through the share
// sheet.
TEST_F(InviteViewTest, SavesThePosterAs900By1500PngOfTheLinkOnceAtATime) {
    signIn();
    // Plays the part of a save dialog the user has not answered yet. It keeps the first save
    // pending while the second tap arrives.
    base::Completer<std::optional<QString>> dialog;
    std::vector<std::pair<QString, QByteArray>> saves;
    invitePosterServices().saveFile = [&](QString name,
                                          QByteArray bytes) -> base::Task<std::optional<QString>> {
        saves.emplace_back(name, bytes);
        co_return co_await dialog;
    };
    auto sheet = std::make_shared<platform::RecordingShareSheet>();
    invitePosterServices().shareSheet = sheet;
    // Parsed from the same JSON the route serves, so the poster shows the fixture's code and link.
    PlatformInviteOverview o = PlatformInviteOverview::fromJson(overview);
    show([o] { return make<InvitePosterPage>(o); }, {480, 720});

    tapKey("invite-poster-save");
    tapKey("invite-poster-save");
    // The second tap came while the dialog was still open and must not have started another save.
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].first, QStringLiteral("velquin-invite-DEMO42.png"));
    const QImage png = QImage::fromData(saves[0].second, "PNG");
    // The exported size is fixed and does not follow the 480 by 720 window the page is shown in.
    EXPECT_EQ(png.size(), QSize(900, 1500));
    // The QR reader takes a file path, so the image goes through a temporary directory that is
    // removed with this object. PNG is lossless, so the code is read as it was drawn.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("poster.png"));
    ASSERT_TRUE(png.save(file));
    EXPECT_EQ(platform::readQrCodes(file.toStdString()), std::vector<std::string>{kLink});

    // Answers the dialog with a location, which lets the pending save finish and report success.
    dialog.complete(QStringLiteral("file:///tmp/velquin-invite-DEMO42.png"));
    settle();
    ASSERT_FALSE(shell.banners.empty());
    EXPECT_EQ(shell.banners.back(), std::make_pair(BannerLevel::info, l10n.inviteImageSaved()));

    tapKey("invite-poster-share");
    ASSERT_EQ(sheet->requests.size(), 1u);
    const platform::ShareRequest& shared = sheet->requests[0];
    EXPECT_EQ(shared.text, inviteShareText(l10n, o));
    ASSERT_EQ(shared.files.size(), 1u);
    EXPECT_EQ(shared.files[0].mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(QImage::fromData(shared.files[0].bytes, "PNG").size(), QSize(900, 1500));
    // The anchor tells the share sheet where to attach. It has to cover the share button in global
    // coordinates, so the button's centre must lie inside it.
    EXPECT_FALSE(shared.anchor.isEmpty());
    EXPECT_TRUE(shared.anchor.contains(t.globalRect(byKey("invite-poster-share")).center()));
}

TEST_F(InviteViewTest, RecordsPageAsTheListScrollsAndFilteredFetchesRunOnTheirOwn) {
    signIn();
    const char* statuses[] = {"registered", "pending", "revoked"};
    // Statuses rotate by index, and each record is an hour older than the one before. Index 42
    // would be "registered" by rotation but is turned into the one rewarded record, with a period
    // and days.
    for (int i = 0; i < 45; ++i) {
        Json r = {{"email", "friend" + std::to_string(i) + "@example.test"},
                  {"status", i == 42 ? "rewarded" : statuses[i % 3]},
                  {"registered_at", 1765000000 - i * 3600}};
        if (i == 42) {
            r["period"] = "quarterly";
            r["days"] = 30;
        }
        records.push_back(r);
    }
    // The reminder counts friends from these figures, not from the records: 5 invited less 2 paid
    // gives the 3 expected below.
    PlatformInviteStats stats{5, 2, 60, 0};
    int reminded = 0;
    show([&] { return make<InviteRecordsPage>(stats, 7, [&] { ++reminded; }); }, {720, 900});
    EXPECT_EQ(pages, std::vector<int>{1});

    // To the end of the list, twice: the second and third pages.
    for (int i = 0; i < 6 && pages.size() < 3; ++i) {
        // The drag is far longer than a page of rows, so it reaches the end of what is loaded.
        // Settling then lets the next page arrive and lengthen the list for the next round; six
        // rounds bound the loop.
        t.dragFrom({360, 700}, {0, -3000});
        settle();
    }
    // Each page is fetched once and in order, with no request for a fourth after all 45 records
    // are in.
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(w->container->read(platformInviteRecordsProvider).records.size(), 45u);
    EXPECT_TRUE(shows(l10n.inviteRemind(3, QStringLiteral("7 days"))));
    tapKey("invite-remind");
    EXPECT_EQ(reminded, 1);
}

TEST_F(InviteViewTest, TheRewardedFilterFetchesUntilAMatch) {
    signIn();
    // The only rewarded record has index 30, on the second page. The first page therefore holds
    // nothing for the filter to show.
    for (int i = 0; i < 45; ++i)
        records.push_back({{"email", "f" + std::to_string(i) + "@example.test"},
                           {"status", i == 30 ? "rewarded" : "registered"}});
    show([] { return make<InviteRecordsPage>(PlatformInviteStats{}, 0, [] {}); }, {720, 900});
    ASSERT_EQ(pages, std::vector<int>{1});
    auto* filter = byKey("invite-records-filter");
    ASSERT_TRUE(filter);
    // The tap goes to the option's label, so it depends on the English text and not on a key.
    t.tap(t.find(t.findByText(l10n.inviteFilterRewarded())));
    settle();
    // The second page by itself; its match is the last row shown, so the end pages on too.
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(pages[1], 2);
    EXPECT_TRUE(shows(QStringLiteral("f30@example.test")));
    // The page was opened with empty figures and no bonus, so there is no reminder to give.
    EXPECT_FALSE(byKey("invite-remind"));

    // Nothing rewarded at all: every page, then the filtered empty text.
    pages.clear();
    // The route reads the records on each request, so after the refresh no record matches.
    records[30]["status"] = "pending";
    w->run(w->container->notifier(platformInviteRecordsProvider).refresh());
    settle();
    // The filter is still on after the refresh. With no match to stop at, fetching goes through
    // all the pages of 20, 20 and 5 records.
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(shows(l10n.inviteRecordsFilteredEmpty()));
}

// Takes one Me page through four states: guest, signed in, banner dismissed, and agent.
TEST_F(InviteViewTest, MeRowAndBannerFollowSignInDismissalAndAgents) {
    show([] { return make<SimpleMeView>(); });
    // A guest sees the row, no banner, and signs in first.
    ASSERT_TRUE(byKey("me-invite-entry"));
    EXPECT_FALSE(byKey("me-invite-banner"));
    tapKey("me-invite-entry");
    EXPECT_TRUE(has<PlatformLoginPage>());
    EXPECT_FALSE(has<InvitePage>());
    w->run(w->account().login("demo@velquin.test", "p"));
    // The login is made directly on the account, so the login page has to be closed by hand. That
    // lets the waiting action run, and it opens the invitation page without a second tap.
    navigator->currentState()->pop();
    settle();
    EXPECT_TRUE(has<InvitePage>());
    navigator->currentState()->pop();
    settle();

    // Signed in with an overview: the banner names the best rule.
    w->run(w->container->notifier(platformInviteProvider).refresh());
    settle();
    ASSERT_TRUE(byKey("me-invite-banner"));
    // Of the two 90-day rules the quarterly one comes first, and 90 days read as three months.
    EXPECT_TRUE(shows(l10n.inviteBannerSubtitle(l10n.invitePeriodQuarter(), l10n.inviteMonths(3))));
    tapKey("me-invite-banner-close");
    // The dismissal is kept in the settings and hides the banner alone; the row stays.
    EXPECT_TRUE(w->container->read(appSettingProvider).inviteBannerDismissed);
    EXPECT_FALSE(byKey("me-invite-banner"));
    EXPECT_TRUE(byKey("me-invite-entry"));

    // An agent sees neither.
    w->container->notifier(appSettingProvider).update([](AppSettingProps s) {
        // Cleared again so that the banner's absence at the end can only come from the agent
        // status.
        s.inviteBannerDismissed = false;
        return s;
    });
    // Added only now, so the earlier steps run without an agent overview.
    w->routes["GET user/agent/overview"] = [](const Request&, const Json&) {
        return Answer{
            200,
            {{"data",
              {{"status", "active"},
               {"eligibility", {{"paid_invitees", 5}, {"required", 5}, {"eligible", true}}},
               {"balance", {{"available", 50000}}},
               {"application", {{"slug", "demo"}}},
               {"rules",
                {{"first_order_rate", 30},
                 {"confirm_days", 7},
                 {"levels", Json::array()},
                 {"withdraw",
                  {{"min_amount", 10000},
                   {"cny_per_usdt", "7.2"},
                   {"free_fee_amount", 20000},
                   {"fee_usdt", "1"},
                   {"inactive_address_fee_usdt", "1"}}}}}}}}};
    };
    w->run(w->container->notifier(platformAgentProvider).refresh());
    settle();
    // Makes sure the agent overview was parsed and loaded, so that a failure below points to the
    // Me page and not to this answer.
    ASSERT_TRUE(w->container->read(platformAgentProvider).overview);
    EXPECT_FALSE(byKey("me-invite-entry"));
    EXPECT_FALSE(byKey("me-invite-banner"));
}

}  // namespace
}  // namespace velquin
