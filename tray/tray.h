#pragma once
// The app-side half of the tray plug-in: shows, updates and hides the notification-area icon
// through the channel "tray" and turns the clicks the native half reports into events and
// menu actions. show, hide and openMenu run one after another on one queue; a spec equal to
// the one shown is not sent again.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/completer.h"
#include "base/stream.h"
#include "base/task.h"
#include "engine/services/method_channel.h"
#include "tray/tray_spec.h"

namespace velquin {

// The folder, under "data" beside the executable, where the host keeps the app's assets.
inline constexpr const char* kHostAssetsFolder = "app_assets";

class Tray {
public:
    static constexpr const char* kChannel = "tray";

    struct Environment {
        // The icon's owner: the same program always owns the same icon.
        std::string stableId;
        // Asset paths are resolved under it.
        std::filesystem::path assetRoot;
    };
    // The running executable's base name, and <its folder>/data/kHostAssetsFolder.
    static Environment defaultEnvironment();

    // The process's one instance on ChannelMessenger::instance(), made on first use.
    static Tray& instance();

    // Installs the "tray" handler on `messenger`; tests make their own.
    Tray(engine::ChannelMessenger& messenger, Environment environment);
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // Completes when the icon, tooltip and menu are shown or found unchanged; fails with the
    // native half's error.
    base::Task<void> show(TraySpec spec);
    // Completes when the icon is gone.
    base::Task<void> hide();
    // Opens the context menu of the shown icon; nothing while none is shown.
    base::Task<void> openMenu();
    // Published while somebody listens; dropped otherwise.
    base::Stream<TrayEvent>& events() { return events_; }

    bool visible() const { return visible_; }

private:
    // The previous job's end (success or failure) and this job's own.
    struct Turn {
        base::Completer<void> previous;
        base::Completer<void> mine;
    };
    Turn enqueue();
    base::Task<void> showJob(TraySpec spec);
    base::Task<void> hideJob();
    base::Task<void> openMenuJob();
    void onPlatformCall(const std::string& method, const base::Json& arguments);
    base::Json resolveIcon(const TrayIcon& icon) const;

    engine::MethodChannel channel_;
    Environment environment_;
    base::Stream<TrayEvent> events_;
    std::map<int64_t, TrayMenuItem> items_;
    base::Completer<void> tail_;
    std::optional<std::string> lastSignature_;
    std::string title_;
    bool visible_ = false;
};

}  // namespace velquin
