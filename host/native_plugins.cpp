/*
 * Installs the plug-ins on the main window and turns termination requests into an event for the
 * app. registerPlugins fills a struct that the caller keeps and, given a socket path, starts the
 * server for other starts. A signal travels in two steps: the handler writes a byte into a
 * process-wide pipe, then a notifier on the event loop drains it and sends the event. The pipe
 * therefore has to exist before the handler is installed.
 */
#include "host/native_plugins.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/common/shell/window.h"
#include "base/json.h"
#include "platform/deep_links.h"

namespace velquin::host {

namespace {

// Read end, then write end; -1 means holdTermination has made no pipe.
int terminatePipe[2] = {-1, -1};

void onTerminateSignal(int) {
    // The pipe does not block: a write to a full one just fails, and the bytes already there still
    // wake the reader.
    const char byte = 1;
    // Only async-signal-safe work here: the event loop reads the byte.
    [[maybe_unused]] ssize_t n = ::write(terminatePipe[1], &byte, 1);
}

void sendShouldTerminate() {
    engine::ChannelMessenger::instance().invokeApp(
        platform::WindowPlugin::kChannel, "onEvent",
        base::Json::object({{"name", "should-terminate"}}), [](engine::MethodResult result) {
            if (!result.isSuccess()) {
                // _Exit flushes no streams, so pending output is written first.
                std::fflush(nullptr);
                std::_Exit(0);
            }
        });
}

}  // namespace

NativePlugins registerPlugins(engine::ChannelMessenger& messenger, engine::WindowHost& window,
                              const std::filesystem::path& socket, bool* othersListening) {
    NativePlugins p;
    if (Window* appWindow = velquin::window()) {
        engine::WindowHost* host = &window;
        appWindow->setScaleSource([host] { return host->devicePixelRatio(); });
    }
    p.window = platform::WindowPlugin::install(messenger, window);
    p.tray = platform::TrayPlugin::install(messenger);
    p.wifiSsid = platform::WifiSsidPlugin::install(messenger);
    if (othersListening) {
        *othersListening = false;
    }
    if (socket.empty()) {
        return p;
    }
    p.handOver = std::make_unique<platform::HandOverServer>(
        platform::DeepLinks::instance(),
        [weak = std::weak_ptr<platform::WindowPlugin>(p.window)] {
            if (auto plugin = weak.lock()) {
                plugin->activate();
            }
        },
        socket);
    try {
        // False means another start listens; an exception is only logged, so othersListening stays
        // false and the start goes on.
        if (!p.handOver->listen() && othersListening) {
            *othersListening = true;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Velquin: links from other starts are not received: %s\n", e.what());
    }
    return p;
}

void holdTermination() {
    // A second call finds the pipe and changes nothing. If pipe2 fails, no handler is installed.
    if (terminatePipe[0] >= 0 || ::pipe2(terminatePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = onTerminateSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void routeTerminationToTheApp(QObject* context) {
    holdTermination();
    if (terminatePipe[0] < 0) {
        return;
    }
    // A signal that came before is still in the pipe: the notifier reports it once the event
    // loop runs.
    auto* notifier = new QSocketNotifier(terminatePipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char buffer[16];
        // With 20 bytes waiting, the reads give 16, then 4, then fail: one event for them all.
        while (::read(terminatePipe[0], buffer, sizeof buffer) > 0) {
        }
        sendShouldTerminate();
    });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The session ends: the app saves and quits on its own; the session need not wait.
        QObject::connect(gui, &QGuiApplication::commitDataRequest, context,
                         [](QSessionManager&) { sendShouldTerminate(); });
    }
}

}  // namespace velquin::host
