/*
 * Keeps the last known answer about reading the Wi-Fi name and asks the user when that is due.
 * refresh() checks first, merges the answer into the state, and calls request() if a network is
 * excluded and the user was not asked yet. Both wait for the plug-in, so each copies the `alive_`
 * pointer beforehand and tests the flag before it touches the notifier again.
 */
#include "app/providers/location_permissions.h"

#include "app/common/util/print.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "engine/services/method_channel.h"

namespace velquin {

namespace {

// A failure of the plug-in itself; anything else is passed on.
void logRequestError(std::exception_ptr error) {
    commonPrint.log("requestPermission error " + compactError(error), base::LogLevel::warning);
}

}  // namespace

const reactive::NotifierProvider<LocationPermissions> locationPermissionsProvider(
    "locationPermissionsProvider");

WifiSsidPermission LocationPermissions::build(reactive::Ref& ref) {
    alive_ = std::make_shared<bool>(true);
    // The callback holds its own pointer to the flag, so it clears the same flag that waiting
    // calls have copied.
    ref.onDispose([alive = alive_] { *alive = false; });
    return WifiSsidPermission::denied;
}

base::Task<void> LocationPermissions::refresh() {
    if (!mounted() || ref().read(safeModeProvider))
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    WifiSsidPermission answer = WifiSsidPermission::denied;
    const std::shared_ptr<WifiSsidAccess> access = wifiSsidOf(ref().container());
    std::exception_ptr error;
    try {
        answer = co_await access->checkPermission();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        commonPrint.log("checkPermission error " + compactError(error), base::LogLevel::warning);
        co_return;
    }
    if (!*alive)
        co_return;
    // A permanent denial gives way to granted alone: a check that answers denied leaves it in the
    // state.
    if (answer == WifiSsidPermission::granted || state() != WifiSsidPermission::permanentlyDenied)
        setState(answer);
    if (ref().read(excludeSSIDsProvider).empty()) {
        // With no network excluded the mark is taken back, so excluding one later may ask again.
        asked_ = false;
        co_return;
    }
    if (answer != WifiSsidPermission::denied || asked_)
        co_return;
    try {
        const std::optional<WifiSsidPermission> requested = co_await request();
        // An empty result means another request was running and this call asked nobody, so a later
        // refresh may still ask.
        if (*alive)
            asked_ = requested.has_value();
    } catch (const engine::PlatformException&) {
        logRequestError(std::current_exception());
    }
}

base::Task<std::optional<WifiSsidPermission>> LocationPermissions::request() {
    if (requesting_ || !mounted())
        co_return std::nullopt;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<WifiSsidAccess> access = wifiSsidOf(ref().container());
    requesting_ = true;
    WifiSsidPermission answer = WifiSsidPermission::denied;
    try {
        answer = co_await access->requestPermission();
    } catch (...) {
        // Taken back on failure too; otherwise each later request would end at once with nullopt.
        if (*alive)
            requesting_ = false;
        throw;
    }
    if (!*alive)
        co_return answer;
    requesting_ = false;
    setState(answer);
    co_return answer;
}

}  // namespace velquin
