// The host program on Linux: the stale-proxy switch, the hand-over to a running instance,
// then the hidden main window with the engine, the native halves of the plug-ins and the app,
// and the event loop. The window is never shown here: the app shows it itself.

#include <QApplication>
#include <QStandardPaths>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/common/net/developer_trust.h"
#include "app/common/net/http_client.h"
#include "app/main.h"
#include "app/startup_trace.h"
#include "base/qt_executor.h"
#include "base/worker.h"
#include "engine/embedding/window_host.h"
#include "host/host_start.h"
#include "host/native_plugins.h"
#include "platform/deep_links.h"
#include "platform/qt_web_view/child_web_engine.h"
#include "platform/resident_memory.h"
#include "platform/secure_storage.h"
#include "platform/system_proxy.h"

namespace {

bool hasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// The embedded browser engine's switches; a developer build on the embedded default reaches the
// operator double's names and trusts its test CA, in the engine's pages only.
platform::QtWebEngineOptions webEngineOptions() {
    platform::QtWebEngineOptions options;
#ifdef VELQUIN_EMBEDDED_DEFAULT
    velquin::net::CurlClientOptions trust;
    velquin::applyDeveloperTrust(trust);
    options.resolve = std::move(trust.resolve);
    options.extraRootsPem = std::move(trust.extraRootsPem);
#endif
    return options;
}

// What start-up and each page freed stays with the allocator, resident, until handed back:
// once start-up has settled, then now and then.
constexpr base::Millis kFirstMemoryRelease{5000};
constexpr base::Millis kMemoryReleaseInterval{60000};

void releaseFreeMemoryAfter(base::Millis delay) {
    base::Executor::current().postDelayed(delay, [] {
        platform::releaseFreeMemory();
        releaseFreeMemoryAfter(kMemoryReleaseInterval);
    });
}

// The setting found before the app's first proxy change is kept in the app's data folder (the
// folder AppPath gives), so that the next start brings it back after a crash.
void keepSystemProxyRecordInDataFolder() {
    QCoreApplication::setApplicationName(QStringLiteral("Velquin"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!folder.isEmpty()) {
        platform::setSystemProxyRecordFile(std::filesystem::path(folder.toStdString()) /
                                           platform::kSystemProxyRecordName);
    }
}

class WindowAppHost final : public velquin::AppHost {
public:
    explicit WindowAppHost(engine::WindowHost& window) : window_(window) {}
    void runApp(engine::ViewPtr root) override { window_.setRootView(std::move(root)); }

private:
    engine::WindowHost& window_;
};

}  // namespace

int main(int argc, char** argv) {
    // glibc gives each thread that allocates an arena of its own (up to eight per core), and
    // each keeps what its thread freed; the pools' threads allocate little and seldom at once.
    mallopt(M_ARENA_MAX, 4);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);

    keepSystemProxyRecordInDataFolder();
    if (velquin::host::hasClearStaleProxySwitch(args)) {
        return platform::clearStaleSystemProxy() ? 0 : 1;
    }
    const std::filesystem::path socket = platform::handOverSocketPath();
    using velquin::host::StartHandOver;
    // An instance that holds the socket but does not answer (stopped, or stuck): this start
    // says so on the start-up error page, since a launcher shows no standard error.
    bool notTaken = false;
    switch (velquin::host::handOverToRunningInstance(args, socket)) {
        case StartHandOver::handedOver:
            return 0;
        case StartHandOver::notTaken:
            std::fputs(velquin::host::kNotTakenMessage, stderr);
            notTaken = true;
            break;
        case StartHandOver::firstInstance:
            break;
    }
    if (!hasDisplay()) {
        if (!notTaken) {
            std::fputs("Velquin: no display to open the window on\n", stderr);
        }
        return 1;
    }
    velquin::host::holdTermination();
    platform::prepareKeychainSecureStorage();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velquin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velquin VPN"));
    QApplication::setQuitOnLastWindowClosed(false);
    base::QtExecutor executor;
    // Reading the system's font list and its fallbacks takes milliseconds.
    base::onWorker([] { velquin::prepareTextFonts(); }).detach();
    // The keyring answers while the window is set up.
    velquin::prepareSettingsProtection();

    auto window = std::make_unique<engine::WindowHost>(engine::Size(1280, 720));
    window->onPresented = [prepared = false]() mutable {
        velquin::startup_trace::framePresented();
        // libcurl, the system's trust store (and OpenSSL's first use) are set up on the HTTP
        // thread once the first frame is shown: opening its twenty libraries holds the loader's
        // lock, which every thread start and plug-in load meanwhile waits for, and start-up
        // starts its workers and opens its image plug-ins before the first frame. A request
        // made sooner opens libcurl itself.
        if (!prepared) {
            prepared = true;
            velquin::net::prepareCurlEngine();
        }
    };
    window->setTitle(QStringLiteral("Velquin VPN"));
    window->setPosition(10, 10);
    window->create();
    if (window->handle() == nullptr) {
        std::fputs("Velquin: the main window could not be made\n", stderr);
        return 1;
    }

    platform::setSystemWebEngine(platform::makeChildWebEngine(
        window.get(), webEngineOptions(),
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) /
            platform::kWebViewProgram));

    bool othersListening = false;
    // A start that is not the instance listens for no other start.
    velquin::host::NativePlugins plugins = velquin::host::registerPlugins(
        engine::ChannelMessenger::instance(), *window, notTaken ? std::filesystem::path() : socket,
        &othersListening);
    if (othersListening) {
        // Another start won the race to the socket: it is the instance.
        if (velquin::host::handOverToRunningInstance(args, socket) == StartHandOver::handedOver) {
            return 0;
        }
        std::fputs(velquin::host::kNotTakenMessage, stderr);
        notTaken = true;
    }
    if (!notTaken) {
        // The proxy setting a crashed run found comes back before this run can change it; a
        // start that is not the instance leaves the running instance's setting alone.
        platform::restoreRecordedSystemProxy();
        if (auto link = velquin::host::startLink(args)) {
            platform::DeepLinks::instance().deliver(*link);
        }
    }
    velquin::host::routeTerminationToTheApp(&app);

    WindowAppHost host(*window);
    if (notTaken) {
        velquin::showInstanceNotAnswering(host);
    } else {
        velquin::main(args, host);
    }
    releaseFreeMemoryAfter(kFirstMemoryRelease);
    const int code = QApplication::exec();
    // The engine's views lie in the window.
    platform::setSystemWebEngine(nullptr);
    window.reset();
    return code;
}
