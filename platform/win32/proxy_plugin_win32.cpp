#include "platform/win32/proxy_plugin_win32.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "base/worker.h"
#include "platform/system_proxy.h"

namespace platform {

namespace {

base::Task<void> answerOnWorker(std::function<bool()> job, engine::MethodReply reply) {
    bool done = co_await base::onWorker(std::move(job));
    reply(engine::MethodResult::success(done));
}

// The bypass list: texts only; none given is an empty list.
std::optional<std::vector<std::string>> bypassOf(const base::Json& arguments) {
    std::vector<std::string> list;
    const base::Json* entries = base::findMember(arguments, "bypassDomain");
    if (entries == nullptr || entries->is_null()) {
        return list;
    }
    if (!entries->is_array()) {
        return std::nullopt;
    }
    for (const base::Json& entry : *entries) {
        if (!entry.is_string()) {
            return std::nullopt;
        }
        list.push_back(entry.get<std::string>());
    }
    return list;
}

}  // namespace

std::shared_ptr<Win32ProxyPlugin> Win32ProxyPlugin::install(engine::ChannelMessenger& messenger) {
    auto plugin = std::make_shared<Win32ProxyPlugin>();
    messenger.setNativeHandler(kChannel, plugin);
    return plugin;
}

void Win32ProxyPlugin::onMethodCall(const std::string& method, const base::Json& arguments,
                                    engine::MethodReply reply) {
    if (method == "StartProxy") {
        auto port = base::getInt(arguments, "port");
        auto bypass = bypassOf(arguments);
        if (!port || !bypass) {
            reply(engine::MethodResult::error(
                "bad_arguments",
                "StartProxy needs an integer \"port\" and a list of texts "
                "\"bypassDomain\""));
            return;
        }
        // Out of range: refused by startSystemProxy without a change.
        int value = *port < 0 || *port > 65535 ? 0 : static_cast<int>(*port);
        answerOnWorker([value, list = std::move(*bypass)] { return startSystemProxy(value, list); },
                       std::move(reply))
            .detach();
    } else if (method == "StopProxy") {
        answerOnWorker([] { return stopSystemProxy(); }, std::move(reply)).detach();
    } else {
        reply(engine::MethodResult::notImplemented());
    }
}

}  // namespace platform
