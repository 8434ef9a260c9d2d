#pragma once
// What velquin-dev commands share: they run the app's tasks on the Qt event loop and wait for
// them with a bound, and find the stand-in core beside themselves in the build tree.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <functional>
#include <string>

#include "base/task.h"

namespace velquin {

// Runs events until `task` is done or `ms` have passed; whether it is done.
template <class T>
bool pump(base::Task<T>& task, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!task.done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return task.done();
}

// Runs events for `ms`, or until `until` says so.
inline void pumpFor(int ms, const std::function<bool()>& until = {}) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms && !(until && until())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// A subscription URL carries its access token: only the origin and path stem are shown.
inline std::string maskedUrl(const std::string& url) {
    const size_t slash = url.rfind('/');
    return slash == std::string::npos ? std::string("***") : url.substr(0, slash + 1) + "***";
}

// tools/fake-core/fake-core beside tools/velquin-dev/velquin-dev.
inline std::string defaultCorePath() {
    auto exe = std::filesystem::canonical("/proc/self/exe").parent_path();
    return (exe.parent_path() / "fake-core" / "fake-core").string();
}

}  // namespace velquin
