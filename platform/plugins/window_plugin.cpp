/*
 * Turns method calls from the app into QWindow operations and the window's own changes into
 * "onEvent" calls. Incoming calls go through onMethodCall to call, which answers with a value,
 * throws BadArguments or returns a discarded value for an unknown name. In the other direction,
 * the Watcher is both the event filter and the context object of the signal connections set up in
 * watch, and these end in sendEvent. The two directions share the prevent-close and closing flags,
 * which decide whether a close request is passed to the app or carried out.
 */
#include "platform/plugins/window_plugin.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>

#include <cmath>
#include <stdexcept>

namespace platform {
namespace {

using base::Json;

// Thrown while arguments are read and caught in onMethodCall, which puts the method's name in
// front of the text and answers "bad_arguments".
class BadArguments : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No default is assumed: without a usable value this throws, so a setter that assigns the result
// keeps its old value.
bool flagOf(const Json& args, const char* key) {
    auto v = base::getBool(args, key);
    if (!v) {
        throw BadArguments(std::string("\"") + key + "\" must be a truth value");
    }
    return *v;
}

// Infinity and NaN are refused because the later rounding and conversion to int have no meaningful
// result for them.
double numberOf(const Json& args, const char* key) {
    auto v = base::getDouble(args, key);
    if (!v || !std::isfinite(*v)) {
        throw BadArguments(std::string("\"") + key + "\" must be a finite number");
    }
    return *v;
}

// Halves round away from zero: 10.5 gives 11 and -10.5 gives -11.
int pixels(double v) {
    return static_cast<int>(std::lround(v));
}

}  // namespace

// Close interception and the window's signals; owned by the plug-in, so connections end with
// it.
class WindowPlugin::Watcher final : public QObject {
public:
    explicit Watcher(WindowPlugin& plugin) : plugin_(plugin) {}

protected:
    // Returning true keeps the close event from the window, so it stays open and the app decides
    // what to do on "close". That happens only while prevent-close is set and the app has not
    // itself called the "close" method. Other events pass through untouched.
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Close && target == plugin_.window_.data() &&
            plugin_.preventClose_ && !plugin_.closing_) {
            event->ignore();
            plugin_.sendEvent("close");
            return true;
        }
        return false;
    }

private:
    WindowPlugin& plugin_;
};

std::shared_ptr<WindowPlugin> WindowPlugin::install(engine::ChannelMessenger& messenger,
                                                    QWindow& window) {
    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<WindowPlugin> plugin(new WindowPlugin(messenger, window));
    plugin->watch();
    messenger.setNativeHandler(kChannel, plugin);
    return plugin;
}

// The remembered states start from the window's present ones, so the first change is compared with
// what the window really was.
WindowPlugin::WindowPlugin(engine::ChannelMessenger& messenger, QWindow& window)
    : messenger_(messenger), window_(&window), lastStates_(window.windowStates()) {}

WindowPlugin::~WindowPlugin() {
    // The window may have been destroyed first, in which case the QPointer is null and there is no
    // filter to remove. The watcher goes afterwards with the members, and its connections end with
    // it.
    if (window_) {
        window_->removeEventFilter(watcher_.get());
    }
}

void WindowPlugin::watch() {
    watcher_ = std::make_unique<Watcher>(*this);
    QWindow* w = window_.data();
    Watcher* ctx = watcher_.get();
    w->installEventFilter(ctx);
    // The signal's single state is ignored, since statesChanged reads the full set of flags, where
    // maximized and minimized can be on together.
    QObject::connect(w, &QWindow::windowStateChanged, ctx,
                     [this](Qt::WindowState) { statesChanged(); });
    QObject::connect(w, &QWindow::visibleChanged, ctx,
                     [this](bool visible) { sendEvent(visible ? "show" : "hide"); });
    QObject::connect(w, &QWindow::activeChanged, ctx, [this] {
        if (window_) {
            sendEvent(window_->isActive() ? "focus" : "blur");
        }
    });
    // A move or resize changes up to four properties; they are reported once.
    auto geometry = [this, ctx] {
        // If x and width change in the same turn, the first starts the timer and the second
        // returns here, so one event is sent when the loop next runs. The flag is cleared before
        // sending, so a change made after that is reported again.
        if (geometryPending_) {
            return;
        }
        geometryPending_ = true;
        QTimer::singleShot(0, ctx, [this] {
            geometryPending_ = false;
            sendEvent("geometry-changed");
        });
    };
    QObject::connect(w, &QWindow::xChanged, ctx, geometry);
    QObject::connect(w, &QWindow::yChanged, ctx, geometry);
    QObject::connect(w, &QWindow::widthChanged, ctx, geometry);
    QObject::connect(w, &QWindow::heightChanged, ctx, geometry);
#if QT_CONFIG(sessionmanager)
    // The cast gives null when the application is only a QCoreApplication, and the session signal
    // is then left unconnected.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::commitDataRequest, ctx,
                         [this](QSessionManager&) { sendEvent("should-terminate"); });
    }
#endif
}

void WindowPlugin::sendEvent(const char* name) {
    messenger_.invokeApp(kChannel, "onEvent", Json::object({{"name", name}}));
}

// Compares the previous flags with the present ones and reports each difference. One change can
// produce several events: going from minimized to maximized sends "restore" and then "maximize".
void WindowPlugin::statesChanged() {
    if (!window_) {
        return;
    }
    Qt::WindowStates now = window_->windowStates();
    Qt::WindowStates was = lastStates_;
    // Stored before anything is sent, so a further change arriving during a send is compared with
    // these states and not with the older ones.
    lastStates_ = now;
    auto turnedOn = [&](Qt::WindowState s) { return !(was & s) && (now & s); };
    auto turnedOff = [&](Qt::WindowState s) { return (was & s) && !(now & s); };
    if (turnedOn(Qt::WindowMinimized)) {
        sendEvent("minimize");
    } else if (turnedOff(Qt::WindowMinimized)) {
        sendEvent("restore");
    }
    if (turnedOn(Qt::WindowMaximized)) {
        // Minimizing may drop the maximized flag. Going from maximized to minimized then sends
        // just "minimize", because the window has not been unmaximized from the user's point of
        // view.
        sendEvent("maximize");
    } else if (turnedOff(Qt::WindowMaximized) && !(now & Qt::WindowMinimized)) {
        sendEvent("unmaximize");
    }
    if (turnedOn(Qt::WindowFullScreen)) {
        sendEvent("enter-full-screen");
    } else if (turnedOff(Qt::WindowFullScreen)) {
        sendEvent("leave-full-screen");
    }
}

void WindowPlugin::activate() {
    if (!window_) {
        return;
    }
    Qt::WindowStates s = window_->windowStates();
    // Only the minimized flag is cleared, so a maximized or full-screen window comes back as it
    // was.
    if (s & Qt::WindowMinimized) {
        window_->setWindowStates(s & ~Qt::WindowMinimized);
    }
    window_->show();
    window_->raise();
    window_->requestActivate();
    sendEvent("activate");
}

void WindowPlugin::onMethodCall(const std::string& method, const base::Json& arguments,
                                engine::MethodReply reply) {
    if (!window_) {
        reply(engine::MethodResult::error("no_window", "the window is gone"));
        return;
    }
    try {
        // A null answer is a success without a value. The discarded value is kept apart from it to
        // mean an unknown method.
        Json answer = call(method, arguments);
        if (answer.is_discarded()) {
            reply(engine::MethodResult::notImplemented());
        } else {
            reply(engine::MethodResult::success(std::move(answer)));
        }
    } catch (const BadArguments& e) {
        reply(engine::MethodResult::error("bad_arguments", method + ": " + e.what()));
    }
}

// The answer; a discarded value for a method this half does not know.
Json WindowPlugin::call(const std::string& method, const Json& args) {
    QWindow& w = *window_;
    // A snapshot taken before any change. The branches build new states from it, so flags they do
    // not mention are kept.
    Qt::WindowStates states = w.windowStates();
    if (method == "ensureInitialized") {
        return nullptr;
    }
    if (method == "setTitleBarStyle") {
        auto style = base::getString(args, "style");
        if (!style || (*style != "hidden" && *style != "normal")) {
            throw BadArguments("\"style\" must be \"hidden\" or \"normal\"");
        }
        w.setFlag(Qt::FramelessWindowHint, *style == "hidden");
        return nullptr;
    }
    if (method == "setBounds") {
        // Either coordinate may be given alone, and the other keeps its present value: {"x": 100}
        // with the frame at (40, 60) moves it to (100, 60). Position refers to the window frame,
        // while width and height leave the frame out. "getBounds" uses the same pair, so its
        // answer can be passed back.
        bool hasX = base::findMember(args, "x") != nullptr;
        bool hasY = base::findMember(args, "y") != nullptr;
        if (hasX || hasY) {
            QPoint at = w.framePosition();
            w.setFramePosition(QPoint(hasX ? pixels(numberOf(args, "x")) : at.x(),
                                      hasY ? pixels(numberOf(args, "y")) : at.y()));
        }
        bool hasW = base::findMember(args, "width") != nullptr;
        bool hasH = base::findMember(args, "height") != nullptr;
        if (hasW || hasH) {
            w.resize(hasW ? pixels(numberOf(args, "width")) : w.width(),
                     hasH ? pixels(numberOf(args, "height")) : w.height());
        }
        return nullptr;
    }
    if (method == "getBounds") {
        QPoint at = w.framePosition();
        return Json::object({{"x", static_cast<double>(at.x())},
                             {"y", static_cast<double>(at.y())},
                             {"width", static_cast<double>(w.width())},
                             {"height", static_cast<double>(w.height())}});
    }
    if (method == "setMinimumSize") {
        // Rounded up so that the minimum is not smaller than asked: 300.2 becomes 301.
        w.setMinimumSize(QSize(static_cast<int>(std::ceil(numberOf(args, "width"))),
                               static_cast<int>(std::ceil(numberOf(args, "height")))));
        return nullptr;
    }
    if (method == "setPreventClose") {
        preventClose_ = flagOf(args, "value");
        return nullptr;
    }
    if (method == "isVisible") {
        return w.isVisible();
    }
    if (method == "show") {
        // Optional, unlike the flags read with flagOf: when absent, the window is also raised and
        // activated.
        bool inactive = base::getBool(args, "inactive").value_or(false);
        if (states & Qt::WindowMinimized) {
            w.setWindowStates(states & ~Qt::WindowMinimized);
        }
        w.show();
        if (!inactive) {
            w.raise();
            w.requestActivate();
        }
        return nullptr;
    }
    if (method == "focus") {
        w.raise();
        w.requestActivate();
        return nullptr;
    }
    if (method == "hide") {
        w.hide();
        return nullptr;
    }
    if (method == "close") {
        // Must be set before close(), because the resulting close event passes through the
        // watcher, which would otherwise hold it back while prevent-close is on.
        closing_ = true;
        w.close();
        return nullptr;
    }
    if (method == "setSkipTaskbar") {
        skipTaskbar_ = flagOf(args, "value");
        return nullptr;
    }
    if (method == "isMaximized") {
        return static_cast<bool>(states & Qt::WindowMaximized);
    }
    if (method == "isMinimized") {
        return static_cast<bool>(states & Qt::WindowMinimized);
    }
    if (method == "isFullScreen") {
        return static_cast<bool>(states & Qt::WindowFullScreen);
    }
    if (method == "setFullScreen") {
        bool on = flagOf(args, "value");
        // Entering drops minimized but keeps maximized, so leaving full screen can return to a
        // maximized window.
        w.setWindowStates(on ? (states & ~Qt::WindowMinimized) | Qt::WindowFullScreen
                             : states & ~Qt::WindowFullScreen);
        return nullptr;
    }
    if (method == "maximize") {
        w.setWindowStates((states & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        // Setting states does not make a hidden window visible, so it is shown here.
        if (!w.isVisible()) {
            w.show();
        }
        return nullptr;
    }
    if (method == "unmaximize") {
        w.setWindowStates(states & ~Qt::WindowMaximized);
        return nullptr;
    }
    if (method == "minimize") {
        w.setWindowStates(states | Qt::WindowMinimized);
        return nullptr;
    }
    if (method == "setAlwaysOnTop") {
        w.setFlag(Qt::WindowStaysOnTopHint, flagOf(args, "value"));
        return nullptr;
    }
    if (method == "isAlwaysOnTop") {
        return w.flags().testFlag(Qt::WindowStaysOnTopHint);
    }
    if (method == "startDragging") {
        // The window system carries out the move. The answer is null whether or not it accepts the
        // request.
        w.startSystemMove();
        return nullptr;
    }
    if (method == "setRoundedCorners") {
        roundedCorners_ = flagOf(args, "value");
        return nullptr;
    }
    if (method == "setEffect") {
        // Answered as a success, so the app does not have to treat this call as an unknown method.
        return nullptr;
    }
    if (method == "isEffectSupported") {
        return false;
    }
    return Json(Json::value_t::discarded);
}

}  // namespace platform
