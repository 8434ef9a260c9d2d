#pragma once
// The VPN settings a running connection was started with (kept in the run-time state).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/config.h"

namespace velquin {

struct VpnOptions {
    bool enable = false;
    int64_t port = 0;
    bool ipv6 = false;
    bool dnsHijacking = false;
    AccessControlProps accessControlProps{};
    bool allowBypass = false;
    bool systemProxy = false;
    std::vector<std::string> bypassDomain{};
    std::string stack;
    std::vector<std::string> routeAddress{};
    int64_t mtu = 0;
    std::optional<std::string> congestionController{};

    Json toJson() const;  // camelCase keys
    bool operator==(const VpnOptions&) const = default;
};
VELQUIN_RECORD(VpnOptions, enable, port, ipv6, dnsHijacking, accessControlProps, allowBypass,
               systemProxy, bypassDomain, stack, routeAddress, mtu, congestionController)

}  // namespace velquin
