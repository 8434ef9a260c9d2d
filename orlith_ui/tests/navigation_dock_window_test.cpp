// A slow mouse drag across the dock, sent as Qt events to a real window.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include "engine/embedding/window_host.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/tests/qt_app.h"
#include "orlith_ui/theme.h"

namespace orlith {
namespace {

using engine::make;

// Runs one drag in a real window on the wall clock, where the other dock tests use virtual time.
// send() delivers each mouse event straight to the window and then lets the event loop run, and
// waitFor() keeps that loop running until a condition holds. The test must see the first build
// before it presses, as there is no bar to hit until then.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    // Gives up after five seconds. The condition is asked once more on return, so a timeout shows
    // up as false.
    while (!done() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

void send(engine::WindowHost& w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    // Qt reports no single button for a move; the held ones are in buttons. That is the state
    // after the event, so a release passes none.
    QMouseEvent e(type, at, w.mapToGlobal(at),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(DockWindowTest, ASlowDragSelectsTheDestinationUnderTheRelease) {
    orlith::testing::ensureQtApp();
    engine::WindowHost window(engine::Size(400, 200));
    std::vector<NavigationDockDestination> d;
    for (const char* label : {"Home", "Servers", "Account"}) {
        d.push_back({Glyphs::check(), label, nullptr});
    }
    std::vector<int> chosen;
    int builds = 0;
    window.setRootView(make<MediaQuery>(
        MediaQueryData{},
        make<Theme>(ThemeData::create(),
                    make<engine::Directionality>(
                        engine::TextDirection::ltr,
                        make<engine::Builder>([&](engine::BuildContext&) -> engine::ViewPtr {
                            ++builds;
                            return make<engine::Align>(
                                engine::Alignment::topLeft(),
                                make<engine::SizedBox>(
                                    358.0, 62.0, make<FloatingNavigationBar>(d, 0, [&](int i) {
                                        chosen.push_back(i);
                                    })));
                        })))));
    ASSERT_TRUE(waitFor([&] { return builds > 0; }));
    // Slot centres at 65, 179 and 293.
    send(window, QEvent::MouseButtonPress, QPointF(65, 31), Qt::LeftButton);
    // 23 moves of at least 15 ms each keep the drag below about 340 pixels a second. It ends at
    // 180, one pixel past the centre of destination 1.
    for (int x = 70; x <= 180; x += 5) {
        send(window, QEvent::MouseMove, QPointF(x, 31), Qt::LeftButton);
        QElapsedTimer step;
        step.start();
        while (step.elapsed() < 15) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    send(window, QEvent::MouseButtonRelease, QPointF(180, 31), Qt::NoButton);
    EXPECT_TRUE(waitFor([&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, std::vector<int>{1});
}

}  // namespace
}  // namespace orlith
