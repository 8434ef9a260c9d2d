#pragma once
// The setup's sources in the app: the core calls go to the core controller, scripts to the
// sandboxed engine; the account's answers (SOCKS5 chain, its permission) and the safe-mode
// flag come from the functions given, which default to "none" and "off".

#include <functional>

#include "app/common/profile_setup.h"
#include "app/core/core_controller.h"

namespace velquin {

class CoreSetupSources : public ProfileSetupSources {
public:
    struct Account {
        std::function<base::Task<std::optional<Socks5ChainConfig>>()> socks5Chain;
        std::function<bool()> socks5ChainAllowed;
        std::function<bool()> safeMode;
        std::function<base::Task<ClashProvider>(ClashProvider)> prepareRuleProvider;
    };

    explicit CoreSetupSources(CoreController& controller, Account account = {},
                              ScriptEvaluator& scripts = velquin::scriptEvaluator())
        : controller_(controller), account_(std::move(account)), scripts_(scripts) {}

    base::Task<ProfileBaseAnswer> getProfileBase(int64_t profileId) override;
    base::Task<Json> readConfig(int64_t profileId) override;
    base::Task<std::optional<Socks5ChainConfig>> socks5Chain() override;
    bool socks5ChainAllowed() override;
    bool safeMode() override;
    ScriptEvaluator& scriptEvaluator() override { return scripts_; }
    base::Task<ClashProvider> prepareRuleProvider(ClashProvider provider) override;

private:
    CoreController& controller_;
    Account account_;
    ScriptEvaluator& scripts_;
};

}  // namespace velquin
