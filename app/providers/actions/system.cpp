#include "app/providers/actions/system.h"

#include "app/common/util/local_network.h"
#include "app/common/util/print.h"
#include "app/core/system_proxy_queue.h"
#include "app/providers/actions/command_core.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/view.h"
#include "base/delay.h"

namespace velquin {

const reactive::NotifierProvider<SystemAction> systemActionProvider("systemActionProvider");

SystemAction::~SystemAction() {
    *alive_ = false;
}

base::Task<void> SystemAction::handleClose(bool allowExit) {
    // A window hidden with no tray icon to bring it back would leave the app running unseen:
    // without the icon, closing quits.
    const bool minimize =
        container().read(appSettingProvider).minimizeOnExit && commandShell().trayIconShown();
    if (minimize || !allowExit) {
        co_await savePreferencesSafely();
        co_await commandShell().hideWindow();
        co_return;
    }
    co_await handleExit();
}

base::Task<void> SystemAction::handleExit(bool saveSettings) {
    if (!exitCoordinator_) {
        exitCoordinator_ = std::make_unique<SystemExitCoordinator>(
            kExitTimeout, [this] { return closeWindow(); }, [this] { return closeCore(); },
            [this] { return exitApplication(); }, [] { commandShell().exitProcess(0); }, watchdog_);
    }
    auto cleanup = [this, saveSettings] { return cleanupExitResources(saveSettings); };
    co_await exitCoordinator_->exit(cleanup);
}

base::Task<void> SystemAction::cleanupExitResources(bool saveSettings) {
    auto& shell = commandShell();
    std::optional<base::Task<void>> save;
    if (saveSettings) {
        save.emplace(savePreferencesSafely());
    }
    if (shell.hasTray()) {
        std::exception_ptr error;
        try {
            co_await shell.shutdownTray();
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            commonPrint.log("Tray shutdown failed: " + compactError(error), base::LogLevel::error);
        }
    }
    auto release = shell.releaseSystemProxy();
    std::exception_ptr error;
    if (save) {
        co_await std::move(*save);  // never fails
    }
    try {
        co_await std::move(release);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        commonPrint.log("update system proxy failed: " + compactError(error),
                        base::LogLevel::warning);
    }
}

base::Task<void> SystemAction::closeWindow() {
    if (commandShell().hasWindow()) {
        co_await commandShell().closeWindow();
    }
}

base::Task<void> SystemAction::closeCore() {
    co_await coreLifecycleOf(container()).close();
    commonPrint.log("exit");
}

base::Task<void> SystemAction::exitApplication() {
    if (commandShell().hasWindow()) {
        commandShell().exitProcess(0);
    }
    co_return;
}

base::Task<void> SystemAction::savePreferences() {
    auto& c = container();
    auto& shell = commandShell();
    if (shell.hasWindow()) {
        try {
            WindowProps current = c.read(windowSettingProvider);
            std::optional<WindowProps> geometry =
                co_await shell.captureNormalGeometry(std::move(current));
            if (geometry) {
                c.notifier(windowSettingProvider).setState(*geometry);
            }
        } catch (const std::exception& e) {
            commonPrint.log("Window geometry capture failed: " + compactError(e),
                            base::LogLevel::warning);
        }
    }
    bool saved = co_await shell.saveConfig(c.read(configProvider));
    if (!saved) {
        throw std::runtime_error("the settings file could not be written");
    }
}

base::Task<void> SystemAction::savePreferencesSafely() {
    std::exception_ptr error;
    try {
        co_await savePreferences();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        commonPrint.log("Preferences save failed: " + compactError(error), base::LogLevel::error);
    }
}

base::Task<void> SystemAction::updateTray() {
    auto& shell = commandShell();
    if (!shell.hasTray()) {
        co_return;
    }
    auto& c = container();
    const auto& traffics = c.read(trafficsProvider);
    std::optional<Traffic> sample;
    if (!traffics.empty()) {
        sample = traffics[traffics.size() - 1];
    }
    co_await shell.updateTray(c, sample, c.read(trayStateProvider));
}

void SystemAction::updateAutoLaunch() {
    container().notifier(appSettingProvider).update([](AppSettingProps p) {
        p.autoLaunch = !p.autoLaunch;
        return p;
    });
}

void SystemAction::updateSystemProxy() {
    container().notifier(networkSettingProvider).update([](NetworkProps p) {
        p.systemProxy = !p.systemProxy;
        return p;
    });
}

void SystemAction::updateTun() {
    container().notifier(patchClashConfigProvider).update([](PatchClashConfig p) {
        p.tun.enable = !p.tun.enable;
        return p;
    });
}

base::Task<void> SystemAction::updateVisible() {
    if (commandShell().hasWindow()) {
        co_await commandShell().toggleWindow();
    }
}

base::Task<void> SystemAction::updateLocalIp() {
    // The container may dispose of this notifier during the wait.
    const std::shared_ptr<bool> alive = alive_;
    auto& c = container();
    c.notifier(localIpProvider).setState(std::nullopt);
    co_await base::delay(base::Millis{300});
    std::string address = co_await getLocalIpAddress();
    if (*alive && mounted()) {
        c.notifier(localIpProvider).setState(address);
    }
}

base::Task<void> SystemAction::copyProxyEnv() {
    int port = static_cast<int>(container().read(patchClashConfigProvider).mixedPort);
    co_await commandShell().setClipboardText(QString::fromStdString(proxyEnvCommand(port)));
}

}  // namespace velquin
