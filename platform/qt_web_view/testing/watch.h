#pragma once
// Watching the browser engine, for tests and benchmarks: waits on the Qt event loop, and what
// a view reports.

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/task.h"
#include "platform/web_view.h"

namespace platform::testing {

// Spins the Qt event loop until `done` holds or `ms` have passed; whether it holds.
bool waitUntil(const std::function<bool()>& done, int ms = 60000);

// The task's result, with the Qt event loop running meanwhile; rethrows its failure, and
// throws std::runtime_error when it has not finished within a minute.
template <class T>
T awaitTask(base::Task<T> task) {
    if (!waitUntil([&] { return task.done(); }))
        throw std::runtime_error("the engine never answered");
    return std::move(task).result();
}

struct SeenEvents {
    int started = 0;
    int stopped = 0;
    std::vector<int> httpErrors;
    std::vector<QString> loadErrors;
    std::optional<QUrl> address;
};

// Events that count into `seen`, which must outlive the view.
WebViewEvents recordInto(SeenEvents& seen);

}  // namespace platform::testing
