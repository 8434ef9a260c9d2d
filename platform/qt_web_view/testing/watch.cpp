/*
 * Joins a polling wait on the Qt event loop with callbacks that write a view's events into a
 * record the caller holds.
 */
#include "platform/qt_web_view/testing/watch.h"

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
    // A condition that already holds returns without entering the loop.
    if (!done())
        loop.exec();
    return done();
}

WebViewEvents recordInto(SeenEvents& seen) {
    WebViewEvents events;
    events.loadStarted = [&seen] { ++seen.started; };
    events.loadStopped = [&seen] { ++seen.stopped; };
    events.httpError = [&seen](int status) { seen.httpErrors.push_back(status); };
    events.loadError = [&seen](QString kind) { seen.loadErrors.push_back(kind); };
    // Only the latest address is kept, and a report without one clears it.
    events.historyUpdated = [&seen](std::optional<QUrl> address) { seen.address = address; };
    return events;
}

}  // namespace platform::testing
