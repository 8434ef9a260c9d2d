#include "app/providers/state/connection.h"

#include <stdexcept>

#include "app/common/util/string.h"
#include "app/providers/advanced_features.h"
#include "app/providers/app.h"
#include "app/providers/config.h"

namespace velquin {

namespace {

CidrSubtractor& subtractor() {
    static CidrSubtractor fn;
    return fn;
}

std::optional<Profile> findProfile(const std::vector<Profile>& profiles,
                                   const std::optional<int64_t>& id) {
    if (!id) {
        return std::nullopt;
    }
    for (const auto& p : profiles) {
        if (p.id == *id) {
            return p;
        }
    }
    return std::nullopt;
}

}  // namespace

void setCidrSubtractor(CidrSubtractor fn) {
    subtractor() = std::move(fn);
}

const reactive::Provider<bool> isStartProvider("isStartProvider", [](reactive::Ref& ref) {
    return ref.watch(runTimeProvider,
                     [](const std::optional<int64_t>& t) { return t.has_value(); });
});

const reactive::Provider<bool> suspendProvider("suspendProvider", [](reactive::Ref& ref) {
    const auto& ssid = ref.watch(currentSSIDProvider);
    const auto& excluded = ref.watch(excludeSSIDsProvider);
    if (!ssid) {
        return false;
    }
    return std::find(excluded.begin(), excluded.end(), *ssid) != excluded.end();
});

const reactive::Provider<std::optional<Profile>> currentProfileProvider(
    "currentProfileProvider", [](reactive::Ref& ref) {
        auto id = ref.watch(currentProfileIdProvider);
        return ref.watch(db::profilesProvider,
                         [id](const std::vector<Profile>& all) { return findProfile(all, id); });
    });

const reactive::Family<std::optional<int64_t>, reactive::Provider<std::optional<Profile>>>
    profileProvider("profileProvider", [](const std::optional<int64_t>& id, std::string name) {
        return std::make_unique<reactive::Provider<std::optional<Profile>>>(
            std::move(name), [id](reactive::Ref& ref) {
                return ref.watch(db::profilesProvider, [id](const std::vector<Profile>& all) {
                    return findProfile(all, id);
                });
            });
    });

const reactive::Provider<ProfileLabelMap> profileProvidersProvider(
    "profileProvidersProvider", [](reactive::Ref& ref) {
        ProfileLabelMap labels;
        for (const auto& p : ref.watch(db::profilesProvider)) {
            if (p.type == ProfileType::custom) {
                continue;
            }
            std::string key = trimmed(p.label);
            if (key.empty()) {
                key = trimmed(defaultLabel(p));
            }
            labels.set(key, p.id);  // a later profile with the same key wins
        }
        return labels;
    });

const reactive::Provider<SelectedMap> selectedMapProvider(
    "selectedMapProvider", [](reactive::Ref& ref) {
        auto chosen = ref.watch(currentProfileProvider, [](const std::optional<Profile>& p) {
            return p ? p->selectedMap : StringMap{};
        });
        SelectedMap out;
        for (const auto& [group, proxy] : chosen) {
            if (!isBuiltInOutbound(proxy)) {
                out.emplace_back(group, proxy);
            }
        }
        return out;
    });

const reactive::Provider<CoreOptions> coreOptionsProvider(
    "coreOptionsProvider", [](reactive::Ref& ref) {
        auto core = ref.watch(patchClashConfigProvider, [](const PatchClashConfig& c) {
            return std::make_pair(c.mitm.capture, c.testUrl);
        });
        auto app = ref.watch(appSettingProvider, [](const AppSettingProps& a) {
            return std::make_pair(a.checkCertificate, a.delayTestTimeout);
        });
        // The MITM feature switch is off: the capture flag never reaches the core.
        return CoreOptions{core.second, !app.first, app.second, false};
    });

const reactive::Provider<UpdateParams> updateParamsProvider(
    "updateParamsProvider", [](reactive::Ref& ref) {
        auto credentials = ref.watch(networkSettingProvider, [](const NetworkProps& n) {
            return n.authentication.credentials();
        });
        const auto& options = ref.watch(coreOptionsProvider);
        // LAN access is a plan feature: off while the plan lacks it, back with the plan.
        const bool lanAllowed = ref.watch(advancedFeaturesProvider);
        UpdateParams params =
            ref.watch(patchClashConfigProvider, [credentials, options](const PatchClashConfig& c) {
                return toUpdateParams(c, credentials, options);
            });
        params.allowLan = params.allowLan && lanAllowed;
        return params;
    });

const reactive::Provider<SetupPatch> setupPatchProvider(
    "setupPatchProvider", [](reactive::Ref& ref) {
        SetupPatch patch;
        patch.patchConfig = ref.watch(patchClashConfigProvider,
                                      [](const PatchClashConfig& c) { return setupOnly(c); });
        patch.appendSystemDns = ref.watch(networkSettingProvider,
                                          [](const NetworkProps& n) { return n.appendSystemDns; });
        patch.bypassPrivateRoute = ref.watch(
            networkSettingProvider, [](const NetworkProps& n) { return n.bypassPrivateRoute; });
        return patch;
    });

const reactive::AsyncProvider<std::vector<std::string>> vpnRouteAddressProvider(
    "vpnRouteAddressProvider",
    [](reactive::Ref& ref, reactive::AsyncResolver<std::vector<std::string>> resolver) {
        Tun tun = ref.watch(patchClashConfigProvider, [](const PatchClashConfig& c) {
            Tun only;  // every other field fixed, so only the two lists count
            only.routeAddress = c.tun.routeAddress;
            only.routeExcludeAddress = c.tun.routeExcludeAddress;
            return only;
        });
        bool bypass = ref.watch(networkSettingProvider,
                                [](const NetworkProps& n) { return n.bypassPrivateRoute; });
        auto excluded = tun.excludedRoutes(bypass);
        if (tun.routeAddress.empty() && excluded.empty()) {
            resolver.resolve({});
            return;
        }
        // The installed subtractor does its own work off the UI thread and may throw.
        try {
            const auto& subtract = subtractor();
            if (!subtract) {
                throw std::runtime_error("route subtraction is not available");
            }
            resolver.resolve(subtract(tun.routeAddress, excluded));
        } catch (...) {
            resolver.reject(std::current_exception());
        }
    },
    reactive::Lifetime::keepAlive);

const reactive::AsyncProvider<VpnOptions> vpnOptionsProvider(
    "vpnOptionsProvider",
    [](reactive::Ref& ref, reactive::AsyncResolver<VpnOptions> resolver) {
        auto network = ref.watch(networkSettingProvider, [](const NetworkProps& n) {
            return std::make_pair(!n.authentication.credentials().empty(), n.bypassDomain);
        });
        auto core = ref.watch(patchClashConfigProvider, [](const PatchClashConfig& c) {
            return std::make_pair(c.mixedPort, c.tun);
        });
        const auto& vpn = ref.watch(vpnSettingProvider);
        bool safeMode = ref.watch(safeModeProvider);
        const auto& routes = ref.watch(vpnRouteAddressProvider);
        if (routes.hasError()) {
            resolver.reject(routes.errorOrNull());
            return;
        }
        if (!routes.hasData()) {
            return;  // stays loading until the route list arrives
        }
        VpnOptions o;
        o.enable = vpn.enable && !safeMode;
        o.port = core.first;
        o.ipv6 = vpn.ipv6;
        o.dnsHijacking = vpn.dnsHijacking;
        o.accessControlProps = vpn.accessControlProps;
        o.allowBypass = vpn.allowBypass;
        o.systemProxy = vpn.systemProxy && !network.first && !safeMode;
        o.bypassDomain = network.second;
        o.stack = std::string(enumName(core.second.stack));
        o.routeAddress = *routes.valueOrNull();
        o.mtu = core.second.mtu;
        o.congestionController = core.second.congestionController;
        resolver.resolve(std::move(o));
    },
    reactive::Lifetime::keepAlive);

const reactive::Provider<ProxiesSortType> effectiveProxiesSortProvider(
    "effectiveProxiesSortProvider", [](reactive::Ref&) { return ProxiesSortType::none; });

const reactive::Provider<GroupsReloadTrigger> needUpdateGroupsProvider(
    "needUpdateGroupsProvider", [](reactive::Ref& ref) {
        GroupsReloadTrigger t;
        t.isProxies = ref.watch(currentPageLabelProvider, [](PageLabel p) {
            return p == PageLabel::proxies || p == PageLabel::simpleLines;
        });
        t.sortNum = ref.watch(sortNumProvider);
        t.sortType = ref.watch(effectiveProxiesSortProvider);
        return t;
    });

}  // namespace velquin
