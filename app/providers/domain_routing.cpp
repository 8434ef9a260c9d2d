/*
 * Decides whether the account may use its domain routes, loads and saves them in secure storage,
 * and joins both into the patch for the build. The storage key follows the account, and a new key
 * rebuilds the route notifier, which answers with a loading state while a detached load fetches
 * the value. Loads are numbered so that an outdated one leaves the state alone, and saves run one
 * after another, each checked again at its turn. The permission notifier keeps a timer on the
 * subscription's expiry, so the patch empties without an account change.
 */
#include "app/providers/domain_routing.h"

#include <algorithm>

#include "app/providers/account_settings.h"
#include "app/providers/config.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "base/delay.h"
#include "base/executor.h"

namespace velquin {
namespace {

// A default-constructed value means not allowed. `expiresAt` is in seconds, and an allowed result
// without it starts no timer.
struct Permission {
    bool allowed = false;
    std::optional<int64_t> expiresAt;
};

Permission routingPermission(const PlatformAccountState& state, bool signedIn) {
    if (!signedIn || !state.subscription)
        return {};
    const PlatformSubscription& sub = *state.subscription;
    if (!sub.paid || !sub.active(accountNowSeconds()))
        return {};
    return {true, sub.expiredAt};
}

bool canonical(const DomainRoutes& routes) {
    // One key that normalizing would change refuses the whole map. An empty map passes, because
    // all_of is true for no entries, so clearing the routes can be saved.
    return std::all_of(routes.begin(), routes.end(), [](const auto& entry) {
        return normalizeRoutingDomain(entry.first) == entry.first;
    });
}

}  // namespace

const reactive::Provider<std::optional<std::string>> domainRoutingAccountKeyProvider(
    "domainRoutingAccountKeyProvider",
    [](reactive::Ref& ref) -> std::optional<std::string> {
        const PlatformAccountState& state = ref.watch(platformAccountProvider);
        std::optional<std::string> email;
        if (state.subscription)
            email = state.subscription->email;
        return accountSettingKey(ref, "domain-routing", email);
    },
    reactive::Lifetime::keepAlive);

const reactive::NotifierProvider<DomainRouting> domainRoutingProvider("domainRoutingProvider");

const reactive::NotifierProvider<DomainRoutingAllowed> domainRoutingAllowedProvider(
    "domainRoutingAllowedProvider", reactive::Lifetime::autoDispose);

const reactive::Provider<DomainRoutingPatch> domainRoutingPatchProvider(
    "domainRoutingPatchProvider",
    [](reactive::Ref& ref) -> DomainRoutingPatch {
        const std::optional<int64_t> current = ref.watch(currentProfileIdProvider);
        const std::optional<int64_t> accountProfile = ref.watch(
            platformAccountProvider, [](const PlatformAccountState& s) { return s.profileId; });
        // The empty current profile is refused first; otherwise two empty optionals would compare
        // equal and pass.
        if (!current || current != accountProfile)
            return {};
        if (!ref.watch(domainRoutingAllowedProvider))
            return {};
        const reactive::AsyncValue<DomainRoutes>& routes = ref.watch(domainRoutingProvider);
        if (!routes.hasData() || routes.valueOrNull()->empty())
            return {};
        const std::optional<int64_t> expiry =
            ref.watch(platformAccountProvider, [](const PlatformAccountState& s) {
                return s.subscription ? s.subscription->expiredAt : std::nullopt;
            });
        return {expiry, *routes.valueOrNull()};
    },
    reactive::Lifetime::keepAlive);

reactive::AsyncValue<DomainRoutes> DomainRouting::build(reactive::Ref& ref) {
    const std::optional<std::string> key = ref.watch(domainRoutingAccountKeyProvider);
    // The value is not used here; watching it makes the notifier read again when the storage is
    // replaced.
    ref.watch(platformStorageProvider);
    // Raised even when there is no key, so that a load still running for the previous key finds
    // itself outdated and does not set the state.
    const int64_t generation = ++generation_;
    if (!key)
        return reactive::AsyncValue<DomainRoutes>::data({});
    load(shared_from_this(), *key, generation).detach();
    return freshLoading<DomainRoutes>();
}

void DomainRouting::reload() {
    if (!mounted())
        return;
    const std::optional<std::string> key = ref().read(domainRoutingAccountKeyProvider);
    if (!key)
        return;
    const int64_t generation = ++generation_;
    setState(freshLoading<DomainRoutes>());
    load(shared_from_this(), *key, generation).detach();
}

base::Task<void> DomainRouting::load(Self self, std::string key, int64_t generation) {
    // Let the build finish before the stored value may set the state.
    co_await base::delay(base::Millis(0));
    // Two reloads in a row may start loads 5 and 6; when load 5 resumes it finds `generation_` at
    // 6 and stops.
    if (!self->mounted() || self->generation_ != generation)
        co_return;
    std::shared_ptr<platform::SecureStorage> storage = self->ref().read(platformStorageProvider);
    std::exception_ptr failure;
    DomainRoutes routes;
    try {
        const std::optional<std::string> stored = co_await storage->read(key);
        // Nothing stored leaves the map empty, which counts as loaded data and not as an error.
        if (stored)
            routes = decodeDomainRoutes(*stored);
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked before the failure is looked at, so an outdated load reports neither routes nor an
    // error.
    if (!self->mounted() || self->generation_ != generation)
        co_return;
    if (failure)
        self->setState(freshError<DomainRoutes>(failure));
    else
        self->setState(reactive::AsyncValue<DomainRoutes>::data(std::move(routes)));
}

base::Task<void> DomainRouting::save(std::string accountKey, DomainRoutes routes) {
    if (!mounted())
        throw DomainRoutingUnavailable();
    Self self = shared_from_this();
    std::shared_ptr<platform::SecureStorage> storage = ref().read(platformStorageProvider);
    // The step owns the notifier, the storage and the map while it waits in the queue, and
    // saveStep takes them by value so that its own frame holds them across the write.
    auto step = [self, storage, key = std::move(accountKey), routes = std::move(routes)]() {
        return saveStep(self, storage, key, routes);
    };
    co_await saves_.run(std::move(step));
}

base::Task<void> DomainRouting::saveStep(Self self,
                                         std::shared_ptr<platform::SecureStorage> storage,
                                         std::string key, DomainRoutes routes) {
    // The account, its plan and the key may have changed while earlier saves ran.
    if (!self->mounted())
        throw DomainRoutingUnavailable();
    reactive::Ref& ref = self->ref();
    // The permission as domainRoutingAllowedProvider computes it, which includes the
    // subscription being active; computed here so that no timer is started for one look.
    const bool allowed =
        routingPermission(ref.read(platformAccountProvider),
                          ref.notifier(platformAccountProvider).token().has_value())
            .allowed;
    // A map of exactly kMaxDomainRoutes entries is accepted. All the tests come before the write,
    // so a refused save leaves the stored text as it was.
    if (ref.read(domainRoutingAccountKeyProvider) != key || !allowed ||
        routes.size() > kMaxDomainRoutes || !canonical(routes))
        throw DomainRoutingUnavailable();
    co_await storage->write(key, encodeDomainRoutes(routes));
    // The account can change during the write. The map then stays stored under its own key but
    // does not become the state of the new account.
    if (self->mounted() && self->ref().read(domainRoutingAccountKeyProvider) == key)
        self->setState(reactive::AsyncValue<DomainRoutes>::data(std::move(routes)));
}

bool DomainRoutingAllowed::build(reactive::Ref& ref) {
    const PlatformAccountState& state = ref.watch(platformAccountProvider);
    // The timer of the previous subscription goes first, so an old expiry cannot fire into the new
    // state.
    expiry_.reset();
    ref.onDispose([this] { expiry_.reset(); });
    const Permission permission =
        routingPermission(state, ref.notifier(platformAccountProvider).token().has_value());
    if (permission.allowed && permission.expiresAt) {
        // Seconds against milliseconds: expiry 1000 with the clock at 999500 leaves 500 ms. A time
        // already past is raised to 0 below.
        const int64_t left =
            *permission.expiresAt * 1000 - base::Executor::current().clock().wallMillis();
        expiry_ = std::make_unique<base::Timer>();
        expiry_->start(base::Millis(std::max<int64_t>(left, 0)), [this] { expire(); });
    }
    return permission.allowed;
}

void DomainRoutingAllowed::expire() {
    if (!mounted())
        return;
    const PlatformAccountState& state = ref().read(platformAccountProvider);
    const Permission permission =
        routingPermission(state, ref().notifier(platformAccountProvider).token().has_value());
    if (permission.allowed && permission.expiresAt) {
        // Early by the clock's rounding: look again when the expiry has passed.
        const int64_t left =
            *permission.expiresAt * 1000 - base::Executor::current().clock().wallMillis();
        // At least 1 ms, where build() allows 0: a zero wait here could fire again and again
        // within the same instant.
        expiry_->start(base::Millis(std::max<int64_t>(left, 1)), [this] { expire(); });
        return;
    }
    // Reached with false once the plan has ended, or with true if the account now has a paid plan
    // without an expiry.
    setState(permission.allowed);
}

}  // namespace velquin
