#include "app/views/simple/dev/me_shots.h"
#include "app/providers/dev/demo_operator.h"

#include <algorithm>

#include "app/common/dev/dev_support.h"
#include "app/providers/actions/common.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/domain_routing.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_invite.h"
#include "app/providers/socks5_chain.h"
#include "app/views/simple/advanced.h"
#include "app/views/simple/dev/lottery_shots.h"
#include "app/views/simple/domain_routing.h"
#include "app/views/simple/invite/dev/invite_shots.h"
#include "app/views/simple/me.h"
#include "app/views/simple/socks5_chain.h"
#include "app/views/simple/socks5_chain_help.h"

namespace velquin::dev {

const std::vector<MeShot>& meShots() {
    using engine::make;
    static const std::vector<MeShot> shots = [] {
        std::vector<MeShot> all{
            {"me",
             {"signed-out", "signed-in", "update-ready", "invite-banner", "invite-signed-out"},
             [] { return make<SimpleMeView>(); },
             {}},
            {"advanced",
             {"signed-out", "locked", "unlocked"},
             [] { return make<SimpleAdvancedSettingsPage>(); },
             {}},
            {"domain-routing",
             {"locked", "rules"},
             [] { return make<SimpleDomainRoutingPage>(); },
             {}},
            {"socks5-chain",
             {"locked", "configured", "blocked"},
             [] { return make<SimpleSocks5ChainPage>(); },
             {}},
            {"socks5-help", {"signed-out"}, [] { return make<Socks5ChainHelpPage>(); }, {}},
        };
        for (const MeShot& s : inviteShots())
            all.push_back(s);
        for (const MeShot& s : lotteryShots())
            all.push_back(s);
        return all;
    }();
    return shots;
}

MeShot meShotPreparedBy(std::string screen, std::vector<std::string> states,
                        std::function<engine::ViewPtr()> page, MeShotPrepare prepare) {
    MeShot s{screen, std::move(states), std::move(page), {}};
    s.prepare = [screen, prepare](const std::string& state, reactive::Container& c,
                                  const ShotPost& post, std::string& error) {
        return prepare(screen, state, c, post, error);
    };
    return s;
}

const MeShot* findMeShot(const std::string& screen) {
    for (const MeShot& s : meShots())
        if (s.screen == screen)
            return &s;
    return nullptr;
}

namespace {}  // namespace

bool prepareMeShot(const MeShot& shot, const std::string& state, reactive::Container& c,
                   const std::function<bool(base::Json)>& control, std::string& error,
                   const ShotPost& post) {
    if (std::find(shot.states.begin(), shot.states.end(), state) == shot.states.end()) {
        error = "no state " + state + " for " + shot.screen;
        return false;
    }
    if (shot.prepare)
        return shot.prepare(state, c, post, error);
    if (state == "invite-signed-out")
        return true;
    const bool unlocked = state == "unlocked";
    const bool chain = state == "configured" || state == "blocked";
    if ((unlocked && !control({{"advanced_features_enabled", true}})) ||
        (chain && !control({{"socks5_chain_enabled", true}}))) {
        error = "the double refused the plan switch";
        return false;
    }
    if (state == "signed-out" || state == "locked") {
        if (shot.screen != "advanced" || state == "signed-out")
            return true;
    }
    if (!dev::signedInDemoAccount(c)) {
        error = "the sign-in did not finish";
        return false;
    }
    if (state == "invite-banner" || (shot.screen == "me" && state == "signed-in")) {
        // A returning user has closed the banner; the banner state shows it anew.
        const bool dismissed = state != "invite-banner";
        c.notifier(appSettingProvider).update([dismissed](AppSettingProps p) {
            p.inviteBannerDismissed = dismissed;
            return p;
        });
        succeeded(c.notifier(platformInviteProvider).refresh());
    }
    if (state == "update-ready")
        c.notifier(updateDownloadStateProvider)
            .setState(UpdateReady{QStringLiteral("v9.9.9"), "/tmp/velquin-update"});
    if (shot.screen == "advanced") {
        c.notifier(patchClashConfigProvider).update([](PatchClashConfig p) {
            p.allowLan = true;
            return p;
        });
        if (!c.read(localIpProvider))
            c.notifier(localIpProvider).setState(std::string("192.168.1.20"));
    }
    if (state == "rules") {
        pumpFor(500);
        const std::optional<std::string> key = c.read(domainRoutingAccountKeyProvider);
        if (!key || !succeeded(c.notifier(domainRoutingProvider)
                                   .save(*key, {{"example.com", DomainRoute::direct},
                                                {"*.openai.com", DomainRoute::proxy},
                                                {"intranet.example.org", DomainRoute::direct}}))) {
            error = "the domain rules were not stored";
            return false;
        }
    }
    if (chain) {
        pumpFor(500);
        if (!succeeded(c.notifier(socks5ChainProvider)
                           .save({true, "203.0.113.7", 1080, "resident", "secret"}))) {
            error = "the proxy chain settings were not stored";
            return false;
        }
        if (state == "blocked") {
            if (!control({{"socks5_chain_enabled", false}}) ||
                !succeeded(c.notifier(platformAccountProvider).refresh())) {
                error = "the double refused the plan switch";
                return false;
            }
        }
    }
    pumpFor(500);
    return true;
}

}  // namespace velquin::dev
