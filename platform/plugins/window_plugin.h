#pragma once
// The native half of the "window" channel on the host's main window (on Linux the engine's
// WindowHost, a QWindow): bounds, states, visibility, stays-on-top, the hidden title bar
// (a frameless window), native dragging, and close interception once prevent-close is set.
// It reports the window's state, visibility, activation and geometry changes as "onEvent"
// calls. Linux offers no window backdrops: "isEffectSupported" answers false and "setEffect",
// "setRoundedCorners" and "setSkipTaskbar" change nothing (a hidden window has no taskbar
// entry anyway).

#include <QPointer>
#include <QWindow>

#include <memory>

#include "engine/services/method_channel.h"

namespace platform {

class WindowPlugin final : public engine::NativeMethodHandler,
                           public std::enable_shared_from_this<WindowPlugin> {
public:
    static constexpr const char* kChannel = "window";

    // Makes the half and installs it on the messenger's "window" channel. The messenger must
    // outlive it; the window may go first (calls then fail with "no_window").
    static std::shared_ptr<WindowPlugin> install(engine::ChannelMessenger& messenger,
                                                 QWindow& window);
    ~WindowPlugin() override;

    void onMethodCall(const std::string& method, const base::Json& arguments,
                      engine::MethodReply reply) override;

    // A second launch asked for the running window: shows it, brings it forward and reports
    // "activate".
    void activate();

    bool preventsClose() const { return preventClose_; }
    bool skipsTaskbar() const { return skipTaskbar_; }

private:
    class Watcher;
    WindowPlugin(engine::ChannelMessenger& messenger, QWindow& window);
    void watch();
    void sendEvent(const char* name);
    void statesChanged();
    base::Json call(const std::string& method, const base::Json& arguments);

    engine::ChannelMessenger& messenger_;
    QPointer<QWindow> window_;
    std::unique_ptr<Watcher> watcher_;
    Qt::WindowStates lastStates_;
    bool preventClose_ = false;
    bool closing_ = false;
    bool skipTaskbar_ = false;
    bool roundedCorners_ = true;
    bool geometryPending_ = false;
};

}  // namespace platform
