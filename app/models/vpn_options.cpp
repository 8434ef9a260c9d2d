#include "app/models/vpn_options.h"

namespace velquin {

Json VpnOptions::toJson() const {
    Json j = Json::object();
    j["enable"] = enable;
    j["port"] = port;
    j["ipv6"] = ipv6;
    j["dnsHijacking"] = dnsHijacking;
    j["accessControlProps"] = accessControlProps.toJson();
    j["allowBypass"] = allowBypass;
    j["systemProxy"] = systemProxy;
    j["bypassDomain"] = bypassDomain;
    j["stack"] = stack;
    j["routeAddress"] = routeAddress;
    j["mtu"] = mtu;
    j["congestionController"] = congestionController ? Json(*congestionController) : Json(nullptr);
    return j;
}

}  // namespace velquin
