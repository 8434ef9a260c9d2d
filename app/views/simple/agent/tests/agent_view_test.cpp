// The agent screens over the account tests' service double, signed in as the demo account:
// the centre's stages, the application's slug check, the withdrawal form, the paged ledgers
// and the share fallback.

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "app/common/shell/picker.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/platform_agent.h"
#include "app/providers/tests/account_fixture.h"
#include "app/views/simple/agent/agent_center.h"
#include "app/views/simple/agent/agent_formats.h"
#include "app/views/simple/agent/agent_pages.h"
#include "app/views/simple/agent/agent_pieces.h"
#include "app/views/simple/agent/agent_qr_sheet.h"
#include "app/views/simple/common.h"
#include "app/views/simple/me.h"
#include "app/views/simple/segmented_control.h"
#include "app/views/tests/app_scopes.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/scrolling/scroll_position.h"
#include "engine/scrolling/scrollable.h"
#include "engine/services/clipboard.h"
#include "engine/testing/view_tester.h"
#include "engine/text/editable_text.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"
#include "platform/file_dialogs.h"
#include "platform/share_sheet.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using engine::ViewPtr;
using Json = base::Json;
using Request = net::HttpRequest;
using testing::Answer;
using namespace std::chrono_literals;

// U+2212, the typographic minus, which is a different character from the keyboard hyphen. The fee
// text on the withdrawal form is compared with it exactly, so a plain "-" would fail the test.
const QString kMinus(QChar(0x2212));
// 2026-01-01 00:00:00 UTC.
constexpr int64_t kNow = 1767225600;

// Money is in hundredths of a yuan here, while the USDT fees and the exchange rate are decimal
// strings. The least withdrawal is therefore 10000, or ¥100.00, and the fee of 1 USDT falls away
// from 100000, or ¥1000.00. The estimates expected in the withdrawal test are worked out from
// these numbers, so a change here has to be carried over there.
Json rulesJson() {
    return {{"first_order_rate", 30},
            {"confirm_days", 7},
            {"levels", Json::array({{{"level", 1}, {"min_paid_invitees", 0}, {"rate", 10}},
                                    {{"level", 2}, {"min_paid_invitees", 5}, {"rate", 15}},
                                    {{"level", 3}, {"min_paid_invitees", 20}, {"rate", 20}}})},
            {"withdraw",
             {{"min_amount", 10000},
              {"cny_per_usdt", "7.2"},
              {"free_fee_amount", 100000},
              {"fee_usdt", "1"},
              {"inactive_address_fee_usdt", "2"}}}};
}

// Builds the overview answer for one stage, with optional sections present for some statuses and
// absent for the others. The eligible flag is set on its own and is not worked out from the counts
// beside it: 3 of 5 paid invitees goes out with either value.
Json overviewJson(const std::string& status, bool eligible = true) {
    Json o = {{"status", status},
              {"eligibility", {{"paid_invitees", 3}, {"required", 5}, {"eligible", eligible}}},
              {"rules", rulesJson()},
              {"invite_url", "https://velquin.test/r/demo"}};
    // The review note is two spaces on purpose. The rejected stage expects the "unknown" reason,
    // so a blank note has to count as no note at all.
    if (status == "pending" || status == "rejected")
        o["application"] = {{"slug", "lucky"}, {"submitted_at", kNow}, {"review_note", "  "}};
    // Four stages carry a balance, the revoked one among them, though that stage has no ledger
    // rows on the centre. The available 10000 equals min_amount, so withdrawing is just possible.
    if (status == "active" || status == "suspended" || status == "frozen" || status == "revoked")
        o["balance"] = {
            {"available", 10000}, {"withdrawing", 0}, {"pending_confirm", 500}, {"month", 700}};
    if (status == "active") {
        // The figures agree with the rules above: 7 paid invitees lie between the 5 of level 2 and
        // the 20 of level 3, which leaves 20 - 7 = 13 to go.
        o["level"] = {{"level", 2},      {"rate", 15},           {"paid_invitees", 7},
                      {"next_level", 3}, {"next_level_min", 20}, {"remaining", 13}};
        // The change date is kNow itself, which puts the default active agent exactly on the
        // boundary where the domain may be changed again.
        o["domain"] = {{"slug", "lucky"},
                       {"url", "https://lucky." + agentPromotionDomain().toStdString()},
                       {"status", "active"},
                       {"change_available_at", kNow}};
    }
    return o;
}

// The rows differ by id alone. The amount follows from the rate, 30% of 3000 being 900, and the
// shared masked address lets a test find rows without knowing which of them are built.
Json commission(int id) {
    return {{"id", id},
            {"created_at", kNow},
            {"email_masked", "a***@x.test"},
            {"order_amount", 3000},
            {"rule", "agent_first"},
            {"rate", 30},
            {"amount", 900},
            {"status", "settled"}};
}

// Keeps the banners in the order shown, so a test reads the latest with back(). Level comes before
// text in the pair, the order the expectations use in make_pair. The callback passed with a banner
// is dropped and never runs.
class BannerShell final : public CommandShell {
public:
    std::vector<std::pair<BannerLevel, QString>> banners;
    void showBanner(const QString& text, BannerLevel level, std::function<void()>) override {
        banners.emplace_back(level, text);
    }
};

// The route handlers capture the fixture and read its fields when a request comes in, so a test
// changes what the service says in mid-run by assigning overview, normalise or one of the delays.
// The usual order is to set overview, call show() with a page, then drive it with type() and
// press(). The tester is declared after the world and the shell, so it is destroyed before them.
class AgentScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ensureGuiApplication();
        // The shell is a process-wide setting; the previous one is kept so that TearDown can put
        // it back for other tests.
        previousShell_ = setCommandShell(&shell);
        // The loop counts milliseconds and kNow seconds. Dates in the answers are compared with
        // this clock, so it must be set before a page is shown.
        w->loop.setWallMillis(kNow * 1000);
        w->routes["GET user/agent/overview"] = [this](const Request&, const Json&) {
            return Answer{200, {{"data", overview}}};
        };
        w->routes["GET user/agent/slug/check"] = [this](const Request& r, const Json&) {
            const std::string slug = QUrlQuery(QUrl(QString::fromStdString(r.url)))
                                         .queryItemValue(QStringLiteral("slug"))
                                         .toStdString();
            // Recorded before the answer is made, so a check counts as sent even if its answer
            // arrives late or is ignored.
            checks.push_back(slug);
            // With normalise on, the answer names another slug than the one asked about ("other"
            // comes back as "otherx") while still calling it available. That separates "available"
            // from "available as typed". The name "taken" is the one refusal.
            Json answer = {{"slug", normalise ? slug + "x" : slug},
                           {"hostname", slug + ".test"},
                           {"available", slug != "taken"}};
            if (slug == "taken")
                answer["reason"] = "taken";
            return Answer{200, {{"data", answer}}, checkDelay};
        };
        // The pending overview exists in this answer alone; the overview field is left as it was.
        // A centre that turns to the pending stage after applying must therefore have used the
        // answer of the POST.
        w->routes["POST user/agent/apply"] = [](const Request&, const Json& body) {
            Json o = overviewJson("pending");
            o["application"]["slug"] = body.value("slug", "");
            return Answer{200, {{"data", o}}};
        };
        w->routes["POST user/agent/withdraw"] = [](const Request&, const Json& body) {
            return Answer{200,
                          {{"data",
                            {{"id", 1},
                             {"created_at", kNow},
                             {"amount", body["amount"]},
                             {"address", body["address"]},
                             {"status", "pending"}}}}};
        };
        // Serves 45 rows in pages of 20. Page 1 gives ids 1 to 20, page 2 gives 21 to 40, and page
        // 3 stops at 45 with five rows, where std::min cuts it short. The total stays 45 under a
        // status filter too, since the filter is recorded but not applied.
        w->routes["GET user/agent/commissions"] = [this](const Request& r, const Json&) {
            const QUrlQuery q(QUrl(QString::fromStdString(r.url)));
            const int page = q.queryItemValue(QStringLiteral("page")).toInt();
            pages.push_back({page, q.queryItemValue(QStringLiteral("status")).toStdString()});
            Json items = Json::array();
            for (int i = (page - 1) * 20; i < std::min(45, page * 20); ++i)
                items.push_back(commission(i + 1));
            return Answer{200, {{"data", items}, {"total", 45}}, pageDelay};
        };
    }
    // The tree is emptied first, so whatever the screens do while they are taken down still meets
    // the recording shell. The share sheet is reset after each test because it is a shared slot
    // that one of them replaces.
    void TearDown() override {
        t.pumpView(make<engine::SizedBox>(0.0, 0.0));
        setCommandShell(previousShell_);
        agentShareSheet() = platform::systemShareSheet();
    }

    void signIn() {
        w->run(w->account().login("demo@velquin.test", "p"));
        w->loop.runUntilIdle();
    }
    // Signs in, mounts an app whose first route is an empty box, and pushes the page on top of it.
    // The box gives the page something to pop to, which is how the tests see that a form has
    // closed: its keys are gone. An ASSERT that fails in here ends this helper, not the test that
    // called it.
    void show(ViewPtr page) {
        signIn();
        engine::Navigator::Options o;
        o.onGenerateRoute = [this](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<engine::PageRouteBuilder>(
                [this](engine::BuildContext&, const engine::DoubleAnimationPtr&,
                       const engine::DoubleAnimationPtr&) -> ViewPtr {
                    return make<engine::Builder>([this](engine::BuildContext& c) -> ViewPtr {
                        // The box has no other task than to hand out a context below the
                        // navigator, which push() needs to find it.
                        root_ = &c;
                        return make<engine::SizedBox>(0.0, 0.0);
                    });
                },
                s);
        };
        t.setSize({720, 1200});
        t.pumpView(testing::withAppScopes(
            *w->container, make<engine::Navigator>(o, engine::globalKey()), {.size = {720, 1200}}));
        // The first route has to be built before root_ is set, so the push must wait for this.
        settle();
        ASSERT_TRUE(root_);
        // The push is a task whose end is not waited for; waiting here would hold up the test
        // while the page is open.
        orlith::BaseNavigator::push(*root_, std::move(page)).detach();
        settle();
    }
    // Alternates between running what is ready and letting 100 ms pass, 600 ms in all, so that an
    // answer can lead to a rebuild and the rebuild to a further request. One call outlasts the
    // quiet time before a slug check; tests with a delayed answer call it twice.
    void settle() {
        for (int i = 0; i < 6; ++i) {
            w->loop.runUntilIdle();
            t.pump(100ms);
        }
    }
    bool shows(const QString& text) { return !t.findByText(text).empty(); }
    // Gives null when nothing carries the key, and the tests rely on that to show that a button or
    // a field is absent.
    engine::Element* byKey(const char* key) {
        return t.find(t.findByKey(engine::valueKey(QString::fromLatin1(key))));
    }
    template <class V>
    const V* viewByKey(const char* key) {
        // A key that sits on a view of another type gives null as well, just like a missing key.
        // The pointer is borrowed from the mounted tree, so fetch it again after a pump instead of
        // keeping it.
        engine::Element* e = byKey(key);
        return e ? dynamic_cast<const V*>(&e->view()) : nullptr;
    }
    // The placeholder keeps a missing view from passing as an empty text and shows up readably in
    // a failed comparison.
    QString textOf(const char* key) {
        const auto* text = viewByKey<engine::Text>(key);
        return text ? text->span.text : QStringLiteral("<none>");
    }
    // A button is disabled when it has no callback. A missing button also reads as false, so a
    // false result does not prove that the button is there.
    bool enabled(const char* key) {
        const auto* b = viewByKey<SimpleActionButton>(key);
        return b && b->options.onPressed;
    }
    // Calls the callback directly instead of tapping, so the button may lie outside the visible
    // part of the page. The price is that nothing here proves it can be reached by a pointer.
    void press(const char* key) {
        const auto* b = viewByKey<SimpleActionButton>(key);
        ASSERT_TRUE(b && b->options.onPressed) << key;
        b->options.onPressed();
        settle();
    }
    // Replaces the text of the field under `key` as typing would.
    void type(const char* key, const QString& text) {
        engine::Element* field = byKey(key);
        ASSERT_TRUE(field) << key;
        engine::EditableTextState* state = nullptr;
        // The key sits on the form's own field, with the editable text somewhere below it. So the
        // search starts from every editable text and climbs its parents until it meets the keyed
        // element.
        for (engine::Element* e : t.findByType<engine::EditableText>())
            for (engine::Element* p = e; p; p = p->parent())
                if (p == field)
                    if (auto* se = dynamic_cast<engine::StatefulElement*>(e))
                        state = dynamic_cast<engine::EditableTextState*>(&se->state());
        ASSERT_TRUE(state) << key;
        state->requestFocus();
        // With everything selected, the committed string replaces the old text instead of being
        // inserted into it.
        state->selectAll();
        // Goes in as input from the keyboard, so the field's filters see it. Setting the text
        // directly could pass them by.
        QInputMethodEvent event;
        event.setCommitString(text);
        state->inputMethodEvent(event);
        // Pumps once without letting time pass, so the quiet time before a slug check starts at
        // this edit and the caller decides how much of it goes by.
        t.pump();
    }
    // Swaps the overview under a mounted page and has the provider fetch it again. The clock goes
    // back to kNow first, so dates that lie on the very second still do after earlier calls have
    // let time pass.
    void serve(Json o) {
        overview = std::move(o);
        w->loop.setWallMillis(kNow * 1000);
        w->run(w->container->notifier(platformAgentProvider).refresh());
        settle();
    }

    std::unique_ptr<testing::AccountWorld> w = std::make_unique<testing::AccountWorld>();
    BannerShell shell;
    engine::ViewTester t{{720, 1200}};
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
    Json overview = overviewJson("none", false);
    // Slugs in the order they were asked about, repeats included.
    std::vector<std::string> checks;
    bool normalise = false;
    // Both delays are read when a request arrives. Changing one leaves an answer already on its
    // way as it was, which the tests of late answers depend on.
    int checkDelay = 0;
    int pageDelay = 0;
    // Page number and status filter of each commissions request, in order; the filter is empty
    // when the request has none.
    std::vector<std::pair<int, std::string>> pages;

private:
    CommandShell* previousShell_ = nullptr;
    engine::BuildContext* root_ = nullptr;
};

// Runs all the stages through one mounted centre, so each case also checks that nothing is left
// over from the stage before. Eligibility makes a difference in the "none" stage, which is why
// that one appears twice.
TEST_F(AgentScreensTest, TheCentreShowsEachStageWithItsCardsAndActions) {
    struct Case {
        const char* status;
        bool eligible;
        std::vector<QString> texts;
        QString header;
        const char* bottom;  // key of the bottom action, or null
    } cases[] = {
        {"none",
         false,
         {l10n.agentPaidInvitees(), l10n.agentRates(), l10n.agentInviteLink()},
         l10n.agentRules(),
         nullptr},
        {"none",
         true,
         {l10n.agentEligibleTitle(), l10n.agentRates()},
         l10n.agentRules(),
         "agent-apply"},
        {"pending",
         true,
         {l10n.agentPendingTitle(), l10n.agentPendingHint(),
          l10n.agentSubmittedAt(agentDateTime(kNow)) + QStringLiteral(" · ") +
              agentHostOf(std::string("lucky"))},
         l10n.agentRules(),
         "agent-contact-support"},
        {"rejected",
         true,
         {l10n.agentRejectedTitle(), l10n.agentRejectedReason(l10n.unknown())},
         l10n.agentRules(),
         "agent-contact-support"},
        {"suspended",
         false,
         {l10n.agentSuspendedTitle(), l10n.agentAvailableBalance(), l10n.agentInvitees()},
         l10n.agentCommissions(),
         "agent-contact-support"},
        {"frozen",
         false,
         {l10n.agentFrozenTitle(), l10n.agentWithdrawals()},
         l10n.agentCommissions(),
         "agent-contact-support"},
        {"revoked",
         false,
         {l10n.agentRevokedTitle(), l10n.agentAvailableBalance()},
         l10n.agentRules(),
         "agent-contact-support"},
        {"active",
         false,
         {l10n.agentLevelProgress(), l10n.agentDomainTitle(), l10n.agentDomainActive(),
          QStringLiteral("L2 · 15%"), l10n.agentInvitees()},
         l10n.agentCommissions(),
         nullptr},
    };
    overview = overviewJson("none", false);
    show(make<PlatformAgentCenterPage>());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.eligible ? " eligible" : ""));
        serve(overviewJson(c.status, c.eligible));
        for (const QString& text : c.texts)
            EXPECT_TRUE(shows(text)) << text.toStdString();
        engine::Element* header = byKey("agent-header-action");
        ASSERT_TRUE(header);
        // Looks for the words inside the header action and not just on the page, because the same
        // title can also stand on a ledger row. A text counts if the header is among its parents.
        EXPECT_FALSE(t.findAll([&](engine::Element& e) {
                          if (const auto* v = dynamic_cast<const engine::Text*>(&e.view()))
                              for (engine::Element* p = &e; p; p = p->parent())
                                  if (p == header)
                                      return v->span.text == c.header;
                          return false;
                      }).empty());
        const std::string bottom = c.bottom ? c.bottom : "";
        // The apply button is checked both ways, so it must also be missing in the stages that do
        // not name it. Contact support is checked for presence only.
        EXPECT_EQ(bool(byKey("agent-apply")), bottom == "agent-apply");
        if (c.bottom) {
            EXPECT_TRUE(byKey(c.bottom));
        }
        // Only a revoked agent keeps its balance without the ledger rows.
        EXPECT_EQ(bool(byKey("agent-entry-commissions")),
                  std::string_view(c.status) == "active" ||
                      std::string_view(c.status) == "suspended" ||
                      std::string_view(c.status) == "frozen");
        // The active centre uses its header for the commissions, so the rules get a row of their
        // own there. Suspended and frozen agents have the same header but no such row.
        EXPECT_EQ(bool(byKey("agent-entry-rules")), std::string_view(c.status) == "active");
        EXPECT_EQ(bool(byKey("agent-reapply")), std::string_view(c.status) == "rejected");
    }
}

// Tests both sides of two inclusive limits: 10000 against 9999 for the withdrawal, and kNow
// against kNow + 1 for the domain change.
TEST_F(AgentScreensTest, WithdrawStartsAtTheMinimumAndTheDomainChangeAtItsSecond) {
    overview = overviewJson("active");
    show(make<PlatformAgentCenterPage>());
    EXPECT_EQ(textOf("agent-available"), QStringLiteral("¥100.00"));
    EXPECT_TRUE(enabled("agent-withdraw"));
    EXPECT_FALSE(shows(l10n.agentWithdrawMinimum(agentCny(10000))));
    // The change became possible this very second.
    EXPECT_TRUE(byKey("agent-change-domain"));

    // One hundredth of a yuan below the minimum and one second before the date: the smallest steps
    // that must turn both actions off and bring up their explanations.
    Json o = overviewJson("active");
    o["balance"]["available"] = 9999;
    o["domain"]["change_available_at"] = kNow + 1;
    serve(o);
    EXPECT_FALSE(enabled("agent-withdraw"));
    EXPECT_TRUE(shows(l10n.agentWithdrawMinimum(agentCny(10000))));
    EXPECT_FALSE(byKey("agent-change-domain"));
    EXPECT_TRUE(shows(l10n.agentDomainChangeAvailable(agentDate(kNow + 1))));

    // The date has passed by 100 seconds, so it would allow a change. The pending one must win,
    // hiding the button as well as the note about a later date.
    o["domain"]["pending_change"] = {{"slug", "lucky2"}, {"status", "pending"}};
    o["domain"]["change_available_at"] = kNow - 100;
    serve(o);
    EXPECT_TRUE(shows(l10n.agentDomainChangePending(agentHostOf(std::string("lucky2")))));
    EXPECT_FALSE(byKey("agent-change-domain"));
    EXPECT_FALSE(byKey("agent-change-later"));

    // The same boundary without any screen: allowed when now equals the date, refused one second
    // earlier.
    PlatformAgentDomain d;
    d.changeAvailableAt = kNow;
    EXPECT_TRUE(agentDomainChangeAllowed(d, kNow));
    EXPECT_FALSE(agentDomainChangeAllowed(d, kNow - 1));
}

// Walks one form through its whole life, so the steps build on each other: checks is never
// cleared, and the contact typed midway is still there for the final submit.
TEST_F(AgentScreensTest, ApplyChecksOnceAfterQuietAndTrustsOnlyAnAnswerForTheTypedSlug) {
    overview = overviewJson("none", true);
    show(make<PlatformAgentCenterPage>());
    press("agent-apply");
    ASSERT_TRUE(byKey("agent-slug"));

    type("agent-slug", QStringLiteral("Lucky_Dog"));
    w->loop.runUntilIdle();
    // The second edit comes 200 ms after the first. Were the wait not started anew, the first edit
    // would be due by the time 400 ms have passed, and the check for an empty list below would
    // catch it. The request goes out between 200 and 350 ms after the last edit.
    t.pump(200ms);
    type("agent-slug", QStringLiteral("lucky"));
    t.pump(200ms);
    EXPECT_TRUE(checks.empty());  // still typing
    t.pump(150ms);
    settle();
    EXPECT_EQ(checks, std::vector<std::string>{"lucky"});
    EXPECT_TRUE(shows(l10n.agentSlugAvailable(agentHostOf(std::string("lucky")))));

    // Malformed names are never sent.
    for (const char* bad : {"-abc", "abc-", "ab--c"}) {
        type("agent-slug", QString::fromLatin1(bad));
        settle();
        EXPECT_TRUE(shows(l10n.agentSlugInvalid())) << bad;
    }
    // Still the one check for "lucky", even though settle gave each malformed name ample time to
    // be sent.
    EXPECT_EQ(checks.size(), 1u);

    // An answer that arrives after a further edit is dropped.
    checkDelay = 500;
    // The 350 ms are enough for the check of "taken" to leave but not for its delayed answer. By
    // the time the refusal arrives the field holds "freshname", so it must not be shown.
    type("agent-slug", QStringLiteral("taken"));
    t.pump(350ms);
    type("agent-slug", QStringLiteral("freshname"));
    // Twice, because the quiet time and the delayed answer to "freshname" follow one another.
    settle();
    settle();
    EXPECT_FALSE(shows(l10n.agentSlugTaken()));
    EXPECT_TRUE(shows(l10n.agentSlugAvailable(agentHostOf(std::string("freshname")))));

    // A normalised answer does not make the form ready.
    checkDelay = 0;
    normalise = true;
    type("agent-slug", QStringLiteral("other"));
    settle();
    // With the contact filled in, the slug is all that can hold back the submit.
    type("agent-contact", QStringLiteral("@demo"));
    press("agent-apply-submit");
    EXPECT_TRUE(byKey("agent-slug-not-ready"));
    EXPECT_TRUE(w->bodiesOf("POST user/agent/apply").empty());

    normalise = false;
    // A new name is needed here, since it is an edit that starts a check; the answer now repeats
    // the slug as typed and the form becomes ready.
    type("agent-slug", QStringLiteral("winner"));
    settle();
    press("agent-apply-submit");
    settle();
    ASSERT_EQ(w->bodiesOf("POST user/agent/apply").size(), 1u);
    EXPECT_EQ(w->bodiesOf("POST user/agent/apply")[0].value("slug", ""), "winner");
    EXPECT_EQ(w->bodiesOf("POST user/agent/apply")[0].value("contact", ""), "@demo");
    ASSERT_FALSE(shell.banners.empty());
    EXPECT_EQ(shell.banners.back(), std::make_pair(BannerLevel::success, l10n.agentApplied()));
    EXPECT_FALSE(byKey("agent-slug"));  // popped
    // The service would still answer "none" to a fresh overview, so this title shows that the
    // centre took over the answer to the application.
    EXPECT_TRUE(shows(l10n.agentPendingTitle()));
}

// Types into one open form from start to end. The balance of 200000 is ¥2000.00, which leaves room
// on both sides of the fee-free limit of ¥1000.
TEST_F(AgentScreensTest, WithdrawShowsTheEstimateAndItsErrorsAndSubmitsValidInputOnly) {
    Json o = overviewJson("active");
    o["balance"]["available"] = 200000;
    overview = o;
    show(make<AgentWithdrawPage>());
    const QString dash(QChar(0x2014));
    EXPECT_EQ(textOf("agent-estimate-payout"), dash);

    // 100 / 7.2 = 13.888…, which is cut to 13.88 and not rounded to 13.89. Less the fee of 1.00
    // this pays out 12.88.
    type("agent-withdraw-amount", QStringLiteral("100"));
    EXPECT_EQ(textOf("agent-estimate-gross"), QStringLiteral("13.88 USDT"));
    EXPECT_EQ(textOf("agent-estimate-fee"), kMinus + QStringLiteral("1.00 USDT"));
    EXPECT_EQ(textOf("agent-estimate-payout"), QStringLiteral("12.88 USDT"));
    // 1000 is exactly the free limit, so the limit itself is already free: 1000 / 7.2 = 138.888…,
    // cut to 138.88, is paid out whole.
    type("agent-withdraw-amount", QStringLiteral("1000"));
    EXPECT_EQ(textOf("agent-estimate-fee"), l10n.agentWithdrawFeeWaived());
    EXPECT_EQ(textOf("agent-estimate-payout"), QStringLiteral("138.88 USDT"));

    // The filters: a tenth digit, a third decimal and a thousands comma are dropped.
    type("agent-withdraw-amount", QStringLiteral("1,000"));
    // The input counts as 1 and not as 1000: 1 / 7.2 = 0.138…, cut to 0.13. That is also why the
    // message about the minimum appears.
    EXPECT_EQ(textOf("agent-estimate-gross"), QStringLiteral("0.13 USDT"));
    EXPECT_TRUE(shows(l10n.agentWithdrawMinimum(agentCny(10000))));
    // One hundredth more than the balance. The full 2000 typed further down is accepted.
    type("agent-withdraw-amount", QStringLiteral("2000.01"));
    EXPECT_TRUE(shows(l10n.agentWithdrawExceeds()));
    type("agent-withdraw-amount", QStringLiteral("0"));
    EXPECT_TRUE(shows(l10n.agentWithdrawAmountEmpty()));

    // A short address shows its error only after a submit attempt.
    type("agent-withdraw-amount", QStringLiteral("2000"));
    // 33 characters, one short of the 34 an address needs.
    type("agent-withdraw-address", QStringLiteral("TJRabPrwbZy45sbavfcjinPJC18kjpRTv"));
    EXPECT_FALSE(shows(l10n.agentWithdrawAddressInvalid()));
    press("agent-withdraw-submit");
    EXPECT_TRUE(shows(l10n.agentWithdrawAddressInvalid()));
    EXPECT_TRUE(w->bodiesOf("POST user/agent/withdraw").empty());

    // Pasted spaces go before the 34-character limit counts.
    type("agent-withdraw-address", QStringLiteral(" TJRabPrwbZy45sbavfcjinPJC18kjpRTv8 "));
    EXPECT_FALSE(shows(l10n.agentWithdrawAddressInvalid()));
    press("agent-withdraw-submit");
    settle();
    ASSERT_EQ(w->bodiesOf("POST user/agent/withdraw").size(), 1u);
    // The form takes yuan but sends hundredths, so 2000 typed becomes 200000 on the wire.
    EXPECT_EQ(w->bodiesOf("POST user/agent/withdraw")[0]["amount"], 200000);
    EXPECT_EQ(w->bodiesOf("POST user/agent/withdraw")[0]["address"],
              "TJRabPrwbZy45sbavfcjinPJC18kjpRTv8");
    ASSERT_FALSE(shell.banners.empty());
    EXPECT_EQ(shell.banners.back(),
              std::make_pair(BannerLevel::success, l10n.agentWithdrawSubmitted()));
    EXPECT_FALSE(byKey("agent-withdraw-amount"));  // popped
}

// The service has three pages: 20, 20 and 5 rows. Scrolling near the end must ask for exactly one
// further page at a time, and for none once all 45 rows are there.
TEST_F(AgentScreensTest, CommissionsLoadPageByPageNearTheEndAndRestartOnAFilter) {
    overview = overviewJson("active");
    show(make<AgentCommissionsPage>());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(byKey("agent-list-more"));
    // Scrolls down until the next page is asked for (or the end is reached).
    const auto scrollOn = [&] {
        engine::Element* list = byKey("agent-list");
        ASSERT_TRUE(list);
        const size_t before = pages.size();
        // Stops at the first new request, so two pages asked for in one go would show up in the
        // count. The limit of 40 steps ends the loop when there is nothing more to load.
        for (int i = 0; i < 40 && pages.size() == before; ++i) {
            t.scroll(t.globalRect(list).center(), engine::Offset(0, 200));
            t.pump(16ms);
        }
        // Lets the page arrive before the next scroll, since the list has to grow before its end
        // can be neared again.
        settle();
    };
    scrollOn();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].first, 2);
    scrollOn();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[2].first, 3);
    scrollOn();
    EXPECT_EQ(pages.size(), 3u);
    EXPECT_TRUE(byKey("agent-list-end"));
    EXPECT_TRUE(shows(l10n.agentNoMore()));
    EXPECT_EQ(t.findByText(QStringLiteral("a***@x.test")).size() > 0, true);

    // A filter change while page 2 is on its way drops it and starts again at page 1.
    t.pumpView(make<engine::SizedBox>(0.0, 0.0));
    pages.clear();
    show(make<AgentCommissionsPage>());
    // Set after the first page has arrived, so that page 2 is the slow one.
    pageDelay = 1000;
    for (int i = 0; i < 40 && pages.size() == 1; ++i) {
        t.scroll(t.globalRect(byKey("agent-list")).center(), engine::Offset(0, 200));
        t.pump(16ms);
    }
    ASSERT_EQ(pages.back().first, 2);
    // Page 2 keeps the delay it was sent with, while the filtered page 1 answers at once. The
    // stale answer therefore comes last, the order in which it could do damage.
    pageDelay = 0;
    using Filter = SimpleSegmentedControl<std::optional<PlatformAgentCommissionStatus>>;
    const auto* filter = viewByKey<Filter>("agent-list-filter");
    ASSERT_TRUE(filter);
    // Calls the control's callback directly, as a tap on the "settled" segment would.
    filter->onChanged(PlatformAgentCommissionStatus::settled);
    // Two rounds make 1200 ms, long enough for the late page 2 to arrive before the list is looked
    // at.
    settle();
    settle();
    ASSERT_GE(pages.size(), 3u);
    EXPECT_EQ(pages.back(), (std::pair<int, std::string>{1, "settled"}));
    EXPECT_TRUE(byKey("agent-list-more"));  // 20 of 45, not 40
}

TEST_F(AgentScreensTest, ShareWithoutASystemSheetCopiesTheLink) {
    // The sheet reports that sharing is unavailable, which is the result that sends the button to
    // the clipboard. TearDown puts the system's sheet back.
    agentShareSheet() =
        std::make_shared<platform::RecordingShareSheet>(platform::ShareResult::unavailable);
    // Declared before the override that refers to it, so it is destroyed after it.
    engine::FakeClipboard clipboard;
    engine::ClipboardOverride use(clipboard);
    overview = overviewJson("none", false);
    show(make<PlatformAgentCenterPage>());
    const auto* share = viewByKey<SimpleActionButton>("agent-share");
    ASSERT_TRUE(share && share->options.onPressed);
    share->options.onPressed();
    settle();
    EXPECT_EQ(clipboard.text(), QStringLiteral("https://velquin.test/r/demo"));
    ASSERT_FALSE(shell.banners.empty());
    EXPECT_EQ(shell.banners.back(), std::make_pair(BannerLevel::success, l10n.agentShareCopied()));
}

// Chooses one file of a temporary folder, as the user would in the system's dialog.
class ChosenFileDialog final : public platform::SaveDialog {
public:
    explicit ChosenFileDialog(std::string folder) : folder(std::move(folder)) {}
    std::string folder;
    // The name the sheet proposed, kept so that the test can check it and then find the file.
    std::string suggested;
    base::Task<std::optional<std::string>> chooseSaveLocation(std::string name,
                                                              std::string) override {
        suggested = name;
        // The answer is a file URI and not a plain path, and the proposed name is accepted
        // unchanged.
        co_return platform::fileUriFromPath(folder + "/" + name);
    }
};

TEST_F(AgentScreensTest, TheQrSheetSavesItsCodeWhereTheUserChose) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto dialog = std::make_shared<ChosenFileDialog>(folder.path().toStdString());
    // The dialog is a double but the file operations are the real ones, so the picture truly lands
    // in the temporary folder and can be read back.
    Picker chosen({nullptr,
                   dialog,
                   {},
                   []() -> base::Task<std::string> { co_return ""; },
                   &base::RealFileOps::instance()});
    usePicker(&chosen);
    const QString link = QStringLiteral("https://lucky.") + agentPromotionDomain();
    show(make<AgentQrSheet>(link, QStringLiteral("lucky.") + agentPromotionDomain()));
    const auto* save = viewByKey<SimpleActionButton>("agent-qr-save");
    ASSERT_TRUE(save && save->options.onPressed);
    save->options.onPressed();
    settle();
    // The picker is a local of this test handed over by pointer, so it must be withdrawn before it
    // goes out of scope. It has to stay until settle() has let the save finish.
    usePicker(nullptr);

    EXPECT_EQ(dialog->suggested, ("lucky." + agentPromotionDomain() + ".png").toStdString());
    QFile file(folder.filePath(QString::fromStdString(dialog->suggested)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares whole files, which works as long as agentQrPng gives the same bytes for the same
    // link on every call.
    EXPECT_EQ(file.readAll(), agentQrPng(link).value());
    ASSERT_FALSE(shell.banners.empty());
    EXPECT_EQ(shell.banners.back(), std::make_pair(BannerLevel::success, l10n.agentQrSaved()));
}

}  // namespace
}  // namespace velquin
