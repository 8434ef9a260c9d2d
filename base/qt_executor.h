#pragma once
// QtExecutor: the production executor over the Qt event loop of the thread that makes it
// (the UI thread; a QCoreApplication must exist). Real clocks. Installs itself as the
// current executor for its lifetime.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/executor.h"

class QObject;
class QTimer;

namespace base {

class QtExecutor final : public Executor {
public:
    QtExecutor();
    ~QtExecutor() override;

    void post(std::function<void()> fn) override;
    TimerId postDelayed(Millis delay, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    Clock& clock() override;
    void beginExternalWork() override;
    void endExternalWork() override;

private:
    std::unique_ptr<QObject> context_;
    std::unordered_map<TimerId, QTimer*> timers_;
    TimerId nextTimer_ = 1;
    std::mutex mutex_;
    std::condition_variable idle_;
    int externalWork_ = 0;
    ScopedCurrentExecutor scope_;
};

}  // namespace base
