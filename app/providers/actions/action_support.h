#pragma once
// What the command objects reach besides the state: the core command interface and its
// lifecycle, the account's connect gate, and the desktop shell (banners, dialogs, window,
// tray, clipboard, process end). Each is installed by start-up; tests put fakes in.

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/core_controller.h"
#include "app/core/desktop/desktop_core_lifecycle.h"
#include "app/models/config.h"
#include "app/models/core_records.h"
#include "app/providers/state/view.h"
#include "base/completer.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

class CoreService;

// The lifecycle of the core behind the command interface.
class CoreLifecycleControl {
public:
    virtual ~CoreLifecycleControl() = default;
    virtual base::Task<CoreLifecycleResult> start() = 0;
    virtual base::Task<CoreLifecycleResult> restart() = 0;
    // Closes the core command interface; a second call shares the first close.
    virtual base::Task<void> close() = 0;
};

// The desktop core service as the commands drive it.
class CoreServiceLifecycle final : public CoreLifecycleControl {
public:
    explicit CoreServiceLifecycle(std::shared_ptr<CoreService> service)
        : service_(std::move(service)) {}
    base::Task<CoreLifecycleResult> start() override;
    base::Task<CoreLifecycleResult> restart() override;
    base::Task<void> close() override;

private:
    std::shared_ptr<CoreService> service_;
};

// The core the commands drive; start-up sets it, tests override it.
extern const reactive::StateProvider<std::shared_ptr<CoreHandlerInterface>> commandCoreProvider;
extern const reactive::StateProvider<std::shared_ptr<CoreLifecycleControl>> coreLifecycleProvider;

// The command interface of the container's core; fails "core_unavailable" when none is set.
CoreHandlerInterface& coreOf(reactive::Container& container);
CoreLifecycleControl& coreLifecycleOf(reactive::Container& container);

// Whether the signed-in account may connect now; read synchronously.
class ConnectGate {
public:
    virtual ~ConnectGate() = default;
    virtual bool canConnect() = 0;
};
// Until the account installs its gate nothing may connect.
extern const reactive::StateProvider<std::shared_ptr<ConnectGate>> connectGateProvider;
bool canConnect(reactive::Container& container);

enum class BannerLevel { error, info, success, warning };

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
    virtual std::optional<WindowProps> captureNormalGeometry(const WindowProps&) {
        return std::nullopt;
    }

    virtual bool hasTray() const { return false; }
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

// The data of an asynchronous provider once it has some; its error when it fails.
template <class T>
base::Task<T> readAsync(reactive::Container& container,
                        const reactive::Watchable<reactive::AsyncValue<T>>& provider) {
    {
        const auto& now = container.read(provider);
        if (now.hasData()) {
            co_return *now.valueOrNull();
        }
        if (now.hasError()) {
            std::rethrow_exception(now.errorOrNull());
        }
    }
    base::Completer<T> done;
    auto sub = container.listen<reactive::AsyncValue<T>>(
        provider, [done](const auto&, const reactive::AsyncValue<T>& v) mutable {
            if (v.hasData()) {
                done.complete(*v.valueOrNull());
            } else if (v.hasError()) {
                done.fail(v.errorOrNull());
            }
        });
    co_return co_await done.task();
}

}  // namespace velquin
