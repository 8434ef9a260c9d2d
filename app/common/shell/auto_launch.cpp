/*
 * Writes, removes and inspects the two registry values behind start at login, and decides when a
 * change is due. LaunchAtStartup does the registry work, with both values stored under the same
 * appName; AutoLaunch wraps it in tasks. updateStatus reads the present state first and starts a
 * write or removal only if needed.
 */
#include "app/common/shell/auto_launch.h"

#include "platform/executable_path.h"

namespace velquin {

LaunchAtStartup::LaunchAtStartup(std::shared_ptr<platform::Registry> registry, std::string appName,
                                 std::string executablePath)
    : registry_(std::move(registry)),
      appName_(std::move(appName)),
      executablePath_(std::move(executablePath)) {}

void LaunchAtStartup::enable() {
    registry_->setValue(kRunKey, appName_, platform::RegistryValue::string(runValue()));
    // 2 followed by zeros: approved (a set lowest bit marks an entry the user disabled).
    std::vector<uint8_t> approved(12, 0);
    approved[0] = 2;
    // Written on every enable, so it also overrides an earlier disabling by the user.
    registry_->setValue(kApprovedKey, appName_, platform::RegistryValue::binary(approved));
}

void LaunchAtStartup::disable() {
    // Each value is checked on its own, so a half-present pair is still cleaned up and a second
    // disable has nothing to delete.
    if (registry_->getValue(kRunKey, appName_)) {
        registry_->deleteValue(kRunKey, appName_);
    }
    if (registry_->getValue(kApprovedKey, appName_)) {
        registry_->deleteValue(kApprovedKey, appName_);
    }
}

bool LaunchAtStartup::isEnabled() {
    auto run = registry_->getValue(kRunKey, appName_);
    // The text must match exactly; an entry that names another path, such as an earlier install
    // folder, counts as not enabled.
    if (!run || run->type != platform::RegistryValueType::string ||
        (run->text != runValue() && run->text != executablePath_)) {
        return false;
    }
    auto approved = registry_->getValue(kApprovedKey, appName_);
    // A missing or very short approval counts as approved. Otherwise the first byte decides: 2 & 1
    // is 0, enabled; 3 & 1 is 1, disabled.
    return !approved || approved->bytes.size() < 2 || (approved->bytes[0] & 1) == 0;
}

bool LaunchAtStartup::hasLegacyValue() {
    auto run = registry_->getValue(kRunKey, appName_);
    return run && run->type == platform::RegistryValueType::string && run->text == executablePath_;
}

AutoLaunch& AutoLaunch::instance() {
    static AutoLaunch a(LaunchAtStartup(platform::currentUserRegistry(), kAppName,
                                        platform::executablePath().string()));
    return a;
}

AutoLaunch& autoLaunch() {
    return AutoLaunch::instance();
}

AutoLaunch::AutoLaunch(LaunchAtStartup facility) : facility_(std::move(facility)) {}

base::Task<bool> AutoLaunch::isEnable() {
    co_return facility_.isEnabled();
}

base::Task<bool> AutoLaunch::enable() {
    facility_.enable();
    co_return true;
}

base::Task<bool> AutoLaunch::disable() {
    facility_.disable();
    co_return true;
}

base::Task<void> AutoLaunch::updateStatus(bool wanted) {
    bool enabled = co_await isEnable();
    if (enabled == wanted && !(wanted && facility_.hasLegacyValue())) {
        co_return;
    }
    // Started, not awaited.
    if (wanted) {
        enable().detach();
    } else {
        disable().detach();
    }
}

}  // namespace velquin
