/*
 * Polls a condition every 10 ms from a nested Qt event loop.
 */
#include "platform/qt_web_view/testing/wait.h"

#include <QEventLoop>
#include <QTimer>

namespace platform::testing {

bool waitUntil(const std::function<bool()>& done, int ms) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start(10);
    if (!done())
        loop.exec();
    // Asked afresh, because the loop also ends when the time runs out.
    return done();
}

}  // namespace platform::testing
