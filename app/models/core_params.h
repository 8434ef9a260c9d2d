#pragma once
// The parameters of the core's "config.update" and the core options sent with them.

#include <optional>
#include <string>
#include <vector>

#include "app/models/clash_config.h"
#include "app/models/core_payload.h"

namespace velquin {

struct UpdateParams {
    Tun tun{};
    int64_t mixedPort = 7890;
    bool allowLan = false;
    FindProcessMode findProcessMode = FindProcessMode::off;
    Mode mode = Mode::rule;
    LogLevel logLevel = LogLevel::error;
    std::optional<bool> ipv6{};
    std::optional<bool> tcpConcurrent{};
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    std::string secret{};
    std::optional<bool> unifiedDelay{};
    std::vector<std::string> authentication{};
    bool geoAutoUpdate = true;
    int64_t geoUpdateInterval = 24;
    GeoXUrl geoXUrl{};
    CoreOptions options{};

    Json toJson() const;
    bool operator==(const UpdateParams&) const = default;
};
VELQUIN_RECORD(UpdateParams, tun, mixedPort, allowLan, findProcessMode, mode, logLevel, ipv6,
               tcpConcurrent, externalController, secret, unifiedDelay, authentication,
               geoAutoUpdate, geoUpdateInterval, geoXUrl, options)

}  // namespace velquin
