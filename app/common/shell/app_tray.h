#pragma once
// What the notification-area icon shows: one of four status icons, the tool tip and the
// context menu, all derived from the tray state, handed to Tray.

#include <optional>
#include <string>

#include "app/models/core_records.h"
#include "app/providers/state/view.h"
#include "base/task.h"
#include "reactive/reactive.h"
#include "tray/tray.h"

namespace velquin {

class AppTray {
public:
    static constexpr const char* kAppTitle = "Velquin VPN";

    // On Tray::instance(), made on first use.
    static AppTray& instance();
    explicit AppTray(Tray& tray);

    // Renders the tray; completes when Tray::show has; nothing after shutdown.
    base::Task<void> update(reactive::Container& container, std::optional<Traffic> traffic,
                            TrayState state);
    // The tray shows no title text: no effect.
    void updateTitle(bool showTrayTitle, const std::optional<Traffic>& traffic);
    // The status icon's asset; `monochrome` is not used.
    static std::string getTrayIcon(bool running, bool monochrome, bool safeMode, bool tunEnable);
    // From now on updates do nothing; then the icon goes.
    base::Task<void> shutdown();
    bool isShutdown() const { return shutdown_; }

    // Icon, tool tip and menu for a state. The entries' actions run the commands of
    // `container`; without one they do nothing (velquin-dev prints specs).
    static TraySpec specFor(const TrayState& state, reactive::Container* container);

    Tray& tray() { return tray_; }

private:
    Tray& tray_;
    bool shutdown_ = false;
};

// AppTray::instance(), or the one installed for tests; callers treat it as optional.
AppTray* appTray();
AppTray* setAppTrayForTesting(AppTray* tray);

}  // namespace velquin
