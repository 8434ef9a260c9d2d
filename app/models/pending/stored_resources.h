#pragma once
// TEMPORARY stand-ins for the stored script, rule-provider and MITM-module records until the
// settings records add them; only what the setup state carries. Replace on merge.

#include <cstdint>
#include <optional>
#include <string>

#include "app/enum/enum.h"
#include "app/models/record_support.h"

namespace velquin {

struct Script {
    int64_t id = 0;
    std::string label;
    std::optional<int64_t> lastUpdateTime;
    std::optional<std::string> url;
    std::optional<std::string> order;
    bool operator==(const Script&) const = default;
};

struct ClashProvider {
    int64_t id = 0;
    std::string label;
    std::string url;
    RuleProviderBehavior behavior = RuleProviderBehavior::classical;
    RuleProviderFormat format = RuleProviderFormat::yaml;
    std::optional<std::string> order;
    bool operator==(const ClashProvider&) const = default;
};

struct MitmModuleSource {
    Json source;
    bool operator==(const MitmModuleSource& o) const {
        return jsonEqualUnordered(source, o.source);
    }
};

}  // namespace velquin
