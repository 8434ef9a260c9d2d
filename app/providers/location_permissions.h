#pragma once
// LocationPermissions: the operating system's permission to read the Wi-Fi name, as the
// Wi-Fi name's plug-in reports it (app/providers/wifi_ssid_access.h). The user is asked at most
// once per run, and only while some Wi-Fi network is excluded; a permanent denial stays until a
// check answers granted.

#include <memory>
#include <optional>

#include "app/providers/wifi_ssid_access.h"
#include "base/task.h"
#include "reactive/reactive.h"

namespace velquin {

class LocationPermissions : public reactive::Notifier<WifiSsidPermission> {
public:
    // Checks the permission and asks for it when that is due. The plug-in's own errors are
    // logged, never passed on.
    base::Task<void> refresh();
    // Asks the user; the new state, or nothing while another request runs.
    base::Task<std::optional<WifiSsidPermission>> request();

protected:
    WifiSsidPermission build(reactive::Ref& ref) override;

private:
    // Cleared when the container lets the notifier go: a call still waiting for the plug-in
    // then touches nothing when it resumes.
    std::shared_ptr<bool> alive_;
    bool requesting_ = false;
    bool asked_ = false;
};

extern const reactive::NotifierProvider<LocationPermissions> locationPermissionsProvider;

}  // namespace velquin
