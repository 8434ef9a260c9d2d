#pragma once
// Start at login: the current user's Run entry (and its approval in the system's start-up
// list) for the app, kept in step with the app setting `autoLaunch`.
//
// The Run value is the executable path in double quotes: unquoted, a path with blanks such as
// C:\Program Files\Velquin VPN\Velquin.exe would start C:\Program.exe when one exists. An
// older unquoted value equal to the path still counts as present; turning the entry on
// rewrites it quoted, turning it off removes it.

#include <memory>
#include <string>

#include "base/task.h"
#include "platform/registry.h"

namespace velquin {

// The registry work behind AutoLaunch.
class LaunchAtStartup {
public:
    static constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    static constexpr const char* kApprovedKey =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

    LaunchAtStartup(std::shared_ptr<platform::Registry> registry, std::string appName,
                    std::string executablePath);

    void enable();
    void disable();
    // The Run value names this executable and the user has not disabled it in the system's
    // start-up list.
    bool isEnabled();
    // The Run value is the older unquoted path.
    bool hasLegacyValue();

    std::string runValue() const { return "\"" + executablePath_ + "\""; }
    const std::string& appName() const { return appName_; }

private:
    std::shared_ptr<platform::Registry> registry_;
    std::string appName_;
    std::string executablePath_;
};

class AutoLaunch {
public:
    static constexpr const char* kAppName = "Velquin VPN";

    // On the current user's registry for the running executable; made on first use.
    static AutoLaunch& instance();
    explicit AutoLaunch(LaunchAtStartup facility);

    base::Task<bool> isEnable();
    base::Task<bool> enable();
    base::Task<bool> disable();
    // Changes the entry only when it differs from `wanted` (or is in the older form while
    // `wanted` is on); the change is started, not awaited.
    base::Task<void> updateStatus(bool wanted);

    LaunchAtStartup& facility() { return facility_; }

private:
    LaunchAtStartup facility_;
};

AutoLaunch& autoLaunch();

}  // namespace velquin
