// A swipe as real mouse events on a window drags a card page back and pops it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include "base/qt_executor.h"
#include "engine/embedding/window_host.h"
#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/tests/qt_app.h"
#include "orlith_ui/theme.h"

namespace orlith {
namespace {

using engine::make;
using engine::Offset;
using engine::ViewPtr;

// Runs the real event loop until the condition holds or the time is up. The condition is tested
// first, so one that already holds returns at once, and once more at the end, so a change made by
// the last batch of events still counts.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

void send(engine::WindowHost& window, QEvent::Type type, Offset at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, window.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    // sendEvent delivers before it returns, so the event can live on the stack.
    QCoreApplication::sendEvent(&window, &e);
}

ViewPtr page(const QString& label, engine::BuildContext** context = nullptr) {
    // The label is copied because the builder runs later than this call. The context pointer is
    // written on each build, so its target has to outlive the view.
    return make<engine::Builder>([label, context](engine::BuildContext& c) -> ViewPtr {
        if (context) {
            *context = &c;
        }
        return make<engine::ColoredBox>(engine::colorFromArgb(0xFFFFFFFF),
                                        make<engine::Center>(engine::text(label)));
    });
}

TEST(DragBackWindowTest, ASwipeToTheTrailingEdgePopsACardPage) {
    testing::ensureQtApp();
    // Declared before the window and therefore destroyed after it, as is home, which the page's
    // builder writes to.
    base::QtExecutor executor;
    const engine::Size size(480, 640);
    engine::BuildContext* home = nullptr;
    ViewPtr homePage = page("home", &home);
    engine::Navigator::Options o;
    o.onGenerateRoute = [homePage](const engine::RouteSettings& s) -> engine::RoutePtr {
        return std::make_shared<CardPageRoute>(
            [homePage](engine::BuildContext&) { return homePage; }, true, s);
    };
    MediaQueryData media;
    media.size = size;
    engine::WindowHost window(size);
    // The media data, the ViewScope and the window are all given the same size. The left-to-right
    // direction makes the right edge the trailing one, which the swipe below relies on.
    window.setRootView(make<MediaQuery>(
        media, make<Theme>(ThemeData::create(), make<engine::Directionality>(
                                                    engine::TextDirection::ltr,
                                                    make<ViewScope>(size, true, engine::Size(),
                                                                    make<engine::Navigator>(o))))));
    window.show();
    // The context exists only after the first build, which needs events to be processed, so the
    // navigator cannot be looked up before this.
    ASSERT_TRUE(waitFor([&] { return home != nullptr; }));
    engine::NavigatorState* nav = engine::Navigator::of(*home);
    ASSERT_NE(nav, nullptr);
    // Keeping a shared pointer lets the test read the card's animation after the navigator has
    // dropped the route.
    auto card =
        std::make_shared<CardPageRoute>([](engine::BuildContext&) { return page("details"); });
    nav->push(card);
    // The swipe has to begin on a card that has fully arrived. The animation pointer is checked
    // first because it may still be null.
    ASSERT_TRUE(waitFor([&] { return card->animation() && card->animation()->isCompleted(); }));

    // From a third of the width to the trailing edge in ten moves, 16 ms apart.
    const Offset start(160, 320), end(460, 320);
    send(window, QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int step = 1; step <= 10; ++step) {
        QElapsedTimer gap;
        gap.start();
        // Lets events run for at least 16 ms between moves. Sent back to back, the moves would
        // carry almost no time between them, and the swipe would have no realistic speed.
        while (gap.elapsed() < 16) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // Each move adds 30 px, so the whole swipe covers 300 of 480 px, or 0.625 of the width.
        // Dividing by 10.0 keeps the fraction; whole-number division would give 0 until the last
        // step.
        send(window, QEvent::MouseMove, start + (end - start) * (step / 10.0), Qt::LeftButton);
    }
    send(window, QEvent::MouseButtonRelease, end, Qt::NoButton);
    EXPECT_TRUE(waitFor([&] { return nav->history().size() == 1u; })) << "the card stayed";
    // The history shrinks as soon as the pop is decided, while the card may still be sliding out,
    // so its dismissal is awaited separately.
    EXPECT_TRUE(waitFor([&] { return card->animation()->isDismissed(); }));
}

}  // namespace
}  // namespace orlith
