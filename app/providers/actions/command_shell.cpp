/*
 * Fallback behaviour for when no other shell is installed: banners go to the log, dialogs return
 * at once without an answer, and clipboard and link calls fail. Saving the configuration and
 * ending the process do real work even here. Callers reach the shell through commandShell(), which
 * picks the installed pointer or the static default.
 */
#include "app/providers/actions/command_shell.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "app/common/preferences.h"
#include "app/common/util/print.h"

namespace velquin {

void CommandShell::showBanner(const QString& text, BannerLevel, std::function<void()>) {
    if (!text.isEmpty()) {
        commonPrint.log(QStringLiteral("banner: ") + text);
    }
}

base::Task<std::optional<bool>> CommandShell::showMessage(QString, QString, std::optional<QString>,
                                                          std::optional<QString>) {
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
    // The co_return below makes this a coroutine, so the error travels in the task.
    throw std::runtime_error("no clipboard in this build");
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
    // _Exit runs no destructors or atexit handlers and may not flush, so buffered output is
    // written first.
    std::fflush(nullptr);
    std::_Exit(code);
}

namespace {
CommandShell defaultShell;
CommandShell* installedShell = nullptr;
}  // namespace

// The shell is not owned: it must live until another pointer replaces it.
CommandShell* setCommandShell(CommandShell* shell) {
    CommandShell* previous = installedShell;
    installedShell = shell;
    return previous;
}

CommandShell& commandShell() {
    return installedShell ? *installedShell : defaultShell;
}

}  // namespace velquin
