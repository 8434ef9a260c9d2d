#include "app/providers/socks5_chain.h"

#include "app/providers/account_settings.h"
#include "app/providers/config.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/read_async.h"
#include "base/delay.h"

namespace velquin {

const reactive::Provider<std::optional<std::string>> socks5ChainStorageKeyProvider(
    "socks5ChainStorageKeyProvider",
    [](reactive::Ref& ref) -> std::optional<std::string> {
        const std::optional<std::string> email =
            ref.watch(platformAccountProvider,
                      [](const PlatformAccountState& s) -> std::optional<std::string> {
                          if (!s.subscription)
                              return std::nullopt;
                          return s.subscription->email;
                      });
        return accountSettingKey(ref, "socks5-chain", email);
    },
    reactive::Lifetime::keepAlive);

const reactive::NotifierProvider<Socks5Chain> socks5ChainProvider("socks5ChainProvider");

const reactive::Provider<bool> socks5ChainAllowedProvider(
    "socks5ChainAllowedProvider",
    [](reactive::Ref& ref) {
        const PlatformAccountState& state = ref.watch(platformAccountProvider);
        if (!ref.notifier(platformAccountProvider).token() || !state.subscription)
            return false;
        return state.subscription->active(accountNowSeconds()) && state.subscription->socks5Chain;
    },
    reactive::Lifetime::keepAlive);

const reactive::Provider<Socks5ChainPatch> socks5ChainPatchProvider(
    "socks5ChainPatchProvider",
    [](reactive::Ref& ref) -> Socks5ChainPatch {
        const std::optional<int64_t> current = ref.watch(currentProfileIdProvider);
        const std::optional<int64_t> accountProfile = ref.watch(
            platformAccountProvider, [](const PlatformAccountState& s) { return s.profileId; });
        if (!current || current != accountProfile)
            return {};
        const reactive::AsyncValue<Socks5ChainConfig>& settings = ref.watch(socks5ChainProvider);
        std::optional<Socks5ChainConfig> chain;
        if (settings.hasError())
            chain = Socks5ChainConfig::unreadable();
        else if (settings.valueOrNull() && settings.valueOrNull()->enabled)
            chain = *settings.valueOrNull();
        if (!chain)
            return {};
        return {ref.watch(socks5ChainAllowedProvider), std::move(chain)};
    },
    reactive::Lifetime::keepAlive);

reactive::AsyncValue<Socks5ChainConfig> Socks5Chain::build(reactive::Ref& ref) {
    const std::optional<std::string> key = ref.watch(socks5ChainStorageKeyProvider);
    ref.watch(platformStorageProvider);
    const int64_t generation = ++generation_;
    if (!key)
        return reactive::AsyncValue<Socks5ChainConfig>::data(Socks5ChainConfig{});
    load(shared_from_this(), *key, generation).detach();
    return freshLoading<Socks5ChainConfig>();
}

void Socks5Chain::reload() {
    if (!mounted())
        return;
    const std::optional<std::string> key = ref().read(socks5ChainStorageKeyProvider);
    if (!key)
        return;
    const int64_t generation = ++generation_;
    setState(freshLoading<Socks5ChainConfig>());
    load(shared_from_this(), *key, generation).detach();
}

base::Task<void> Socks5Chain::load(Self self, std::string key, int64_t generation) {
    // Let the build finish before the stored value may set the state.
    co_await base::delay(base::Millis(0));
    if (!self->mounted() || self->generation_ != generation)
        co_return;
    std::shared_ptr<platform::SecureStorage> storage = self->ref().read(platformStorageProvider);
    std::exception_ptr failure;
    Socks5ChainConfig settings;
    try {
        const std::optional<std::string> stored = co_await storage->read(key);
        if (stored)
            settings = decodeSocks5Chain(*stored);
    } catch (const Socks5ChainFormatError&) {
        failure = std::current_exception();
    } catch (...) {
        // A storage that cannot be read is no better than a stored text that cannot.
        failure =
            std::make_exception_ptr(Socks5ChainFormatError("Invalid saved SOCKS5 chain settings"));
    }
    if (!self->mounted() || self->generation_ != generation)
        co_return;
    if (failure)
        self->setState(freshError<Socks5ChainConfig>(failure));
    else
        self->setState(reactive::AsyncValue<Socks5ChainConfig>::data(std::move(settings)));
}

base::Task<void> Socks5Chain::save(Socks5ChainConfig config) {
    if (!mounted())
        throw Socks5ChainUnavailable();
    const std::optional<std::string> key = ref().read(socks5ChainStorageKeyProvider);
    if (!key)
        throw Socks5ChainUnavailable();
    if (config.enabled && (!ref().read(socks5ChainAllowedProvider) || config.issue()))
        throw Socks5ChainUnavailable();
    Self self = shared_from_this();
    std::shared_ptr<platform::SecureStorage> storage = ref().read(platformStorageProvider);
    auto step = [self, storage, key = *key, config = std::move(config)]() {
        return saveStep(self, storage, key, config);
    };
    co_await saves_.run(std::move(step));
}

base::Task<void> Socks5Chain::saveStep(Self self, std::shared_ptr<platform::SecureStorage> storage,
                                       std::string key, Socks5ChainConfig config) {
    co_await storage->write(key, base::dumpCompact(config.toJson()));
    if (self->mounted() && self->ref().read(socks5ChainStorageKeyProvider) == key)
        self->setState(reactive::AsyncValue<Socks5ChainConfig>::data(std::move(config)));
}

base::Task<std::optional<Socks5ChainConfig>> socks5ChainForBuild(reactive::Container& container,
                                                                 std::optional<int64_t> profileId) {
    const std::optional<int64_t> accountProfile = container.read(platformAccountProvider).profileId;
    if (!profileId || profileId != accountProfile ||
        !container.notifier(platformAccountProvider).token())
        co_return std::nullopt;
    co_return co_await readAsync(container, socks5ChainProvider);
}

}  // namespace velquin
