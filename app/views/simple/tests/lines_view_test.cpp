// The lines page on screen over a signed-in account (the account tests' service double), the
// real database and a scripted core: choosing, the automatic row, the delay test, search,
// region chips, a locked line's dialog and the one-time reveal.

#include <gtest/gtest.h>

#include <QInputMethodEvent>

#include "app/common/util/function.h"
#include "app/database/database.h"
#include "app/database/providers.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/actions/command_core.h"
#include "app/providers/actions/proxies.h"
#include "app/providers/actions/tests/action_fixture.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/platform_purchase.h"
#include "app/providers/state/groups.h"
#include "app/providers/tests/account_fixture.h"
#include "app/state.h"
#include "app/views/simple/line_list.h"
#include "app/views/simple/lines.h"
#include "app/views/tests/app_scopes.h"
#include "base/testing/scoped_temp_dir.h"
#include "engine/navigation/navigator.h"
#include "engine/scrolling/scrollable.h"
#include "engine/testing/view_tester.h"
#include "engine/text/editable_text.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/app_bar.h"
#include "orlith_ui/card.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/localizations.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/theme.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using namespace std::chrono_literals;

// Drives the lines page in a view tester, with provider state underneath and a scripted core that
// records the calls made to it. Setup signs in, stores the account's profile and publishes a
// catalog and two groups before a test mounts the page with show. Tests tap or type, call settle,
// and then read texts, card states, providers or call counts. Tester time and the account world's
// event loop advance separately, so settle runs both. Teardown takes the page down before the
// container it reads from, and both before the database pointer is cleared.
Proxy member(std::string name, std::string type = "Socks5") {
    Proxy p;
    p.name = std::move(name);
    p.type = std::move(type);
    return p;
}

class LinesViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ensureGuiApplication();
        AppLocalizations::load(*getLocaleForString(QStringLiteral("en")));
        // The path is captured by value, so the callback does not depend on the temporary path
        // object.
        database =
            std::make_unique<db::Database>([f = temp.path() / db::kDatabaseFileName] { return f; });
        db::setAppDatabase(database.get());
        setCommandShell(&shell);
        setStateUi(&ui);
        // Overrides replace the core with the scripted one and report start-up as finished.
        w = std::make_unique<testing::AccountWorld>(
            true, std::vector<reactive::Override>{commandCoreProvider.overrideWithValue(core),
                                                  initProvider.overrideWithValue(true)});
        // The catalog: the two core lines, and one that another plan unlocks.
        w->lineNames = {{"hk-1", "🇭🇰 Hong Kong 01"}, {"jp-1", "🇯🇵 Tokyo 01"}};
        // Reading the provider before login lets any work it queues finish on the loop first.
        c().read(db::profilesProvider);
        w->loop.runUntilIdle();
        w->run(w->account().login("demo@velquin.test", "pass"));
        w->loop.runUntilIdle();
        // The page shows the group only when the current profile is the account's, so a login
        // without a profile would make the later tests meaningless.
        ASSERT_TRUE(w->state().profileId);
        Profile profile = w->actions->profiles().front();
        c().notifier(db::profilesProvider).put(profile);
        w->loop.runUntilIdle();

        // The whole catalog is copied, extended and set again. The dereference relies on login
        // having filled it.
        PlatformLineCatalog catalog = *c().read(platformLinesProvider);
        PlatformLine seoul;
        seoul.key = "kr-1";
        seoul.name = "🇰🇷 Seoul 01";
        seoul.countryCode = "KR";
        // Without a plan Seoul would not be listed, as it is not in the group. The locked-line
        // test reads the 9 back.
        seoul.unlock = PlatformLinePlan{9, "Velquin Ultra", std::nullopt};
        catalog.lines.push_back(seoul);
        c().notifier(platformLinesProvider).set(catalog);

        Group autoGroup;
        autoGroup.type = GroupType::URLTest;
        autoGroup.name = "Auto";
        // Supplies the text "Now: Tokyo 01" on the automatic row, with the flag left out.
        autoGroup.now = "🇯🇵 Tokyo 01";
        autoGroup.all = {member("🇭🇰 Hong Kong 01"), member("🇯🇵 Tokyo 01")};
        Group proxy;
        proxy.name = "Proxy";
        proxy.hidden = false;
        proxy.testUrl = "https://t.test/";
        proxy.now = "🇭🇰 Hong Kong 01";
        // Seattle is in the group but not in the catalog, the reverse of Seoul, so both kinds of
        // mismatch are on the page.
        proxy.all = {member("Auto", "URLTest"), member("🇭🇰 Hong Kong 01"), member("🇯🇵 Tokyo 01"),
                     member("🇺🇸 Seattle 01")};
        c().notifier(groupsProvider).setState(std::vector<Group>{proxy, autoGroup});
        w->loop.runUntilIdle();
    }
    void TearDown() override {
        // Pending debounced calls go first; otherwise one could run after the container is gone.
        debouncer().cancelAll();
        tester.reset();
        w.reset();
        db::setAppDatabase(nullptr);
        setCommandShell(nullptr);
        setStateUi(nullptr);
    }

    // Valid only between SetUp and TearDown, which resets w.
    reactive::Container& c() { return *w->container; }

    // The default width gives room for more than one column; tests that need a single column pass
    // a narrower size.
    void show(engine::Size size = {1280, 880}) {
        tester = std::make_unique<engine::ViewTester>(size);
        tester->pumpView(testing::withAppScopes(c(), make<engine::Navigator>(navigatorOptions()),
                                                {.size = size}));
        settle();
    }
    static engine::Navigator::Options navigatorOptions() {
        engine::Navigator::Options o;
        // The route name is ignored, so the navigator's first route is already the lines page.
        o.onGenerateRoute = [](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<orlith::CardPageRoute>(
                [](engine::BuildContext&) { return make<SimpleLinesView>(); }, true, s);
        };
        return o;
    }
    // The first pump handles input and builds, the loop delivers what that queued, and the second
    // pump draws the result. This adds 200 ms of tester time, short enough that a debounced
    // selection is still waiting.
    void settle() {
        tester->pump(100ms);
        w->loop.runUntilIdle();
        tester->pump(100ms);
    }
    bool shows(const QString& text) const { return !tester->findByText(text).empty(); }
    // The top of the row titled `label`.
    double topOf(const QString& label) {
        // Gives -1 when the text is not found.
        const auto found = tester->findByText(label);
        return found.empty() ? -1 : tester->globalRect(found.front()).top();
    }
    // Whether the card holding `label` is drawn selected.
    bool selected(const QString& label) {
        for (engine::Element* card : tester->findByType<orlith::Card>()) {
            bool holds = false;
            std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
                // Matching the start of the text keeps the automatic row's "Now: Tokyo 01" from
                // counting as the Tokyo row.
                if (const auto* t = dynamic_cast<const engine::Text*>(&e.view()))
                    holds = holds || t->span.toPlainText().startsWith(label);
                e.visitChildren(visit);
            };
            visit(*card);
            // The first card that holds the label decides. A label found in no card gives false,
            // the same as an unselected one.
            if (holds)
                return static_cast<const orlith::Card&>(card->view()).options.selected;
        }
        return false;
    }
    engine::Element* button(const QString& tooltip) {
        for (engine::Element* e : tester->findByType<orlith::AppBarActionButton>())
            if (static_cast<const orlith::AppBarActionButton&>(e->view()).data.tooltip == tooltip)
                return e;
        return nullptr;
    }
    // The reference points into the button's current view, so fetch the button and its data again
    // after a rebuild.
    const orlith::IconButtonData& data(engine::Element* button) {
        return static_cast<const orlith::AppBarActionButton&>(button->view()).data;
    }
    // Replaces the search text as typing would.
    void type(const QString& text) {
        std::vector<engine::EditableTextState*> fields;
        for (engine::Element* e : tester->findByType<engine::EditableText>())
            if (auto* se = dynamic_cast<engine::StatefulElement*>(e))
                if (auto* s = dynamic_cast<engine::EditableTextState*>(&se->state()))
                    fields.push_back(s);
        // Exactly one field is expected, since the text goes to the first one found. A failed
        // assertion leaves only this helper, not the calling test.
        ASSERT_EQ(fields.size(), 1u);
        fields[0]->requestFocus();
        // With everything selected, the committed text replaces the old search instead of adding
        // to it.
        fields[0]->selectAll();
        QInputMethodEvent event;
        event.setCommitString(text);
        fields[0]->inputMethodEvent(event);
        settle();
    }
    // Counts calls since the fixture was made, not since the last tap.
    int selects() { return core->count("proxy.select"); }

    // Members are destroyed in reverse order, so the directory outlasts the database inside it,
    // and shell outlasts ui, which refers to it.
    base::ScopedTempDir temp{"velquin-lines-view"};
    std::unique_ptr<db::Database> database;
    std::shared_ptr<testing::ScriptedCore> core = std::make_shared<testing::ScriptedCore>();
    testing::RecordingShell shell;
    testing::ForwardingStateUi ui{shell};
    std::unique_ptr<testing::AccountWorld> w;
    std::unique_ptr<engine::ViewTester> tester;
};

TEST_F(LinesViewTest, TappingARowSelectsItThroughTheCoreAndMovesTheCheck) {
    show();
    EXPECT_TRUE(shows("Locations"));
    EXPECT_TRUE(shows("Automatic (recommended)"));
    EXPECT_TRUE(shows("Now: Tokyo 01"));
    EXPECT_TRUE(shows("Upgrade to unlock"));
    EXPECT_TRUE(selected("Hong Kong 01"));
    EXPECT_FALSE(selected("Tokyo 01"));

    tester->tap(tester->findByText("Tokyo 01").front());
    settle();
    // The check moves at once, before the core hears of the choice.
    EXPECT_TRUE(selected("Tokyo 01"));
    EXPECT_FALSE(selected("Hong Kong 01"));
    EXPECT_EQ(selects(), 0);  // debounced
    // Long enough for the debounce to run out; the loop then carries the call to the core.
    tester->pump(700ms);
    w->loop.runUntilIdle();
    EXPECT_EQ(selects(), 1);
}

TEST_F(LinesViewTest, TheDelayTestWaitsForTheCoreAndReordersOnlyWhenItEnds) {
    show({800, 880});  // one column
    engine::Element* test = button("Delay test");
    ASSERT_NE(test, nullptr);
    // An empty callback is what disables the button.
    EXPECT_FALSE(data(test).onPressed);  // the core is not connected
    EXPECT_FALSE(data(test).isLoading);

    c().notifier(coreStatusProvider).setState(CoreStatus::connected);
    // The handler gives no answer until release is called, which holds the test in its running
    // state for the checks below.
    core->handlers["proxy.testDelay"] = core->hang();
    settle();
    ASSERT_TRUE(data(button("Delay test")).onPressed);
    tester->tap(button("Delay test"));
    settle();
    EXPECT_TRUE(data(button("Delay test")).isLoading);
    EXPECT_FALSE(data(button("Delay test")).onPressed);
    EXPECT_TRUE(c().read(delayTestingGroupsProvider).count("Proxy"));
    EXPECT_GT(core->count("proxy.testDelay"), 0);
    EXPECT_FALSE(tester->findByType<orlith::ActivityIndicator>().empty());

    // Nothing is measured yet, so the rows keep the group's order, with Hong Kong above Seattle.
    const double hongKong = topOf("Hong Kong 01");
    const double seattle = topOf("Seattle 01");
    ASSERT_LT(hongKong, seattle);
    // Delays are stored by line and URL, so the URL has to be resolved through the provider as the
    // app does.
    const std::string url = c().read(realTestUrlProvider(std::string("https://t.test/")));
    // Seattle's 40 against Hong Kong's 300 would swap the two rows if the order were applied right
    // away.
    c().notifier(delayDataSourceProvider)
        .setDelays({{"🇺🇸 Seattle 01", url, 40}, {"🇭🇰 Hong Kong 01", url, 300}});
    settle();
    EXPECT_EQ(topOf("Hong Kong 01"), hongKong);  // results arrive; the order holds

    // Ending the test for the group lets the new delays take effect, though the core's calls are
    // still open.
    stopDelayTestingGroup(c(), "Proxy");
    settle();
    EXPECT_LT(topOf("Seattle 01"), topOf("Hong Kong 01"));
    // Lets the held calls finish while the container is still alive.
    core->release();
    w->loop.runUntilIdle();
}

TEST_F(LinesViewTest, SearchAndRegionChips) {
    show();
    ASSERT_FALSE(tester->findByKey(engine::valueKey("simple-region-filter")).empty());
    // Hong Kong, Tokyo, Seattle and the locked Seoul make 4; the automatic line is not counted.
    EXPECT_TRUE(shows("All 4"));

    type("tok socks5");  // name and type word
    EXPECT_TRUE(shows("Tokyo 01"));
    EXPECT_FALSE(shows("Hong Kong 01"));
    EXPECT_FALSE(shows("Automatic (recommended)"));
    // One match leaves a single region, and the chips go away.
    EXPECT_TRUE(tester->findByKey(engine::valueKey("simple-region-filter")).empty());

    // Blanks hold no word to match, so no line is filtered out, but the text still counts as not
    // empty.
    type("   ");
    EXPECT_TRUE(shows("Hong Kong 01"));
    EXPECT_TRUE(shows("Seattle 01"));
    EXPECT_FALSE(shows("Automatic (recommended)"));  // hidden while the text is not empty

    tester->tap(tester->find(tester->findByKey(engine::valueKey("simple-line-clear"))));
    settle();
    EXPECT_TRUE(shows("Automatic (recommended)"));

    // A chosen region whose lines the search removes: every region shows until they return.
    tester->tap(tester->find(tester->findByKey(engine::valueKey(LineRegion::northAmerica))));
    settle();
    EXPECT_TRUE(shows("Seattle 01"));
    EXPECT_FALSE(shows("Tokyo 01"));
    type("g 01");  // only Hong Kong has a "g": the chosen region has no lines
    EXPECT_FALSE(shows("Seattle 01"));
    EXPECT_TRUE(shows("Hong Kong 01"));
    // Every line has "01" in its name, so only the region, kept since the tap, narrows the list.
    type("01");  // back: the region applies again
    EXPECT_TRUE(shows("Seattle 01"));
    EXPECT_FALSE(shows("Tokyo 01"));

    type("nothing like it");
    EXPECT_TRUE(shows("No matching results"));
    // The search field must stay when nothing matches, or the text could not be changed or
    // cleared.
    EXPECT_FALSE(tester->findByKey(engine::valueKey("simple-line-search")).empty());
}

TEST_F(LinesViewTest, ALockedLineAsksAndSetsThePlanBeforeTheStoreOpens) {
    show();
    // One answer is used per dialog, in order: the first tap is declined, the second accepted.
    shell.answers = {false, true};
    tester->tap(tester->findByText("Seoul 01").front());
    settle();
    ASSERT_EQ(shell.titles.size(), 1u);
    EXPECT_EQ(shell.titles[0], "Upgrade plan");
    // Declining must leave no plan request behind.
    EXPECT_FALSE(c().read(storePlanRequestProvider));

    tester->tap(tester->findByText("Seoul 01").front());
    settle();
    // 9 is the id of the plan that unlocks Seoul in SetUp.
    EXPECT_EQ(c().read(storePlanRequestProvider), 9);
}

TEST_F(LinesViewTest, TheSelectedLineIsRevealedOnce) {
    // Enough lines that the selection sits far below the fold in one column.
    std::vector<Group> groups = c().read(groupsProvider);
    // The numbers 100 to 159 give 60 distinct names. None is measured, so they keep input order
    // and push the line added next far down the list.
    for (int i = 0; i < 60; ++i)
        groups[0].all.push_back(member("🇩🇪 Berlin " + std::to_string(100 + i)));
    groups[0].all.push_back(member("🇦🇷 Buenos Aires 01"));
    c().notifier(groupsProvider).setState(groups);
    // The choice goes through the selection map; the group's own now still names Hong Kong.
    c().notifier(proxiesActionProvider).updateCurrentSelectedMap("Proxy", "🇦🇷 Buenos Aires 01");
    w->loop.runUntilIdle();
    show({700, 800});
    // Finding and scrolling to a distant row can take several frames, so the page is settled
    // repeatedly.
    for (int i = 0; i < 4; ++i)
        settle();
    const auto row = tester->findByText("Buenos Aires 01");
    ASSERT_FALSE(row.empty());
    const engine::Rect rect = tester->globalRect(row.front());
    // Both bounds together mean the whole text lies inside the 800-high window.
    EXPECT_GT(rect.top(), 0);
    EXPECT_LT(rect.bottom(), 800);

    // Not again: back at the top, a later rebuild leaves the scroll where it is.
    engine::ScrollableState* scroll = engine::Scrollable::maybeOf(*row.front());
    ASSERT_NE(scroll, nullptr);
    scroll->position()->jumpTo(0);
    // Changing the selection forces the rebuild that could trigger a second reveal.
    c().notifier(proxiesActionProvider).updateCurrentSelectedMap("Proxy", "🇭🇰 Hong Kong 01");
    settle();
    settle();
    EXPECT_EQ(scroll->position()->pixels(), 0);
}

}  // namespace
}  // namespace velquin
