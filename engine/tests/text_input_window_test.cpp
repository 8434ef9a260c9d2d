// The window's side of input methods: queries and compositions sent to the window reach
// the attached field, and the caret rectangle it reports is in window coordinates.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QInputMethodQueryEvent>

#include "engine/embedding/window_host.h"
#include "engine/testing/view_tester.h"
#include "engine/text/editable_text.h"
#include "engine/views/basic.h"

namespace engine {
namespace {

// The order matters here: attach, query, compose, commit, detach. The text starts as "ab" with the
// caret expected after it, so each later range and string counts from offset 2.
TEST(TextInputWindowTest, InputMethodEventsToTheWindowReachTheField) {
    ensureGuiApplication();
    auto controller = TextEditingController::withText("ab");
    EditableTextOptions o;
    o.controller = controller;
    o.autofocus = true;
    // Obscured text is what makes the hidden and sensitive hints below expected.
    o.obscureText = true;
    WindowHost window(Size(300, 100));
    window.setRootView(make<Padding>(EdgeInsets::all(20), make<EditableText>(std::move(o))));
    window.show();
    QElapsedTimer clock;
    clock.start();
    // The field attaches its input client while events are processed, so the test pumps them for
    // at most five seconds and then asserts, rather than hanging.
    while (!TextInput::instance().client() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_NE(TextInput::instance().client(), nullptr);

    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints | Qt::ImCursorRectangle);
    QCoreApplication::sendEvent(&window, &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    EXPECT_TRUE(Qt::InputMethodHints(query.value(Qt::ImHints).toInt())
                    .testFlags(Qt::ImhHiddenText | Qt::ImhSensitiveData));
    QRectF caret = query.value(Qt::ImCursorRectangle).toRectF();
    EXPECT_GT(caret.left(), 20);  // past the padding and the two characters
    EXPECT_GE(caret.top(), 20);

    // The preedit character takes part in the composing range: one character after "ab" gives 2 to
    // 3.
    QInputMethodEvent preedit(QStringLiteral("c"), {});
    QCoreApplication::sendEvent(&window, &preedit);
    EXPECT_EQ(controller->value().composing, (TextRange{2, 3}));
    // The commit replaces the preedit instead of following it: "abC", not "abcC".
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("C"));
    QCoreApplication::sendEvent(&window, &commit);
    EXPECT_EQ(controller->text(), "abC");
    EXPECT_FALSE(controller->value().isComposing());
    // With the field gone from the tree, its client has to detach, again within a bounded wait.
    window.setRootView(make<SizedBox>(1, 1));
    clock.restart();
    while (TextInput::instance().client() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(TextInput::instance().client(), nullptr);
}

}  // namespace
}  // namespace engine
