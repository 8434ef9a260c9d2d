#pragma once
// A thread with its own Qt event loop, on which D-Bus signals and replies are handled, so
// the native halves work whether or not the UI thread runs a Qt loop (tests run a virtual
// one). Needs a QCoreApplication in the process.

#include <QDBusMessage>
#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

namespace platform::dbus {

// Hands the D-Bus signals it is connected to (QDBusConnection::connect needs a slot) to a
// function, on the thread it lives on.
class SignalRelay final : public QObject {
    Q_OBJECT

public:
    explicit SignalRelay(std::function<void(const QDBusMessage&)> onSignal)
        : onSignal_(std::move(onSignal)) {}

public slots:
    void deliver(const QDBusMessage& message);

private:
    std::function<void(const QDBusMessage&)> onSignal_;
};

class Thread {
public:
    explicit Thread(const char* name);
    // Stops the loop and joins; work still queued is dropped.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs fn on the thread, on a later turn of its loop. Safe from any thread.
    void post(std::function<void()> fn);
    // Runs fn on the thread and waits for it (inline when called there).
    void runAndWait(const std::function<void()>& fn);
    bool isCurrent() const;
    // An object that lives on the thread: a context for Qt connections made there.
    QObject* context() const { return context_.get(); }

private:
    QThread thread_;
    std::unique_ptr<QObject> context_;
};

}  // namespace platform::dbus
