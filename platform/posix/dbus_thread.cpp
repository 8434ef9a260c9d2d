/*
 * Runs a Qt event loop on its own thread and passes functions to it through a context object
 * living there. Work posted before the destructor's quit may or may not run.
 */
#include "platform/posix/dbus_thread.h"

#include <QCoreApplication>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace platform::dbus {

void SignalRelay::deliver(const QDBusMessage& message) {
    if (onSignal_)
        onSignal_(message);
}

Thread::Thread(const char* name) : context_(std::make_unique<QObject>()) {
    if (QCoreApplication::instance() == nullptr)
        throw std::logic_error("D-Bus needs a QCoreApplication");
    thread_.setObjectName(QString::fromLatin1(name));
    // Moved before the thread starts, while it still belongs to the constructing thread, since an
    // object can only be pushed away from its own thread.
    context_->moveToThread(&thread_);
    thread_.start();
}

Thread::~Thread() {
    thread_.quit();
    thread_.wait();
    // The thread has finished: the context can go from here, with the events still queued.
    context_.reset();
}

void Thread::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(context_.get(), std::move(fn), Qt::QueuedConnection);
}

void Thread::runAndWait(const std::function<void()>& fn) {
    // A blocking queued call to the current thread would wait for itself forever.
    if (isCurrent()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(context_.get(), fn, Qt::BlockingQueuedConnection);
}

bool Thread::isCurrent() const {
    return QThread::currentThread() == &thread_;
}

}  // namespace platform::dbus
