/*
 * Answers the profile setup's questions by forwarding them to the core controller or to the
 * account's functions, with a neutral answer where an account function was not supplied.
 */
#include "app/core/core_setup_sources.h"

namespace velquin {

base::Task<ProfileBaseAnswer> CoreSetupSources::getProfileBase(int64_t profileId) {
    auto [base, path] = co_await controller_.getProfileBase(profileId);
    co_return ProfileBaseAnswer{std::move(base), std::move(path)};
}

base::Task<Json> CoreSetupSources::readConfig(int64_t profileId) {
    base::Json config = co_await controller_.readConfig(profileId);
    co_return config;
}

base::Task<std::optional<Socks5ChainConfig>> CoreSetupSources::socks5Chain() {
    if (!account_.socks5Chain)
        co_return std::nullopt;
    auto read = account_.socks5Chain();
    co_return co_await std::move(read);
}

// The function is tested first because calling an empty std::function throws; a missing one means
// "not allowed".
bool CoreSetupSources::socks5ChainAllowed() {
    return account_.socks5ChainAllowed && account_.socks5ChainAllowed();
}

bool CoreSetupSources::safeMode() {
    return account_.safeMode && account_.safeMode();
}

// Without an account function the provider comes back unchanged.
base::Task<ClashProvider> CoreSetupSources::prepareRuleProvider(ClashProvider provider) {
    if (!account_.prepareRuleProvider)
        co_return provider;
    auto prepare = account_.prepareRuleProvider(provider);
    co_return co_await std::move(prepare);
}

}  // namespace velquin
