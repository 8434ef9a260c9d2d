/*
 * Drives the start-up error page through a view tester and checks what it shows, copies, clears
 * and exits. The fixture mounts the page with counting callbacks in place of the real clear and
 * exit operations, so a test taps a button, pumps time forward and then reads the counters, the
 * fake clipboard or the views. Nothing settles without a pump: each tap is followed by one before
 * its effect is checked. The tests cover the wording of the error, the question before clearing,
 * the busy and failed states, and the layout by window width.
 */
#include "app/pages/error.h"

#include <gtest/gtest.h>

#include "app/common/platform_config_loader.h"
#include "base/completer.h"
#include "engine/services/clipboard.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/tests/shown_text.h"
#include "platform/secure_storage.h"

namespace velquin {
namespace {

using engine::make;

// GoogleTest makes a new fixture for each test, so the counters start at 0 and the clipboard and
// gate are not shared between tests.
class InitErrorPageTest : public ::testing::Test {
protected:
    // Runs after the members below are constructed, so work that needs the application belongs in
    // show() or in a test body, not in a member's initializer.
    void SetUp() override { engine::ensureGuiApplication(); }

    // Mounts the page with both operations given. A test can call it again to replace the page in
    // the same tester. The callbacks read clearGate and clearFails when they run, so these may be
    // set after show() but must be set before Confirm is tapped.
    void show(QString error = QStringLiteral("config: missing file"),
              QString stack = QStringLiteral("#0 main\n#1 start"),
              std::exception_ptr cause = nullptr) {
        tester.pumpView(make<InitErrorApp>(
            std::move(error), std::move(stack),
            [this]() -> base::Task<void> {
                // Counted before the gate, so a test sees that the clear has begun while it is
                // still held open.
                ++clears;
                // With a gate the coroutine suspends here until the test completes it; without one
                // it goes straight on. The lambda's captured pointer lives in the lambda object,
                // not in the coroutine, so that object has to outlive the wait.
                if (clearGate)
                    co_await clearGate->task();
                if (clearFails)
                    throw std::runtime_error("disk is read-only");
            },
            [this]() -> base::Task<void> {
                ++exits;
                co_return;
            },
            std::move(cause)));
        tester.pump(std::chrono::milliseconds(500));
    }
    engine::Element* button(const char* key) {
        return tester.find(tester.findByKey(
            std::make_shared<engine::ValueKey<QString>>(QString::fromLatin1(key))));
    }
    // False for a disabled button and also for one that is not there. The key must belong to a
    // LabelButton, since the cast is unchecked.
    bool enabled(const char* key) {
        auto* e = button(key);
        return e && static_cast<const orlith::LabelButton&>(e->view()).options.onTap != nullptr;
    }
    bool showsText(const QString& text) { return orlith::testing::showsText(tester, text); }
    void tapText(const QString& text) {
        tester.tap(tester.find(tester.findByText(text)));
        tester.pump(std::chrono::milliseconds(400));
    }
    // Reads the last fade transition in the tree, taking it to be the notice's; a new fade placed
    // after it would be read instead. No fade at all counts as 0, the same as one that has fully
    // faded out.
    double noticeOpacity() {
        auto found = tester.findByType<engine::FadeTransition>();
        if (found.empty())
            return 0;
        return static_cast<const engine::FadeTransition&>(found.back()->view()).opacity->value();
    }

    engine::ViewTester tester{{900, 700}};
    engine::FakeClipboard clipboard;
    // Declared after the clipboard it refers to, so it is built later and destroyed earlier.
    engine::ClipboardOverride clipboardOverride{clipboard};
    int clears = 0;
    int exits = 0;
    bool clearFails = false;
    // Null unless a test wants to hold the clear operation in its busy state.
    std::shared_ptr<base::Completer<>> clearGate;
};

TEST_F(InitErrorPageTest, CopyPutsTheFramedDetailsOnTheClipboardAndTheNoticeRestartsItsTime) {
    // The framing alone leaves an empty error empty: "ERROR" is followed by a blank line where the
    // text would be. Putting "No data" for a missing stack is the page's work, not this
    // function's.
    EXPECT_EQ(InitErrorScreen::detailsText("", "trace"),
              "=== ERROR ===\n\n\n=== STACK TRACE ===\ntrace");
    show();
    tester.tap(button("init-error-copy"));
    tester.pump(std::chrono::milliseconds(300));
    EXPECT_EQ(clipboard.text(),
              "=== ERROR ===\nconfig: missing file\n\n=== STACK TRACE ===\n#0 main\n#1 start");
    EXPECT_TRUE(showsText("Copied successfully"));
    EXPECT_DOUBLE_EQ(noticeOpacity(), 1.0);
    tester.pump(std::chrono::seconds(3));
    tester.tap(button("init-error-copy"));
    tester.pump(std::chrono::seconds(3));
    // 6.3 s after the first press, 3 s after the second: still shown.
    EXPECT_DOUBLE_EQ(noticeOpacity(), 1.0);
    // Now 4.3 s after the second press, so the restarted time has run out as well.
    tester.pump(std::chrono::milliseconds(1300));
    EXPECT_DOUBLE_EQ(noticeOpacity(), 0.0);
}

TEST_F(InitErrorPageTest, TheCauseShowsAsItsUserFacingTextAndAMissingStackAsNone) {
    // The message passed starts with a small "the" and the expected text with a capital, so a
    // match shows that the text came from the cause and not from the message.
    show("the keyring did not answer within 10 s: unlock or restart it", QString(),
         std::make_exception_ptr(platform::SecureStorageNoAnswer("silent", 10)));
    const QString text =
        QStringLiteral("The keyring did not answer within 10 s: unlock or restart it");
    std::vector<QString> shown;
    for (engine::Element* e : tester.findByType<orlith::SelectableText>())
        shown.push_back(
            static_cast<const orlith::SelectableText&>(e->view()).options.data.value_or(""));
    EXPECT_EQ(shown, (std::vector<QString>{text, "No data"}));
    tester.tap(button("init-error-copy"));
    tester.pump(std::chrono::milliseconds(300));
    EXPECT_EQ(clipboard.text(), InitErrorScreen::detailsText(text, "No data"));
}

// A failed platform configuration step shows the catalogue's text, not the loader's message.
TEST_F(InitErrorPageTest, AConfigurationFailureShowsTheCataloguesText) {
    const std::pair<std::exception_ptr, QString> cases[] = {
        {std::make_exception_ptr(PlatformConfigLoadError(
             PlatformConfigFailure::fileMissing, "Specified platform configuration is missing")),
         QStringLiteral("The platform configuration file given at start-up does not exist.")},
        {std::make_exception_ptr(PlatformFormatError("Expected a platform JSON object")),
         QStringLiteral("The platform configuration could not be read.")},
    };
    // Comparing the whole list also proves that neither "English message" nor the exception's own
    // text appears as an extra entry.
    for (const auto& [cause, text] : cases) {
        show("English message", QString(), cause);
        std::vector<QString> shown;
        for (engine::Element* e : tester.findByType<orlith::SelectableText>())
            shown.push_back(
                static_cast<const orlith::SelectableText&>(e->view()).options.data.value_or(""));
        EXPECT_EQ(shown, (std::vector<QString>{text, "No data"}));
    }
}

// An error that no message of the app words shows the app's sentence for an unknown error, in
// the page's language, with the error's own (English) text beneath as the detail; Copy takes
// both.
TEST_F(InitErrorPageTest, AnUnknownErrorShowsTheAppsSentenceWithItsRawTextAsTheDetail) {
    show("database is locked", QString(),
         std::make_exception_ptr(std::runtime_error("database is locked")));
    std::vector<QString> shown;
    for (engine::Element* e : tester.findByType<orlith::SelectableText>())
        shown.push_back(
            static_cast<const orlith::SelectableText&>(e->view()).options.data.value_or(""));
    // Three entries here against two for a known cause: the raw text gets its own entry, and Copy
    // joins it to the sentence with a line break.
    EXPECT_EQ(shown, (std::vector<QString>{"Unknown error", "database is locked", "No data"}));
    tester.tap(button("init-error-copy"));
    tester.pump(std::chrono::milliseconds(300));
    EXPECT_EQ(clipboard.text(),
              InitErrorScreen::detailsText("Unknown error\ndatabase is locked", "No data"));
}

TEST_F(InitErrorPageTest, ClearDataAsksFirstThenClearsOnceAndExits) {
    show();
    tester.tap(button("init-error-clear"));
    tester.pump(std::chrono::milliseconds(400));
    ASSERT_TRUE(
        showsText("This deletes all profiles, settings, and local data, then closes the "
                  "app. Open it again to start fresh."));
    // Cancelling must leave the operation uncalled and both buttons usable, so that the second
    // round below starts from the same state.
    tapText("Cancel");
    EXPECT_EQ(clears, 0);
    EXPECT_TRUE(enabled("init-error-clear"));
    EXPECT_TRUE(enabled("init-error-exit"));

    // Holds the clear open after Confirm; without it the operation would finish at once and the
    // busy state could not be observed.
    clearGate = std::make_shared<base::Completer<>>();
    tester.tap(button("init-error-clear"));
    tester.pump(std::chrono::milliseconds(400));
    tapText("Confirm");
    EXPECT_EQ(clears, 1);
    // Busy: Clear data and Exit wait, Copy still works.
    EXPECT_FALSE(enabled("init-error-clear"));
    EXPECT_FALSE(enabled("init-error-exit"));
    EXPECT_TRUE(enabled("init-error-copy"));
    EXPECT_EQ(exits, 0);
    // Only now may the exit follow. The clear count is read again to show that finishing did not
    // run it a second time.
    clearGate->complete();
    tester.pump(std::chrono::milliseconds(100));
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(exits, 1);
}

TEST_F(InitErrorPageTest, EscapeClosesTheClearDataQuestion) {
    show();
    tester.tap(button("init-error-clear"));
    tester.pump(std::chrono::milliseconds(400));
    const QString ask = QStringLiteral(
        "This deletes all profiles, settings, and local data, then closes the app. Open it again "
        "to start fresh.");
    ASSERT_TRUE(showsText(ask));
    tester.sendKey(Qt::Key_Escape);
    tester.pump(std::chrono::milliseconds(400));
    tester.pumpAndSettle();
    EXPECT_FALSE(showsText(ask));
    EXPECT_EQ(clears, 0);
    EXPECT_EQ(exits, 0);
}

TEST_F(InitErrorPageTest, AFailedClearSaysWhyAndGivesTheButtonsBack) {
    clearFails = true;
    show();
    tester.tap(button("init-error-clear"));
    tester.pump(std::chrono::milliseconds(400));
    tapText("Confirm");
    EXPECT_EQ(clears, 1);
    // The exit belongs to a successful clear only; after a failure the page stays so the user can
    // read the reason and try again.
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(showsText("Couldn't clear the data: disk is read-only"));
    EXPECT_TRUE(enabled("init-error-clear"));
    EXPECT_TRUE(enabled("init-error-exit"));
}

// The page of a start that another instance did not take: the data is that instance's, so
// nothing offers to clear it; Copy and Exit work as ever.
TEST_F(InitErrorPageTest, WithoutAClearDataOperationThereIsNoClearDataButton) {
    // Mounted directly because show() always supplies a clear operation; the empty action is what
    // removes the button.
    tester.pumpView(
        make<InitErrorApp>(QStringLiteral("Velquin VPN is already running but does not answer."),
                           QString(), InitErrorAction(), [this]() -> base::Task<void> {
                               ++exits;
                               co_return;
                           }));
    tester.pump(std::chrono::milliseconds(500));
    EXPECT_EQ(button("init-error-clear"), nullptr);
    std::vector<QString> shown;
    for (engine::Element* e : tester.findByType<orlith::SelectableText>())
        shown.push_back(
            static_cast<const orlith::SelectableText&>(e->view()).options.data.value_or(""));
    EXPECT_EQ(shown.front(), QStringLiteral("Velquin VPN is already running but does not answer."));
    ASSERT_TRUE(enabled("init-error-copy"));
    tester.tap(button("init-error-exit"));
    tester.pump(std::chrono::milliseconds(400));
    EXPECT_EQ(exits, 1);
}

TEST_F(InitErrorPageTest, ANarrowWindowStacksTheButtonsAtTheEnd) {
    tester.setSize({900, 700});
    show();
    // Measures at the moment of the call, so it gives the positions for the window size then in
    // force.
    const auto wide = [&](const char* key) { return tester.globalRect(button(key)); };
    EXPECT_DOUBLE_EQ(wide("init-error-clear").top(), wide("init-error-exit").top());
    EXPECT_LT(wide("init-error-clear").right(), wide("init-error-copy").left());

    // Resizes the page already mounted, so this also checks that the layout follows a change of
    // width without a new page.
    tester.setSize({240, 700});
    tester.pump(std::chrono::milliseconds(100));
    const auto clear = tester.globalRect(button("init-error-clear"));
    const auto copy = tester.globalRect(button("init-error-copy"));
    const auto exit = tester.globalRect(button("init-error-exit"));
    EXPECT_LT(clear.bottom(), copy.top());
    EXPECT_LT(copy.bottom(), exit.top());
    // Right edges are compared because the buttons may differ in width; half a pixel is allowed
    // for rounding.
    EXPECT_NEAR(clear.right(), exit.right(), 0.5);
    EXPECT_NEAR(copy.right(), exit.right(), 0.5);
}

}  // namespace
}  // namespace velquin
