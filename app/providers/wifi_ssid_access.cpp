/*
 * Decides, call by call, whether a question about the Wi-Fi name goes over the plug-in channel or
 * straight to the system. ChannelWifiSsidAccess asks the manager whether a native half is
 * registered, so one registered later is used from the next call on. The direct way runs the
 * blocking call on a worker and turns its permission codes into WifiSsidPermission with
 * decodePermission.
 */
#include "app/providers/wifi_ssid_access.h"

#include <utility>

#include "base/worker.h"
#include "engine/services/method_channel.h"

namespace velquin {

namespace {

// The plug-in's native half answers "unavailable" when the system cannot tell; the direct
// way fails alike, so callers see one kind of failure whichever way the name was read.
template <class F>
auto askSystem(F fn) -> decltype(fn()) {
    // Runs inside the worker's job, so the translated error is what the awaiting caller receives.
    // Other exceptions pass through unchanged.
    try {
        return fn();
    } catch (const platform::NetworkInfoUnavailable& e) {
        throw engine::PlatformException("unavailable", e.what());
    }
}

std::shared_ptr<WifiSsidAccess> systemAccess() {
    // Kept until the process ends, like the system's half it asks.
    static auto* system = new std::shared_ptr<WifiSsidAccess>(
        std::make_shared<NativeWifiSsidAccess>(platform::systemWifiSsid()));
    return *system;
}

}  // namespace

const reactive::StateProvider<std::shared_ptr<WifiSsidAccess>> wifiSsidAccessProvider(
    "wifiSsidAccessProvider", std::make_shared<ChannelWifiSsidAccess>());

NativeWifiSsidAccess::NativeWifiSsidAccess(std::shared_ptr<platform::WifiSsidNative> native)
    : native_(std::move(native)) {}

base::Task<std::optional<std::string>> NativeWifiSsidAccess::getSsid() {
    // The job holds its own shared_ptr, so the native object outlives this access if that goes
    // away while the worker is busy. The inner lambda may capture by reference because askSystem
    // calls it before returning.
    auto job = [native = native_] { return askSystem([&] { return native->ssid(); }); };
    co_return co_await base::onWorker(std::move(job));
}

base::Task<WifiSsidPermission> NativeWifiSsidAccess::checkPermission() {
    auto job = [native = native_] { return askSystem([&] { return native->checkPermission(); }); };
    const int code = co_await base::onWorker(std::move(job));
    co_return decodePermission(code);
}

base::Task<WifiSsidPermission> NativeWifiSsidAccess::requestPermission() {
    auto job = [native = native_] {
        return askSystem([&] { return native->requestPermission(); });
    };
    const int code = co_await base::onWorker(std::move(job));
    co_return decodePermission(code);
}

ChannelWifiSsidAccess::ChannelWifiSsidAccess(WifiSsidManager* manager, Fallback fallback)
    : manager_(manager), fallback_(std::move(fallback)) {}

WifiSsidManager& ChannelWifiSsidAccess::manager() {
    if (manager_ == nullptr)
        manager_ = &WifiSsidManager::instance();
    return *manager_;
}

// Null tells the caller to use the channel. Otherwise a fallback given to the constructor wins
// over the system's half.
std::shared_ptr<WifiSsidAccess> ChannelWifiSsidAccess::direct() {
    if (manager().registered())
        return nullptr;
    return fallback_ ? fallback_() : systemAccess();
}

base::Task<std::optional<std::string>> ChannelWifiSsidAccess::getSsid() {
    // The local shared_ptr stays in the coroutine's frame across the await. It may be the only
    // owner of what the fallback made, so awaiting through a temporary raw pointer would not do.
    if (const std::shared_ptr<WifiSsidAccess> access = direct())
        co_return co_await access->getSsid();
    co_return co_await manager().getSsid();
}

base::Task<WifiSsidPermission> ChannelWifiSsidAccess::checkPermission() {
    if (const std::shared_ptr<WifiSsidAccess> access = direct())
        co_return co_await access->checkPermission();
    co_return co_await manager().checkPermission();
}

base::Task<WifiSsidPermission> ChannelWifiSsidAccess::requestPermission() {
    if (const std::shared_ptr<WifiSsidAccess> access = direct())
        co_return co_await access->requestPermission();
    co_return co_await manager().requestPermission();
}

// A container whose provider holds null gets the system's half directly, and the channel is not
// consulted.
std::shared_ptr<WifiSsidAccess> wifiSsidOf(reactive::Container& container) {
    if (const auto& installed = container.read(wifiSsidAccessProvider))
        return installed;
    return systemAccess();
}

}  // namespace velquin
