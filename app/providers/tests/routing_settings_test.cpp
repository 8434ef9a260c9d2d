/*
 * Tests the settings tied to an account or its plan: domain routes, the SOCKS5 chain and LAN
 * access. Most tests shape the subscription or the secure storage first, then sign in, let the
 * providers settle and compare three things: the provider's value, the patch derived from it and
 * what storage holds. The order matters, because the sign-in fetches the subscription and makes
 * the storage keys available. The chain tests go on to build a profile's YAML, since a chain that
 * cannot be used has to show up there as rejected nodes.
 */
#include <gtest/gtest.h>

#include "app/common/platform_credentials.h"
#include "app/common/profile_setup.h"
#include "app/providers/actions/setup.h"
#include "app/providers/advanced_features.h"
#include "app/providers/config.h"
#include "app/providers/domain_routing.h"
#include "app/providers/socks5_chain.h"
#include "app/providers/state/connection.h"
#include "app/providers/tests/account_fixture.h"

namespace velquin {
namespace {

using testing::AccountWorld;
using testing::Answer;

const std::string kEmail = "demo@velquin.test";
// Both keys join the platform id and the email, so settings belong to one account on one platform.
const std::string kRoutingKey = platformCredentialKey("domain-routing", "velquin-test|" + kEmail);
const std::string kChainKey = platformCredentialKey("socks5-chain", "velquin-test|" + kEmail);
constexpr int64_t kWallStart = 1767225600;  // the virtual loop's wall clock, in seconds

// Call this before signIn(), which fetches the subscription. The changes replace whole top-level
// fields of the active subscription, and the route keeps its own copy of the result.
void serveSubscription(AccountWorld& w, const base::Json& changes) {
    base::Json sub = AccountWorld::activeSubscription();
    sub.update(changes);
    w.routes["GET user/getSubscribe"] = [sub](const net::HttpRequest&, const base::Json&) {
        return Answer{200, {{"data", sub}}};
    };
}

// A failed ASSERT leaves only this helper, not the test that called it, so the test goes on and
// may report further failures.
void signIn(AccountWorld& w) {
    w.run(w.account().login(kEmail, "p"));
    ASSERT_TRUE(w.account().token());
    ASSERT_TRUE(w.state().profileId);
    w.loop.runUntilIdle();
}

// The first read starts the load and the idle run finishes it, so the second read sees data or an
// error instead of loading. The reference belongs to the container and must not outlive the world.
template <class T>
const reactive::AsyncValue<T>& settled(AccountWorld& w,
                                       const reactive::Watchable<reactive::AsyncValue<T>>& p) {
    w.container->read(p);
    w.loop.runUntilIdle();
    return w.container->read(p);
}

// The pointer must hold an exception, so check hasError() before calling this.
std::string errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Takes a callable rather than a task, so that an exception thrown while the task is being created
// is caught as well. An empty string means success.
template <class F>
std::string failureOf(AccountWorld& w, F start) {
    try {
        w.run(start());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(AccountSettingKeys, NameThePlatformAndTheAccountOnlyWhileSignedIn) {
    AccountWorld w;
    EXPECT_FALSE(w.container->read(domainRoutingAccountKeyProvider));
    EXPECT_FALSE(w.container->read(socks5ChainStorageKeyProvider));
    signIn(w);
    EXPECT_EQ(w.container->read(domainRoutingAccountKeyProvider), kRoutingKey);
    EXPECT_EQ(w.container->read(socks5ChainStorageKeyProvider), kChainKey);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(kChainKey.rfind("pobbi.platform.socks5-chain.v2.", 0), 0u);
    w.run(w.account().logout());
    EXPECT_FALSE(w.container->read(domainRoutingAccountKeyProvider));
    EXPECT_FALSE(w.container->read(socks5ChainStorageKeyProvider));
}

TEST(DomainRoutingProvider, ReadsTheStoredMapOrFails) {
    std::string many = "{";
    for (int i = 0; i < 150; ++i)
        many += std::string(i ? "," : "") + "\"d" + std::to_string(i) + ".com\":\"direct\"";
    many += "}";
    // Valid JSON objects are filtered entry by entry: 150 routes are cut to 100, and in the mixed
    // case "A.com" (capital letter), "Direct" (capital letter) and "x" (no dot) are dropped,
    // leaving c.com and *.d.com. An array or broken text is an error as a whole.
    struct Case {
        std::optional<std::string> stored;
        int size;  // -1: the error state
    } cases[] = {
        {std::nullopt, 0},
        {many, 100},
        {R"({"A.com":"proxy","b.com":"Direct","c.com":"proxy","*.d.com":"direct","x":"proxy"})", 2},
        {"[1]", -1},
        {"not json", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(nothing)"));
        AccountWorld w;
        // Written before the sign-in, so the provider's first load already finds it.
        if (c.stored)
            w.storage->memory.write(kRoutingKey, *c.stored).detach();
        signIn(w);
        const auto& value = settled(w, domainRoutingProvider);
        if (c.size < 0) {
            EXPECT_TRUE(value.hasError());
            // An unreadable map gives an empty patch, so no half-read routes are handed on.
            EXPECT_EQ(w.container->read(domainRoutingPatchProvider), DomainRoutingPatch{});
            continue;
        }
        ASSERT_TRUE(value.hasData());
        EXPECT_EQ(static_cast<int>(value.valueOrNull()->size()), c.size);
        const DomainRoutingPatch patch = w.container->read(domainRoutingPatchProvider);
        EXPECT_EQ(static_cast<int>(patch.routes.size()), c.size);
        // The expiry is set only together with routes; an empty map has none.
        EXPECT_EQ(patch.expiresAt, c.size ? std::optional<int64_t>(4102444800) : std::nullopt);
    }
}

TEST(DomainRoutingProvider, PatchOnlyForTheAccountsProfileOnAPaidPlan) {
    for (bool free : {false, true}) {
        SCOPED_TRACE(free ? "free plan" : "paid plan");
        AccountWorld w;
        serveSubscription(w, {{"is_free", free}});
        w.storage->memory.write(kRoutingKey, R"({"a.com":"proxy"})").detach();
        signIn(w);
        settled(w, domainRoutingProvider);
        EXPECT_EQ(w.container->read(domainRoutingAllowedProvider), !free);
        EXPECT_EQ(w.container->read(domainRoutingPatchProvider).routes.size(), free ? 0u : 1u);

        const int64_t own = *w.state().profileId;
        // Any id other than the account's own will do. The patch empties at once, while the stored
        // map stays for the way back.
        w.actions->setCurrentProfileId(own + 100);
        EXPECT_EQ(w.container->read(domainRoutingPatchProvider), DomainRoutingPatch{});
        EXPECT_EQ(w.storage->values().at(kRoutingKey), R"({"a.com":"proxy"})");
        w.actions->setCurrentProfileId(own);

        DomainRoutes routes{{"b.com", DomainRoute::direct}};
        // On the free plan the save is refused before it writes, so the old map is still in
        // storage. On the paid plan the new map replaces the old one instead of being merged into
        // it.
        const std::string failure = failureOf(w, [&] {
            return w.container->notifier(domainRoutingProvider).save(kRoutingKey, routes);
        });
        EXPECT_EQ(failure, free ? "Domain routing is unavailable" : "");
        EXPECT_EQ(w.storage->values().at(kRoutingKey),
                  free ? R"({"a.com":"proxy"})" : R"({"b.com":"direct"})");
    }
}

TEST(DomainRoutingProvider, SavesAreCheckedInTurnAndAFailureStopsNoLaterSave) {
    AccountWorld w;
    signIn(w);
    settled(w, domainRoutingProvider);
    auto& routing = w.container->notifier(domainRoutingProvider);
    // One more than the 100 allowed. Reading cuts a long map down, but saving refuses it.
    DomainRoutes tooMany;
    for (int i = 0; i < 101; ++i)
        tooMany.set("d" + std::to_string(i) + ".com", DomainRoute::proxy);
    const DomainRoutes good{{"*.example.com", DomainRoute::proxy}, {"a.com", DomainRoute::direct}};
    // The slow write keeps a save unfinished long enough for others, or the logout below, to
    // overlap it.
    w.storage->writeDelayMs = 50;
    // Queued together: each refused step fails alone, the good one behind them is stored.
    auto stale = routing.save("another-key", good);
    auto blank = routing.save(kRoutingKey, {{"A.com", DomainRoute::proxy}});
    auto full = routing.save(kRoutingKey, tooMany);
    auto saved = routing.save(kRoutingKey, good);
    // The three fail for different reasons: a key that is not the account's, a domain with a
    // capital letter, and too many routes.
    for (auto* t : {&stale, &blank, &full})
        EXPECT_THROW(w.run(std::move(*t)), DomainRoutingUnavailable);
    w.run(std::move(saved));
    EXPECT_EQ(w.storage->values().at(kRoutingKey), R"({"*.example.com":"proxy","a.com":"direct"})");
    EXPECT_EQ(*w.container->read(domainRoutingProvider).valueOrNull(), good);
    EXPECT_EQ(w.container->read(domainRoutingPatchProvider).routes, good);

    // A save still writing when the account signs out is stored but not published into the
    // signed-out value.
    const DomainRoutes later{{"late.com", DomainRoute::direct}};
    // The logout comes while the write is pending. The write still lands under the old account's
    // key, but the value visible afterwards must stay empty, or one account's routes would leak
    // into the signed-out state.
    auto pending = routing.save(kRoutingKey, later);
    w.run(w.account().logout());
    w.run(std::move(pending));
    EXPECT_EQ(w.storage->values().at(kRoutingKey), R"({"late.com":"direct"})");
    EXPECT_EQ(*w.container->read(domainRoutingProvider).valueOrNull(), DomainRoutes{});
}

TEST(DomainRoutingProvider, PermissionEndsWithTheSubscription) {
    AccountWorld w;
    // Ten seconds after the loop's wall clock starts.
    serveSubscription(w, {{"expired_at", kWallStart + 10}});
    w.storage->memory.write(kRoutingKey, R"({"a.com":"proxy"})").detach();
    signIn(w);
    settled(w, domainRoutingProvider);
    std::vector<size_t> seen;
    // Firing immediately records the current patch first, so the list begins with 1 and a change
    // adds to it.
    auto sub = w.container->listen<DomainRoutingPatch>(
        domainRoutingPatchProvider,
        [&](const auto&, const DomainRoutingPatch& p) { seen.push_back(p.routes.size()); },
        {.fireImmediately = true});
    EXPECT_TRUE(w.container->read(domainRoutingAllowedProvider));
    w.loop.advance(base::Millis(9000));
    EXPECT_EQ(seen, std::vector<size_t>{1});
    // 9 s plus 1.5 s passes the 10 s mark. The permission ends by the clock alone, with no new
    // subscription fetched, and the patch changes exactly once.
    w.loop.advance(base::Millis(1500));
    EXPECT_FALSE(w.container->read(domainRoutingAllowedProvider));
    EXPECT_EQ(seen, (std::vector<size_t>{1, 0}));
}

TEST(Socks5ChainProvider, SavesFollowThePlanAndTheSettings) {
    // An IPv6 host in brackets, which must be stored just as it is written.
    const Socks5ChainConfig usable{true, "[2001:db8::1]", 1080, "u", "p"};
    for (bool planHasChain : {false, true}) {
        SCOPED_TRACE(planHasChain ? "plan with the chain" : "plan without it");
        AccountWorld w;
        auto& chain = w.container->notifier(socks5ChainProvider);
        EXPECT_THROW(w.run(chain.save(usable)), Socks5ChainUnavailable);  // signed out
        serveSubscription(w, {{"socks5_chain_enabled", planHasChain}});
        signIn(w);
        EXPECT_EQ(*settled(w, socks5ChainProvider).valueOrNull(), Socks5ChainConfig{});
        EXPECT_EQ(w.container->read(socks5ChainPatchProvider), Socks5ChainPatch{});

        const std::string failure = failureOf(w, [&] { return chain.save(usable); });
        EXPECT_EQ(failure, planHasChain ? "" : "SOCKS5 chain is unavailable");
        // Port 0 is refused whatever the plan, and the valid settings saved before it remain, as
        // the checks below show.
        EXPECT_THROW(w.run(chain.save(Socks5ChainConfig{true, "h", 0, "", ""})),
                     Socks5ChainUnavailable);
        if (planHasChain) {
            EXPECT_EQ(
                w.storage->values().at(kChainKey),
                R"({"enabled":true,"host":"[2001:db8::1]","port":1080,"username":"u","password":"p"})");
            EXPECT_EQ(w.container->read(socks5ChainPatchProvider),
                      (Socks5ChainPatch{true, usable}));
        } else {
            EXPECT_EQ(w.storage->values().count(kChainKey), 0u);
        }
        // Switching the chain off is always possible while signed in.
        w.run(chain.save(usable.withEnabled(false)));
        EXPECT_FALSE(w.container->read(socks5ChainProvider).valueOrNull()->enabled);
        EXPECT_EQ(w.container->read(socks5ChainPatchProvider), Socks5ChainPatch{});
    }
}

// The build's side of the join: the account's settings reach only the account's profile, and
// settings that cannot be read leave no node going out unchained.
class AccountSources final : public ProfileSetupSources {
public:
    explicit AccountSources(AccountWorld& w, int64_t id) : w_(w), id_(id) {}
    // buildYaml() asks for the full configuration, so reaching this means the build took the wrong
    // path.
    base::Task<ProfileBaseAnswer> getProfileBase(int64_t) override {
        throw std::logic_error("base mode");
    }
    base::Task<Json> readConfig(int64_t) override {
        // The smallest useful profile: one "ss" node and a group that selects it. Whether that
        // node survives, is chained or is rejected can be read from the YAML.
        co_return Json{
            {"proxies", Json::array({{{"name", "hk"}, {"type", "ss"}}})},
            {"proxy-groups",
             Json::array({{{"name", "Proxy"}, {"type", "select"}, {"proxies", {"hk"}}}})}};
    }
    // Passes the id of the profile being built, which is how another profile ends up without the
    // account's chain.
    base::Task<std::optional<Socks5ChainConfig>> socks5Chain() override {
        return socks5ChainForBuild(*w_.container, id_);
    }
    bool socks5ChainAllowed() override { return w_.container->read(socks5ChainAllowedProvider); }
    bool safeMode() override { return false; }
    ScriptEvaluator& scriptEvaluator() override { throw std::logic_error("no scripts"); }

private:
    // Only a reference: the world must outlive this object.
    AccountWorld& w_;
    int64_t id_;
};

// run() returns once the build is done, so the sources, which live in this frame, are still there
// whenever the build calls them.
std::string buildYaml(AccountWorld& w, int64_t id) {
    ProfileSetupInput input;
    input.profileId = id;
    input.preferFull = true;
    input.profilesPath = "/tmp/profiles";
    AccountSources sources(w, id);
    return w.run(getProfile(std::move(input), sources)).yaml;
}

TEST(Socks5ChainProvider, UnreadableSettingsRejectEveryNodeOfTheAccountsProfile) {
    // A usable chain is applied with the plan and rejects the nodes without it. A port stored as
    // text and broken JSON both count as unreadable and reject too. A chain that is switched off
    // leaves the "ss" node alone, even with an empty host.
    struct Case {
        std::string stored;
        bool plan;
        std::string expect;  // in the account profile's YAML
    } cases[] = {
        {R"({"enabled":true,"host":"198.51.100.7","port":1081})", true, "dialer-proxy"},
        {R"({"enabled":true,"host":"198.51.100.7","port":1081})", false, R"(type: "reject")"},
        {R"({"enabled":true,"host":"198.51.100.7","port":"1081"})", true, R"(type: "reject")"},
        {"{broken", true, R"(type: "reject")"},
        {R"({"enabled":false,"host":""})", true, R"(type: "ss")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored + (c.plan ? " (plan has the chain)" : ""));
        AccountWorld w;
        serveSubscription(w, {{"socks5_chain_enabled", c.plan}});
        w.storage->memory.write(kChainKey, c.stored).detach();
        signIn(w);
        const int64_t own = *w.state().profileId;
        const auto& settings = settled(w, socks5ChainProvider);
        const bool unreadable = c.stored.find("\"1081\"") != std::string::npos ||
                                c.stored.find("broken") != std::string::npos;
        ASSERT_EQ(settings.hasError(), unreadable);
        if (unreadable) {
            EXPECT_EQ(errorText(settings.errorOrNull()), "Invalid saved SOCKS5 chain settings");
            // The patch is not empty here, unlike with unreadable domain routes: it carries the
            // issue, so the build can tell a broken chain from no chain at all.
            EXPECT_TRUE(w.container->read(socks5ChainPatchProvider).chain->issue());
        }
        const std::string yaml = buildYaml(w, own);
        EXPECT_NE(yaml.find(c.expect), std::string::npos) << yaml;
        // Finding a reject is not enough; the original node must also be gone, or traffic could
        // still leave unchained.
        if (c.expect == R"(type: "reject")") {
            EXPECT_EQ(yaml.find(R"(type: "ss")"), std::string::npos) << yaml;
        }
        // Another profile never meets the account's chain.
        const std::string other = buildYaml(w, own + 100);
        EXPECT_NE(other.find(R"(type: "ss")"), std::string::npos);
        EXPECT_EQ(other.find(R"(type: "socks5")"), std::string::npos);
    }
}

}  // namespace
}  // namespace velquin

namespace velquin {
namespace {

// The LAN switch is hidden on plans without advanced settings, so the stored value must not
// open the port there; it returns with the plan.
TEST(AdvancedFeatures, LanAccessReachesTheCoreOnlyOnAPlanThatIncludesIt) {
    for (bool planHasIt : {false, true}) {
        SCOPED_TRACE(planHasIt ? "plan with advanced settings" : "plan without them");
        AccountWorld w;
        serveSubscription(w, {{"advanced_features_enabled", planHasIt}});
        // Stored before the sign-in and never changed again, so a later difference in the result
        // comes from the account and its plan.
        w.container->notifier(patchClashConfigProvider).update([](PatchClashConfig c) {
            c.allowLan = true;
            return c;
        });
        // Reads the value by two routes, the setup action and the update parameters, and checks
        // that they agree. If they differed, the port could open on one of them only.
        auto lanOnTheWire = [&] {
            const PatchClashConfig stored = w.container->read(patchClashConfigProvider);
            const bool built =
                w.container->notifier(setupActionProvider).effectivePatchConfig(stored).allowLan;
            EXPECT_EQ(built, w.container->read(updateParamsProvider).allowLan);
            return built;
        };
        EXPECT_FALSE(lanOnTheWire());  // signed out
        signIn(w);
        EXPECT_EQ(w.container->read(advancedFeaturesProvider), planHasIt);
        EXPECT_EQ(lanOnTheWire(), planHasIt);
        w.run(w.account().logout());
        EXPECT_FALSE(lanOnTheWire());
        // The stored wish survives the sign-out; only the effective value was held back.
        EXPECT_TRUE(w.container->read(patchClashConfigProvider).allowLan);
    }
}

}  // namespace
}  // namespace velquin
