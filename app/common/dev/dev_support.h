#pragma once
// What velquin-dev commands share: they run the app's tasks on the Qt event loop and wait for
// them with a bound, and find the stand-in core beside themselves in the build tree.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "base/task.h"

namespace velquin {

// Runs Qt events until `done` holds (asked every 5 ms) or `ms` have passed; whether it held.
inline bool runEventsUntil(int ms, const std::function<bool()>& done) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

// Runs events until `task` is done or `ms` have passed; whether it is done.
template <class T>
bool pump(base::Task<T>& task, int ms) {
    return runEventsUntil(ms, [&] { return task.done(); });
}

// Runs events for `ms`, or until `until` says so.
inline void pumpFor(int ms, const std::function<bool()>& until = {}) {
    runEventsUntil(ms, [&] { return until && until(); });
}

// Runs `task` on the Qt event loop; whether it ended within `ms` without an error.
template <class T>
bool succeeded(base::Task<T> task, int ms = 20000) {
    if (!pump(task, ms)) {
        return false;
    }
    try {
        task.result();
    } catch (...) {
        return false;
    }
    return true;
}

// Runs `task` on the Qt event loop to its end and gives its result (or throws its error);
// std::runtime_error("timed out") when it is not done within `ms`.
template <class T>
T runOnQt(base::Task<T> task, int ms = 60000) {
    if (!pump(task, ms)) {
        throw std::runtime_error("timed out");
    }
    if constexpr (std::is_void_v<T>) {
        task.result();
    } else {
        return std::move(task).result();
    }
}

// The process's Qt application, made when there is none yet (the caller keeps it).
inline std::unique_ptr<QCoreApplication> ensureApp() {
    static int argc = 1;
    static char name[] = "velquin-dev";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) {
        return nullptr;
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

// A subscription URL carries its access token: only the origin and path stem are shown.
inline std::string maskedUrl(const std::string& url) {
    const size_t slash = url.rfind('/');
    return slash == std::string::npos ? std::string("***") : url.substr(0, slash + 1) + "***";
}

// tools/fake-core/fake-core beside tools/velquin-dev/velquin-dev.
inline std::string defaultCorePath() {
    auto exe = std::filesystem::canonical("/proc/self/exe").parent_path();
    // In a run folder the stand-in core sits beside the tools as VelquinCore.
    if (std::filesystem::is_regular_file(exe / "VelquinCore")) {
        return (exe / "VelquinCore").string();
    }
    return (exe.parent_path() / "fake-core" / "fake-core").string();
}

}  // namespace velquin
