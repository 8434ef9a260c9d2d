/*
 * Maps a method name to an enum value on the caller's thread, then hands the native call to a
 * worker inside a coroutine that nobody awaits. Standard exceptions from the native half are
 * therefore turned into error results on the worker, before they can reach that coroutine. The
 * plug-in and each running call share ownership of the native object.
 */
#include "platform/plugins/wifi_ssid_plugin.h"

#include <exception>
#include <utility>

#include "base/worker.h"

namespace platform {

namespace {

enum class Method { getSsid, checkPermission, requestPermission };

// Runs on a worker.
engine::MethodResult answer(WifiSsidNative& native, Method method) {
    try {
        switch (method) {
            case Method::getSsid: {
                // No name is a success holding null, while a system that cannot tell throws and
                // becomes an error, so the app can tell the two apart.
                std::optional<std::string> ssid = native.ssid();
                return engine::MethodResult::success(ssid ? base::Json(std::move(*ssid))
                                                          : base::Json(nullptr));
            }
            case Method::checkPermission:
                return engine::MethodResult::success(native.checkPermission());
            case Method::requestPermission:
                return engine::MethodResult::success(native.requestPermission());
        }
    } catch (const NetworkInfoUnavailable& e) {
        return engine::MethodResult::error("unavailable", e.what());
    } catch (const std::exception& e) {
        return engine::MethodResult::error("error", e.what());
    }
    return engine::MethodResult::notImplemented();
}

// Parameters are taken by value because the coroutine outlives the call that started it. The job
// holds its own share of the native object, so the plug-in may go while the worker is still busy.
base::Task<void> answerOnWorker(std::shared_ptr<WifiSsidNative> native, Method method,
                                engine::MethodReply reply) {
    auto job = [native = std::move(native), method] { return answer(*native, method); };
    engine::MethodResult result = co_await base::onWorker(std::move(job));
    reply(std::move(result));
}

}  // namespace

std::shared_ptr<WifiSsidPlugin> WifiSsidPlugin::install(engine::ChannelMessenger& messenger,
                                                        std::shared_ptr<WifiSsidNative> native) {
    auto plugin = std::make_shared<WifiSsidPlugin>(native ? std::move(native) : systemWifiSsid());
    messenger.setNativeHandler(kChannel, plugin);
    return plugin;
}

WifiSsidPlugin::WifiSsidPlugin(std::shared_ptr<WifiSsidNative> native)
    : native_(std::move(native)) {}

void WifiSsidPlugin::onMethodCall(const std::string& method, const base::Json&,
                                  engine::MethodReply reply) {
    Method which;
    if (method == "getSsid") {
        which = Method::getSsid;
    } else if (method == "checkPermission") {
        which = Method::checkPermission;
    } else if (method == "requestPermission") {
        which = Method::requestPermission;
    } else {
        reply(engine::MethodResult::notImplemented());
        return;
    }
    // Detached, so the reply is the one way the result gets out.
    answerOnWorker(native_, which, std::move(reply)).detach();
}

}  // namespace platform
