#pragma once
// The native half of the "proxy" channel: "StartProxy" {"port", "bypassDomain"} points the
// system proxy at 127.0.0.1:port (platform/system_proxy.h), "StopProxy" restores what was there
// before; both answer true when done. The system's calls block, so each runs on a worker and is
// answered from there.

#include <memory>
#include <string>

#include "engine/services/method_channel.h"

namespace platform {

class Win32ProxyPlugin final : public engine::NativeMethodHandler {
public:
    static constexpr const char* kChannel = "proxy";

    static std::shared_ptr<Win32ProxyPlugin> install(engine::ChannelMessenger& messenger);

    void onMethodCall(const std::string& method, const base::Json& arguments,
                      engine::MethodReply reply) override;
};

}  // namespace platform
