#pragma once
// Projections of settings sections onto their selected override keys, the merges that lay
// them over a profile's own sections, and the overlay's hot-update and setup projections.

#include "app/models/clash_config.h"
#include "app/models/core_params.h"
#include "base/task.h"

namespace velquin {

namespace detail {
bool isEmptyOverrideValue(const Json& value);
}

// The selected members' values of a prepared section, in member declaration order; dotted
// keys collect in a nested map. Empty values are skipped unless their member is in keepEmpty.
template <OverrideKeyEnum E>
Json overrideJson(const Json& section, const OrderedSet<E>& selected,
                  const OrderedSet<E>& keepEmpty = {}) {
    Json result = Json::object();
    for (const auto& entry : EnumTraits<E>::entries) {
        if (!selected.contains(entry.value))
            continue;
        std::string_view key = entry.word;
        auto dot = key.find('.');
        const Json* value = nullptr;
        if (dot == std::string_view::npos) {
            auto it = section.find(key);
            if (it != section.end())
                value = &*it;
        } else {
            auto sub = section.find(key.substr(0, dot));
            if (sub != section.end() && sub->is_object()) {
                auto it = sub->find(key.substr(dot + 1));
                if (it != sub->end())
                    value = &*it;
            }
        }
        Json v = value ? *value : Json(nullptr);
        if (detail::isEmptyOverrideValue(v) && !keepEmpty.contains(entry.value))
            continue;
        if (dot == std::string_view::npos) {
            result[std::string(key)] = std::move(v);
        } else {
            Json& sub = result[std::string(key.substr(0, dot))];
            if (!sub.is_object())
                sub = Json::object();
            sub[std::string(key.substr(dot + 1))] = std::move(v);
        }
    }
    return result;
}

// Splits each policy value at runs of commas, blanks and semicolons; two or more upstreams
// become a list.
Json splitPolicyServers(const StringMap& policy);

Json dnsSectionJson(const Dns& dns);
Json dnsOverrideJson(const Dns& dns, const OrderedSet<DnsOverrideKey>& selected,
                     bool keepEmpty = false);
Json ntpOverrideJson(const Ntp& ntp, const OrderedSet<NtpOverrideKey>& selected);
Json tunOverrideJson(const ProfileTun& tun, const OrderedSet<TunOverrideKey>& selected);
SnifferConfig snifferSniffOf(const Sniffer& sniffer, std::string_view protocol);
Json snifferSectionJson(const Sniffer& sniffer);
Json snifferOverrideJson(const Sniffer& sniffer, const OrderedSet<SnifferOverrideKey>& selected);

Json mergeDnsOverride(const Json& base, const Json& override);
Json mergeSnifferOverride(const Json& base, const Json& override);

// A profile's overrides with the app-wide TUN override beneath its own TUN keys.
ProfileOverrides overAppTun(const ProfileOverrides& profile, const ProfileTun& appTun,
                            const OrderedSet<TunOverrideKey>& appKeys);

// The routes of the virtual adapter: the TUN routes minus its excluded ones (and the
// private blocks when they bypass the tunnel); computed on a worker unless both are empty.
base::Task<std::vector<std::string>> vpnRouteAddress(const Tun& tun, bool bypassPrivateRoute);

// --- overlay projections ---
// The overlay without what "config.update" and the core options carry.
PatchClashConfig setupOnly(const PatchClashConfig& config);
UpdateParams toUpdateParams(const PatchClashConfig& config,
                            const std::vector<std::string>& authentication,
                            const CoreOptions& options);
std::optional<bool> pickedGeneral(const PatchClashConfig& config, GeneralOverrideKey key,
                                  bool value);
Json generalOverrideJson(const PatchClashConfig& config);
// An open controller always has a secret, a closed one never.
PatchClashConfig ensureControllerSecret(const PatchClashConfig& config);

}  // namespace velquin
