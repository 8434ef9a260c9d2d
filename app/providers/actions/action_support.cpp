/*
 * Connects the commands to the core, its lifecycle and the connect gate through container
 * providers, and to the desktop through one process-wide shell. While a provider is empty, the
 * core accessors throw and the gate check answers false. The shell's base class doubles as the
 * fallback used when no other shell is installed.
 */
#include "app/providers/actions/action_support.h"

#include <cstdio>
#include <cstdlib>

#include "app/common/app_localizations.h"
#include "app/common/preferences.h"
#include "app/common/print.h"
#include "app/core/core_method_exception.h"
#include "app/core/desktop/core_service.h"

namespace velquin {

base::Task<CoreLifecycleResult> CoreServiceLifecycle::start() {
    co_return co_await service_->start();
}

base::Task<CoreLifecycleResult> CoreServiceLifecycle::restart() {
    co_return co_await service_->restart();
}

base::Task<void> CoreServiceLifecycle::close() {
    co_await service_->close();
}

const reactive::StateProvider<std::shared_ptr<CoreHandlerInterface>> commandCoreProvider(
    "commandCoreProvider", nullptr);
const reactive::StateProvider<std::shared_ptr<CoreLifecycleControl>> coreLifecycleProvider(
    "coreLifecycleProvider", nullptr);
const reactive::StateProvider<std::shared_ptr<ConnectGate>> connectGateProvider(
    "connectGateProvider", nullptr);

CoreHandlerInterface& coreOf(reactive::Container& container) {
    // The returned reference does not share ownership. Replacing the provider's value can end the
    // core's life, so look it up again after a suspension instead of keeping it.
    const auto& handler = container.read(commandCoreProvider);
    if (!handler) {
        throw CoreMethodException(QStringLiteral("core_unavailable"),
                                  QStringLiteral("no core is attached"));
    }
    return *handler;
}

CoreLifecycleControl& coreLifecycleOf(reactive::Container& container) {
    const auto& lifecycle = container.read(coreLifecycleProvider);
    if (!lifecycle) {
        throw CoreMethodException(QStringLiteral("core_unavailable"),
                                  QStringLiteral("no core is attached"));
    }
    return *lifecycle;
}

bool canConnect(reactive::Container& container) {
    const auto& gate = container.read(connectGateProvider);
    return gate && gate->canConnect();
}

void CommandShell::showBanner(const QString& text, BannerLevel, std::function<void()>) {
    if (!text.isEmpty()) {
        // Level and tap action are dropped here; a banner "Saved" becomes the log line "banner:
        // Saved".
        commonPrint.log(QStringLiteral("banner: ") + text);
    }
}

base::Task<std::optional<bool>> CommandShell::showMessage(QString, QString, std::optional<QString>,
                                                          std::optional<QString>) {
    // Neither true nor false, so callers must not take this answer for a confirmation.
    co_return std::nullopt;
}

base::Task<void> CommandShell::showAlert(QString, QString) {
    co_return;
}

base::Task<void> CommandShell::showForcedUpdate(QString, QString,
                                                std::function<base::Task<void>()>) {
    co_return;
}

base::Task<void> CommandShell::setClipboardText(QString) {
    throw std::runtime_error("no clipboard in this build");
    // Never reached, but it makes the function a coroutine. Without it the throw would leave the
    // plain call before a task exists.
    co_return;
}

base::Task<void> CommandShell::openUrl(QString) {
    throw std::runtime_error("no URL launcher in this build");
    co_return;
}

bool CommandShell::runElevated(const QString&, const QString&) {
    return false;
}

base::Task<bool> CommandShell::saveConfig(Config config) {
    co_return co_await Preferences::instance().saveConfig(std::move(config));
}

void CommandShell::exitProcess(int code) {
    // _Exit runs no atexit handlers or static destructors and need not flush stdio, so buffered
    // output is written out first.
    std::fflush(nullptr);
    std::_Exit(code);
}

namespace {
CommandShell defaultShell;
// Not owned: whoever installs a shell keeps it alive until another one, or nullptr, takes its
// place.
CommandShell* installedShell = nullptr;
}  // namespace

CommandShell* setCommandShell(CommandShell* shell) {
    // This is nullptr when the defaults were in use, so handing the result back to this function
    // restores the earlier state in both cases.
    CommandShell* previous = installedShell;
    installedShell = shell;
    return previous;
}

CommandShell& commandShell() {
    return installedShell ? *installedShell : defaultShell;
}

}  // namespace velquin
