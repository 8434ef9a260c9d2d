/*
 * Carries out the command layer's requests on the dialogs, the window, the tray, the clipboard and
 * the system proxy queue. Window and tray are looked up afresh by the methods that need them, so
 * when one is missing the request does nothing or returns an empty result. A forced update takes
 * one of two paths: an installed view runs the action inside its own dialog, otherwise a loop asks
 * again until the action returns without throwing. AppStateUi uses the same dialogs but does not
 * wait for them.
 */
#include "app/common/shell/app_shell.h"

#include "app/common/shell/app_tray.h"
#include "app/common/shell/dialog.h"
#include "app/common/shell/window.h"
#include "app/core/error_messages.h"
#include "app/core/system_proxy_queue.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "engine/services/clipboard.h"

namespace velquin {

void AppShell::showBanner(const QString& text, BannerLevel level, std::function<void()> onTap) {
    dialogs().showBanner(text, level, std::move(onTap));
}

base::Task<std::optional<bool>> AppShell::showMessage(QString text, QString title,
                                                      std::optional<QString> confirmText,
                                                      std::optional<QString> cancelText) {
    MessageOptions o;
    // An empty title is not stored, so the options keep their own default instead of an empty
    // heading.
    if (!title.isEmpty()) {
        o.title = std::move(title);
    }
    o.confirmText = std::move(confirmText);
    o.cancelText = std::move(cancelText);
    co_return co_await dialogs().showMessage(plainMessage(std::move(text)), std::move(o));
}

base::Task<void> AppShell::showAlert(QString text, QString title) {
    co_await dialogs().showAlert(plainMessage(std::move(text)), std::move(title));
}

bool AppShell::hasWindow() const {
    return window() != nullptr;
}

base::Task<void> AppShell::hideWindow() {
    if (Window* w = window()) {
        co_await w->hide();
    }
}

base::Task<void> AppShell::toggleWindow() {
    if (Window* w = window()) {
        co_await w->toggle();
    }
}

base::Task<void> AppShell::closeWindow() {
    if (Window* w = window()) {
        co_await w->close();
    }
}

base::Task<std::optional<WindowProps>> AppShell::captureNormalGeometry(WindowProps props) {
    if (Window* w = window()) {
        co_return co_await w->captureNormalGeometry(std::move(props));
    }
    // Without a window there is nothing to measure; nullopt tells the caller so, rather than
    // handing back the props unchanged.
    co_return std::nullopt;
}

bool AppShell::hasTray() const {
    return appTray() != nullptr;
}

bool AppShell::trayIconShown() const {
    AppTray* tray = appTray();
    // The order matters: the null test guards both calls after it, and a tray that was shut down
    // counts as not shown without asking Tray.
    return tray != nullptr && !tray->isShutdown() && tray->tray().visible();
}

base::Task<void> AppShell::updateTray(reactive::Container& container,
                                      std::optional<Traffic> traffic, TrayState state) {
    if (AppTray* tray = appTray()) {
        co_await tray->update(container, std::move(traffic), std::move(state));
    }
}

base::Task<void> AppShell::shutdownTray() {
    if (AppTray* tray = appTray()) {
        co_await tray->shutdown();
    }
}

namespace {
ForcedUpdateView& forcedUpdateView() {
    // Created on first use, so installing a view does not depend on the order in which static
    // objects are initialised. It starts empty, which selects the plain alert.
    static ForcedUpdateView view;
    return view;
}
}  // namespace

// Replaces the earlier view; an empty function brings the plain alert back.
void setForcedUpdateView(ForcedUpdateView view) {
    forcedUpdateView() = std::move(view);
}

base::Task<void> AppShell::showForcedUpdate(QString releaseText, QString buttonText,
                                            std::function<base::Task<void>()> action) {
    // The builder below copies the view, the texts and the action, so a dialog already on screen
    // is unaffected if another view is installed meanwhile.
    if (const ForcedUpdateView& view = forcedUpdateView()) {
        // The dialog runs the update itself and never closes: the update ends the app.
        auto builder = [view, releaseText, buttonText, action](engine::BuildContext&) {
            return view(releaseText, buttonText, action);
        };
        co_await dialogs().showCommonDialog(builder, nullptr, false);
        co_return;
    }
    // One button that cannot be dismissed; a failed run says so and stays open.
    while (true) {
        MessageOptions o;
        o.title = currentAppLocalizations().tip();
        o.confirmText = buttonText;
        auto builder = [releaseText, buttonText](engine::BuildContext&) {
            return messageDialog(currentAppLocalizations().tip(), plainMessage(releaseText),
                                 {{buttonText, QVariant(true)}});
        };
        co_await dialogs().showCommonDialog(builder, nullptr, false);
        std::exception_ptr failed;
        // The dialog has already returned when the action starts. A normal return ends the whole
        // coroutine; an exception goes no further than this handler and leads to the banner and
        // another round of the loop.
        try {
            co_await action();
            co_return;
        } catch (...) {
            failed = std::current_exception();
        }
        showBanner(currentAppLocalizations().updateFailed(), BannerLevel::error, {});
    }
}

base::Task<void> AppShell::setClipboardText(QString text) {
    engine::Clipboard::current().setText(text);
    co_return;
}

base::Task<void> AppShell::openUrl(QString url) {
    co_await dialogs().openUrl(std::move(url));
}

base::Task<void> AppShell::releaseSystemProxy() {
    co_await systemProxyQueue().close();
}

void AppStateUi::showErrorBanner(const QString& text) {
    dialogs().showBanner(text, BannerLevel::error);
}

void AppStateUi::showAlert(const QString& text, const QString& title) {
    // This interface returns void, so the dialog's task is detached: the caller continues at once
    // and does not learn when the alert is closed.
    dialogs().showAlert(plainMessage(text), title).detach();
}

QString AppStateUi::userFacingMessage(const std::exception_ptr& error) {
    return userFacingErrorMessage(error, currentAppLocalizations());
}

QString AppStateUi::tipTitle() {
    return currentAppLocalizations().tip();
}

}  // namespace velquin
