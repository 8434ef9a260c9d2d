#include "app/models/core_params.h"

namespace velquin {

Json UpdateParams::toJson() const {
    Json o = Json::object();
    o["tun"] = tun.coreJson();
    o["mixed-port"] = mixedPort;
    o["allow-lan"] = allowLan;
    o["find-process-mode"] = enumWord(findProcessMode);
    o["mode"] = enumWord(mode);
    o["log-level"] = enumWord(logLevel);
    o["ipv6"] = optToJson(ipv6);
    o["tcp-concurrent"] = optToJson(tcpConcurrent);
    o["external-controller"] = enumWord(externalController);
    o["secret"] = secret;
    o["unified-delay"] = optToJson(unifiedDelay);
    Json auth = Json::array();
    for (const auto& a : authentication)
        auth.push_back(a);
    o["authentication"] = std::move(auth);
    o["geo-auto-update"] = geoAutoUpdate;
    o["geo-update-interval"] = geoUpdateInterval;
    o["geox-url"] = geoXUrlRaw(geoXUrl);
    o["options"] = velquin::toJson(options);
    return o;
}

}  // namespace velquin
