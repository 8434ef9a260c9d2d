#pragma once
// SystemAction: the desktop shell's commands: window close and the ordered exit, the
// preferences save, the tray, the three setting toggles, the window toggle, the local
// address and the copied proxy command.

#include <memory>
#include <optional>

#include "app/providers/actions/setup.h"
#include "app/providers/actions/system_exit.h"
#include "reactive/reactive.h"

namespace velquin {

class SystemAction : public reactive::Notifier<Empty> {
public:
    static constexpr base::Millis kExitTimeout{3000};

    SystemAction() = default;
    ~SystemAction() override;

    base::Task<void> handleClose(bool allowExit = true);
    base::Task<void> handleExit(bool saveSettings = true);
    base::Task<void> cleanupExitResources(bool saveSettings);
    base::Task<void> closeWindow();
    base::Task<void> closeCore();
    base::Task<void> exitApplication();
    base::Task<void> savePreferences();

    base::Task<void> updateTray();
    void updateAutoLaunch();
    void updateSystemProxy();
    void updateTun();
    base::Task<void> updateVisible();
    base::Task<void> updateLocalIp();
    base::Task<void> copyProxyEnv();

    // Tests time the exit on their loop.
    void setExitWatchdogFactory(ExitWatchdogFactory factory) { watchdog_ = std::move(factory); }

protected:
    Empty build(reactive::Ref&) override { return {}; }

private:
    reactive::Container& container() { return ref().container(); }
    base::Task<void> savePreferencesSafely();

    std::unique_ptr<SystemExitCoordinator> exitCoordinator_;
    ExitWatchdogFactory watchdog_ = threadExitWatchdog;
    // False once destroyed: a task resumed after its notifier went touches nothing of it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const reactive::NotifierProvider<SystemAction> systemActionProvider;

}  // namespace velquin
