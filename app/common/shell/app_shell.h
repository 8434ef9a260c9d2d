#pragma once
// The desktop shell the command objects drive, over the app's dialogs, window, tray,
// clipboard and link launcher; and the guarded runners' banners and alerts.

#include "app/providers/actions/command_shell.h"
#include "app/state.h"
#include "engine/views/framework.h"

namespace velquin {

class AppShell final : public CommandShell {
public:
    void showBanner(const QString& text, BannerLevel level, std::function<void()> onTap) override;
    base::Task<std::optional<bool>> showMessage(QString text, QString title,
                                                std::optional<QString> confirmText,
                                                std::optional<QString> cancelText) override;
    base::Task<void> showAlert(QString text, QString title) override;

    bool hasWindow() const override;
    base::Task<void> hideWindow() override;
    base::Task<void> toggleWindow() override;
    base::Task<void> closeWindow() override;
    base::Task<std::optional<WindowProps>> captureNormalGeometry(WindowProps props) override;

    bool hasTray() const override;
    bool trayIconShown() const override;
    base::Task<void> updateTray(reactive::Container& container, std::optional<Traffic> traffic,
                                TrayState state) override;
    base::Task<void> shutdownTray() override;

    base::Task<void> showForcedUpdate(QString releaseText, QString buttonText,
                                      std::function<base::Task<void>()> action) override;
    base::Task<void> setClipboardText(QString text) override;
    base::Task<void> openUrl(QString url) override;
    base::Task<void> releaseSystemProxy() override;
};

// The view of a forced update's dialog; the app's screens install it at start-up. Without one
// the shell asks with a plain alert.
using ForcedUpdateView = std::function<engine::ViewPtr(QString releaseText, QString buttonText,
                                                       std::function<base::Task<void>()> action)>;
void setForcedUpdateView(ForcedUpdateView view);

// safeRun's banners and alerts through the app's dialogs.
class AppStateUi final : public StateUi {
public:
    void showErrorBanner(const QString& text) override;
    void showAlert(const QString& text, const QString& title) override;
    QString userFacingMessage(const std::exception_ptr& error) override;
    QString tipTitle() override;
};

}  // namespace velquin
