/*
 * Drives the app's dialogs, banners and link prompt through a complete view tree in an 800 by 600
 * window. Each test starts a dialog task, settles the loop and the frames so the dialog is on
 * screen, answers by tap, key or semantics action, and then checks the task's result. The fixture
 * replaces the URL launcher with one that records, and keeps a button on the page behind so tests
 * can tell whether the dialog really covers it.
 */
#include <gtest/gtest.h>

#include "app/common/shell/dialog.h"
#include "app/common/shell/root_navigator.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/l10n/locale.h"
#include "base/log.h"
#include "base/virtual_loop.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/localizations.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/tests/shown_text.h"

namespace velquin {
namespace {

// Sets up one app per test and holds what the tests observe: the log, the launched addresses and
// the taps that got through to the page. The loop runs the dialogs' tasks and the tester the
// frames, so the helpers below advance both.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLocalizations::load(*getLocaleForString(QStringLiteral("en")));
        orlith::ThemeData::Options t;
        t.colorScheme = orlith::seededColorScheme(orlith::Brightness::light,
                                                  orlith::Color::fromArgb32(0xFFF47735));
        orlith::OrlithApp::Options o;
        // Puts the shared key on this app's navigator, so code that knows only the key finds it.
        o.navigatorKey = rootNavigatorKey();
        o.theme = orlith::ThemeData::create(t);
        orlith::LabelButtonOptions behind;
        // Counts taps that reach the page. The button is at the bottom right, well away from the
        // corner tapBarrier uses.
        behind.onTap = [this] { ++behindTaps; };
        o.home = engine::make<engine::Align>(
            engine::Alignment::bottomRight(),
            engine::make<orlith::TextButton>(behind, engine::text(QStringLiteral("Behind"))));
        o.stackBanners = true;
        // The kit's texts (the barrier's "Close") as the app's root view gives them.
        o.localizationsDelegates = {orlith::uiLocalizationsDelegate(
            [](const QString&) { return true; },
            [](const QString&) -> orlith::UiLocalizationsPtr {
                return AppUiLocalizationsDelegate().load(*getLocaleForString(QStringLiteral("en")));
            })};
        tester.pumpView(engine::make<orlith::OrlithApp>(std::move(o)));
        tester.pumpAndSettle();
        // Records the address instead of opening a browser and answers with launcherAnswer, which
        // a test can set to false to act out a failed launch.
        dialogs().setUrlLauncher([this](QString url) -> base::Task<bool> {
            launched.push_back(url);
            co_return launcherAnswer;
        });
    }
    void TearDown() override {
        // The launcher captured this fixture, so it is taken out before the fixture is destroyed.
        dialogs().setUrlLauncher({});
        // Replacing the app with an empty box unmounts its views while the tester and the loop
        // still exist.
        tester.pumpView(engine::make<engine::SizedBox>(1.0, 1.0));
        tester.pumpAndSettle();
    }

public:
    void settle() {
        // The loop goes first, so a task can open or close its dialog before the frames that show
        // the change are pumped.
        loop.runUntilIdle();
        tester.pumpAndSettle();
    }
    bool shows(const QString& text) { return orlith::testing::showsText(tester, text); }
    void tapText(const QString& text) {
        auto* e = tester.find(tester.findByText(text));
        // A failed assertion here leaves only this helper, so the calling test carries on without
        // the tap.
        ASSERT_NE(e, nullptr) << text.toStdString();
        tester.tap(e);
        glance();
    }
    // A few frames, short of a banner's time on screen (settling would outlast it).
    void glance() {
        loop.runUntilIdle();
        tester.pump();
        tester.pump(std::chrono::milliseconds(400));
        loop.runUntilIdle();
    }
    // A tap on the barrier, far from the dialog.
    void tapBarrier() {
        tester.tapAt({5, 5});
        settle();
    }

    base::VirtualLoop loop;
    engine::ViewTester tester{{800, 600}};
    base::RecordingLogSink logs;
    std::vector<QString> launched;
    bool launcherAnswer = true;
    int behindTaps = 0;
};

// A node's name as a screen reader reads it: its label, else the labels inside it.
QString nameOf(const engine::SemanticsNode& n) {
    // A node's own label wins; only an unlabelled node is named by its children, recursively. A
    // button whose text is in a child node is therefore named by that text.
    if (!n.config.label.isEmpty())
        return n.config.label;
    QStringList parts;
    for (const auto& c : n.children)
        parts << nameOf(*c);
    // Nameless children would otherwise leave extra blanks in the joined name.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

// The button named `name` in the semantics tree, or null.
const engine::SemanticsNode* buttonNode(const engine::SemanticsNode* root, const QString& name) {
    auto found = root->findAll(
        [&](const engine::SemanticsNode& n) { return n.config.isButton && nameOf(n) == name; });
    return found.empty() ? nullptr : found.front();
}

// The names of the nodes that have the keyboard focus.
QStringList focusedNames(const engine::SemanticsNode* root) {
    QStringList names;
    for (const auto* n :
         root->findAll([](const engine::SemanticsNode& n) { return n.config.isFocused; }))
        names << nameOf(*n);
    return names;
}

// Shows the same question three times and ends it in the three possible ways. Dismissing gives
// nullopt, which is kept apart from the false that Cancel gives.
TEST_F(DialogsTest, AQuestionHasTipCancelAndConfirmByDefault) {
    struct Case {
        std::function<void(DialogsTest&)> act;
        std::optional<bool> result;
    };
    const Case cases[] = {
        {[](DialogsTest& t) { t.tapText("Cancel"); }, false},
        {[](DialogsTest& t) { t.tapText("Confirm"); }, true},
        {[](DialogsTest& t) { t.tapBarrier(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        // The task is kept while the dialog is open; its result can be read only once an answer
        // has completed it.
        auto task = dialogs().showMessage(plainMessage("Delete it?"));
        settle();
        EXPECT_TRUE(shows("Tip"));
        EXPECT_TRUE(shows("Delete it?"));
        EXPECT_TRUE(shows("Cancel"));
        c.act(*this);
        // The answer is available as soon as the button is tapped, before the dialog has finished
        // fading out.
        ASSERT_TRUE(task.done());
        EXPECT_EQ(task.result(), c.result);
        settle();  // its fade
        EXPECT_FALSE(shows("Delete it?"));
    }
}

// A screen reader meets a modal dialog named by its title whose answers are buttons it can
// press, with the page behind out of its reach; the keyboard starts on the default answer
// (on Cancel when the question is destructive), moves between the answers with Tab and
// answers with Return, and Escape dismisses.
TEST_F(DialogsTest, AQuestionIsAnsweredFromTheKeyboardOrAScreenReader) {
    struct Case {
        const char* name;
        bool destructive;
        QString startsOn;
        std::vector<int> keys;
        std::optional<bool> result;
    };
    // With two answers, one Tab from Confirm lands on Cancel and a second returns to Confirm. The
    // third case ends with Key_Enter, so both Return and Enter are covered.
    const Case cases[] = {
        {"Return on the default answer", false, "Confirm", {Qt::Key_Return}, true},
        {"Tab to Cancel, then Return", false, "Confirm", {Qt::Key_Tab, Qt::Key_Return}, false},
        {"Tab there and back", false, "Confirm", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Enter}, true},
        {"Escape dismisses", false, "Confirm", {Qt::Key_Escape}, std::nullopt},
        {"destructive: Return keeps it", true, "Cancel", {Qt::Key_Return}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageOptions options;
        options.destructive = c.destructive;
        auto task = dialogs().showMessage(plainMessage("Delete it?"), options);
        settle();
        const engine::SemanticsNode* tree = tester.semantics();
        // The dialog is the single node that both bounds the route and gives it its name; a second
        // match would mean the page behind is still exposed as a route.
        auto dialog = tree->findAll([](const engine::SemanticsNode& n) {
            return n.config.scopesRoute && n.config.namesRoute;
        });
        ASSERT_EQ(dialog.size(), 1u);
        EXPECT_EQ(dialog[0]->config.label, "Tip");
        EXPECT_EQ(buttonNode(tree, "Behind"), nullptr) << "the page behind is hidden";
        for (const char* answer : {"Cancel", "Confirm"}) {
            const engine::SemanticsNode* b = buttonNode(tree, answer);
            // Stops before the pointer is used when an answer is missing from the tree.
            ASSERT_NE(b, nullptr) << answer;
            EXPECT_TRUE(b->hasAction(engine::SemanticsAction::tap)) << answer;
        }
        // Comparing the whole list also proves that nothing else reports the focus, neither a
        // wrapper around the button nor the page behind.
        EXPECT_EQ(focusedNames(tree), QStringList{c.startsOn}) << "one stop, on the button";
        for (int key : c.keys) {
            // Keys go one at a time with a settle after each, so the focus has moved before the
            // next key arrives.
            tester.sendKey(key);
            settle();
        }
        ASSERT_TRUE(task.done());
        EXPECT_EQ(task.result(), c.result);
        // Reads the tree again, as the earlier one was taken with the dialog open; the page has to
        // be within reach once more.
        EXPECT_NE(buttonNode(tester.semantics(), "Behind"), nullptr);
    }
    // Pressed through the tree.
    auto task = dialogs().showMessage(plainMessage("Delete it?"));
    settle();
    const engine::SemanticsNode* confirm = buttonNode(tester.semantics(), "Confirm");
    ASSERT_NE(confirm, nullptr);
    // Presses the button by its node id, with no position involved, the way assistive technology
    // does.
    EXPECT_TRUE(tester.performSemanticsAction(confirm->id, engine::SemanticsAction::tap));
    settle();
    ASSERT_TRUE(task.done());
    EXPECT_EQ(task.result(), true);
    // None of the answers above may have fallen through to the page.
    EXPECT_EQ(behindTaps, 0);
}

// An alert that cannot be dismissed stays through a tap on the barrier and through Escape.
TEST_F(DialogsTest, AnAlertHasOneButtonAndMayRefuseTheBarrier) {
    // The last argument turns dismissal off; the title replaces the default "Tip".
    auto task = dialogs().showAlert(plainMessage("Read this"), "Notice", false);
    settle();
    EXPECT_TRUE(shows("Notice"));
    EXPECT_FALSE(shows("Cancel"));
    tapBarrier();
    EXPECT_FALSE(task.done()) << "not dismissible";
    tester.sendKey(Qt::Key_Escape);
    settle();
    EXPECT_FALSE(task.done()) << "not by Escape either";
    // The button is the one way left to complete the task, and an alert's confirmation gives true.
    tapText("Confirm");
    ASSERT_TRUE(task.done());
    EXPECT_EQ(task.result(), true);
}

TEST_F(DialogsTest, ALongMessageScrollsAndKeepsItsButtonsInTheWindow) {
    QString text;
    // 80 times 55 characters is 4400, meant to need more height than the window's 600.
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("A line of the release notes, long enough to wrap once. ");
    auto task = dialogs().showMessage(plainMessage(text), {});
    settle();
    for (const QString& label : {QStringLiteral("Tip"), QStringLiteral("Confirm")}) {
        auto* e = tester.find(tester.findByText(label));
        ASSERT_NE(e, nullptr) << label.toStdString();
        // Checks the title's and the button's rectangles against the window: a message that pushed
        // either of them out would give a top below 0 or a bottom above 600.
        const engine::Rect r = tester.globalRect(e);
        EXPECT_GE(r.top(), 0) << label.toStdString();
        EXPECT_LE(r.bottom(), 600) << label.toStdString();
    }
    // The button has to work as well as fit, so the dialog is closed by tapping it.
    tapText("Confirm");
    ASSERT_TRUE(task.done());
    EXPECT_EQ(task.result(), true);
}

TEST_F(DialogsTest, BannersLogAndShowButAnEmptyOneDoesNothing) {
    dialogs().showBanner("");
    dialogs().showBanner("Saved", BannerLevel::success);
    // Only a few frames: a full settle would run past the banner's time and it would be gone
    // before the check.
    glance();
    // Exactly one entry, so the empty banner was not logged either.
    EXPECT_EQ(logs.texts(), (std::vector<std::string>{"[APP] banner: Saved"}));
    EXPECT_TRUE(shows("Saved"));
}

TEST_F(DialogsTest, OnlyWebLinksReachTheBrowserAfterConsent) {
    struct Case {
        QString url;
        bool consent;
        bool launches;
        bool errorBanner;
    };
    // The first two cases differ only in the consent. The last has a web scheme but no host, which
    // is refused like the file and script addresses.
    const Case cases[] = {
        {"https://www.velquin.test/help", true, true, false},
        {"https://www.velquin.test/help", false, false, false},
        {"file:///etc/passwd", true, false, true},
        {"javascript:alert(1)", true, false, true},
        {"http://", true, false, true},
    };
    for (const Case& c : cases) {
        // The list belongs to the fixture, so an address from the case before would count as a
        // launch here.
        launched.clear();
        auto task = dialogs().openUrl(c.url);
        settle();
        // The question is shown for refused addresses too; those fail only after "Go".
        EXPECT_TRUE(shows("External link"));
        tapText(c.consent ? "Go" : "Cancel");
        ASSERT_TRUE(task.done());
        EXPECT_EQ(!launched.empty(), c.launches) << c.url.toStdString();
        // The error follows a consent that could not be carried out; cancelling shows none.
        EXPECT_EQ(shows("Unable to contact the platform. Please try again."), c.errorBanner)
            << c.url.toStdString();
        // Outlasts the error banner, so the next case does not find the old one still on screen.
        tester.pump(std::chrono::seconds(10));
        settle();
    }
    // The address is valid this time, so the error can come only from the launcher's answer.
    launcherAnswer = false;
    auto task = dialogs().openUrl("https://www.velquin.test/");
    settle();
    tapText("Go");
    EXPECT_TRUE(shows("Unable to contact the platform. Please try again."))
        << "a launcher that fails is an error too";
}

}  // namespace
}  // namespace velquin
