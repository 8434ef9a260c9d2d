#pragma once
// The desktop shell the command objects drive: banners, dialogs, window, tray, clipboard,
// links and the end of the process. Start-up installs the app's; tests put fakes in.

#include <QString>

#include <functional>
#include <optional>

#include "app/models/config.h"
#include "app/models/core_records.h"
#include "app/providers/state/view.h"
#include "base/task.h"
#include "orlith_ui/banner_level.h"
#include "reactive/reactive.h"

namespace velquin {

using BannerLevel = orlith::BannerLevel;

// The desktop shell the commands drive. The defaults log and do nothing: no window, no tray.
class CommandShell {
public:
    virtual ~CommandShell() = default;

    virtual void showBanner(const QString& text, BannerLevel level,
                            std::function<void()> onTap = {});
    // True confirmed, false cancelled, none dismissed.
    virtual base::Task<std::optional<bool>> showMessage(QString text, QString title,
                                                        std::optional<QString> confirmText,
                                                        std::optional<QString> cancelText);
    virtual base::Task<void> showAlert(QString text, QString title);

    virtual bool hasWindow() const { return false; }
    virtual base::Task<void> hideWindow() { co_return; }
    virtual base::Task<void> toggleWindow() { co_return; }
    virtual base::Task<void> closeWindow() { co_return; }
    // The props with the window's normal geometry; none while it is maximized, full screen
    // or minimized (or without a window).
    virtual base::Task<std::optional<WindowProps>> captureNormalGeometry(WindowProps) {
        co_return std::nullopt;
    }

    virtual bool hasTray() const { return false; }
    // True while the notification area shows the app's icon (its "show" answered true).
    virtual bool trayIconShown() const { return false; }
    // Icon, tooltip and menu for the state; the newest traffic sample, none when none.
    virtual base::Task<void> updateTray(reactive::Container&, std::optional<Traffic>, TrayState) {
        co_return;
    }
    virtual base::Task<void> shutdownTray() { co_return; }

    // A dialog that cannot be dismissed; its one button runs `action` (disabled while it
    // runs, "updateFailed" shown after a failed run). Completes when it closes.
    virtual base::Task<void> showForcedUpdate(QString releaseText, QString buttonText,
                                              std::function<base::Task<void>()> action);
    virtual base::Task<void> setClipboardText(QString text);
    virtual base::Task<void> openUrl(QString url);
    // "runas": true when the shell started the file.
    virtual bool runElevated(const QString& file, const QString& arguments);

    virtual base::Task<bool> saveConfig(Config config);
    // The system proxy queue's close: takes no more changes, clears what the app set.
    virtual base::Task<void> releaseSystemProxy() { co_return; }

    // Ends the process. Called at most once per exit, possibly from the exit watchdog's
    // thread when the UI thread does not get there.
    virtual void exitProcess(int code);
};
// nullptr restores the defaults. Returns the previous one.
CommandShell* setCommandShell(CommandShell* shell);
CommandShell& commandShell();

}  // namespace velquin
