/*
 * Runs posted functions and timers on the Qt event loop, using a context object that ties them to
 * the executor's lifetime. Timers are found by id in a map that no mutex guards, so they belong to
 * the executor's thread. Only the external work count is locked.
 */
#include "base/qt_executor.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace base {

QtExecutor::QtExecutor() : context_(std::make_unique<QObject>()), scope_(this) {}

QtExecutor::~QtExecutor() {
    {
        // Every beginExternalWork needs its endExternalWork, or destruction blocks here forever.
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return externalWork_ == 0; });
    }
    destroyDetachedTasks();
    markDestroyed();
    for (auto& [id, timer] : timers_) {
        delete timer;
    }
    timers_.clear();
    // Deleting the context drops the posted calls that have not run.
    context_.reset();
}

void QtExecutor::post(std::function<void()> fn) {
    // An exception must never unwind through Qt's event loop.
    QMetaObject::invokeMethod(
        context_.get(), [fn = std::move(fn)] { runGuarded(fn); }, Qt::QueuedConnection);
}

TimerId QtExecutor::postDelayed(Millis delay, std::function<void()> fn) {
    TimerId id = nextTimer_++;
    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, context_.get(), [this, id, fn = std::move(fn)] {
        auto it = timers_.find(id);
        if (it == timers_.end()) {
            return;
        }
        // The timer is still emitting its signal, so deletion is deferred. Erasing the entry
        // before fn runs makes a cancel of its own id from inside fn do nothing.
        it->second->deleteLater();
        timers_.erase(it);
        runGuarded(fn);
    });
    timers_.emplace(id, timer);
    // QTimer takes an int: -5 becomes 0, and 3000000000 becomes 2147483647.
    timer->start(static_cast<int>(std::clamp<int64_t>(delay.count(), 0, INT32_MAX)));
    return id;
}

void QtExecutor::cancel(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) {
        return;
    }
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

Clock& QtExecutor::clock() {
    return SystemClock::instance();
}

void QtExecutor::beginExternalWork() {
    std::lock_guard lock(mutex_);
    ++externalWork_;
}

void QtExecutor::endExternalWork() {
    {
        std::lock_guard lock(mutex_);
        --externalWork_;
    }
    idle_.notify_all();
}

}  // namespace base
