/*
 * Keeps the list of API origins and picks one by recent success, by penalties and by probes.
 * prepare() loads the cached snapshot once, awaits refresh() when the list is not valid and
 * otherwise starts a daily one in the background; select() builds on it and probes candidates() in
 * pairs. Snapshots from the cache and from discovery both pass through accept(), which swaps the
 * list and drops state for origins that left it. Reports to succeeded() and failed() steer later
 * choices.
 */
#include "app/common/platform_endpoints.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "app/common/platform_discovery.h"
#include "base/executor.h"

namespace velquin {
namespace {

constexpr int64_t kPenaltyMs = 60'000;
// For this long after a success runSelect() returns the confirmed origin without a new probe.
constexpr int64_t kConfirmedMs = 30'000;
// Tested before each pair and before the refresh, not during a probe, so a slow probe can run past
// it.
constexpr int64_t kSelectBudgetMs = 12'000;
constexpr int64_t kDiscoveryAgeMs = 24 * 3600 * 1000LL;

// Each thread seeds its own engine once, so calls need no lock.
double defaultRandom() {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

// A probe that throws counts as unhealthy, so it cannot end runSelect() before the other probe of
// the pair has been awaited. Both parameters are values because the coroutine needs them after the
// caller moves on.
base::Task<bool> probeSafely(PlatformEndpoints::Probe probe, std::string origin) {
    try {
        co_return co_await probe(std::move(origin));
    } catch (...) {
        co_return false;
    }
}

}  // namespace

std::shared_ptr<PlatformEndpoints> PlatformEndpoints::create(std::vector<std::string> origins,
                                                             SnapshotSupplier loadCached,
                                                             SnapshotSupplier discover,
                                                             Random random) {
    // std::make_shared cannot reach the private constructor. The object has to be owned by a
    // shared_ptr because the coroutines call shared_from_this().
    return std::shared_ptr<PlatformEndpoints>(new PlatformEndpoints(
        std::move(origins), std::move(loadCached), std::move(discover), std::move(random)));
}

PlatformEndpoints::PlatformEndpoints(std::vector<std::string> origins, SnapshotSupplier loadCached,
                                     SnapshotSupplier discover, Random random)
    : origins_(std::move(origins)),
      loadCached_(std::move(loadCached)),
      discover_(std::move(discover)),
      random_(random ? std::move(random) : Random(defaultRandom)) {}

// Wall time, to be comparable with expiresAtMillis; penalties, back-off and confirmation use the
// same clock.
int64_t PlatformEndpoints::now() const {
    return base::Executor::current().clock().wallMillis();
}

std::optional<std::string> PlatformEndpoints::current() const {
    if (preferred_)
        return preferred_;
    if (!origins_.empty())
        return origins_.front();
    return std::nullopt;
}

bool PlatformEndpoints::valid() const {
    if (closed_ || cacheRejected_)
        return false;
    // Without validUntil_ the list given at construction does not expire. A snapshot's list is
    // already invalid at the exact millisecond of its expiry.
    return !validUntil_ || now() < *validUntil_;
}

bool PlatformEndpoints::usable() const {
    return valid();
}

bool PlatformEndpoints::contains(const std::string& origin) const {
    return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

base::Task<void> PlatformEndpoints::initialize() {
    auto self = shared_from_this();
    if (!loadCached_)
        co_return;
    try {
        auto snapshot = co_await loadCached_();
        if (snapshot)
            accept(*snapshot);
    } catch (...) {
        // A cache that throws makes even the constructor's list unusable until accept() takes a
        // snapshot. A cache that merely returns nothing leaves that list in use.
        cacheRejected_ = true;
    }
}

base::Task<void> PlatformEndpoints::prepare() {
    auto self = shared_from_this();
    // init_ is kept after it finishes, so later and concurrent callers share the one cache load.
    if (!init_.valid())
        init_ = base::Shared<void>(initialize());
    co_await init_.get();
    if (!valid())
        co_await refresh();
    if (!valid() || origins_.empty())
        throw unavailable();
    // The list is usable here, so the caller does not wait for this refresh. A failed one leaves
    // lastDiscovery_ unchanged, so each later prepare() tries again and the back-off in refresh()
    // limits the attempts.
    if (discover_ && (!lastDiscovery_ || now() - *lastDiscovery_ >= kDiscoveryAgeMs)) {
        base::Task<bool> background = refresh();
        background.detach();
    }
}

base::Task<bool> PlatformEndpoints::refresh() {
    auto self = shared_from_this();
    if (closed_ || !discover_)
        co_return false;
    // A running refresh is joined before the back-off is tested, so every caller gets its real
    // result.
    if (refresh_.valid() && !refresh_.done())
        co_return co_await refresh_.get();
    if (retryAfter_ && now() < *retryAfter_)
        co_return false;
    refresh_ = base::Shared<bool>(runRefresh());
    co_return co_await refresh_.get();
}

base::Task<bool> PlatformEndpoints::runRefresh() {
    auto self = shared_from_this();
    std::optional<PlatformEndpointSnapshot> snapshot;
    bool error = false;
    bool refused = false;
    try {
        snapshot = co_await discover_();
    } catch (const PlatformDiscoveryUnavailableException& e) {
        error = true;
        refused = e.refused();
    } catch (...) {
        error = true;
    }
    // Written on success too, so that an earlier refusal does not colour later errors.
    updateRefused_ = refused;
    // A missing or expired snapshot counts as a failure and starts the back-off, just like an
    // exception.
    if (!error && snapshot && snapshot->expiresAtMillis > now()) {
        accept(*snapshot);
        retryAfter_.reset();
        failures_ = 0;
        lastDiscovery_ = now();
        co_return valid();
    }
    discoveryFailed();
    co_return false;
}

void PlatformEndpoints::accept(const PlatformEndpointSnapshot& snapshot) {
    if (closed_ || snapshot.origins.empty() || now() >= snapshot.expiresAtMillis)
        return;
    origins_ = snapshot.origins;
    validUntil_ = snapshot.expiresAtMillis;
    cacheRejected_ = false;
    // current() puts preferred_ ahead of the list, so an origin that was dropped would otherwise
    // still be offered first.
    if (preferred_ && !contains(*preferred_))
        preferred_.reset();
    if (confirmed_ && !contains(*confirmed_)) {
        confirmed_.reset();
        confirmedAt_.reset();
    }
    for (auto it = penalties_.begin(); it != penalties_.end();) {
        it = contains(it->first) ? std::next(it) : penalties_.erase(it);
    }
}

// Doubles the base wait per failure up to 16 times, adds up to 100 % jitter and caps at 300 s.
// With random_() at 0.5 the first failure waits 15,000 * 1 * 1.5 = 22,500 ms; the fifth would give
// 360,000 and is cut to 300,000.
void PlatformEndpoints::discoveryFailed() {
    const int n = failures_;
    ++failures_;
    const double wait =
        std::min(15'000.0 * std::pow(2.0, std::min(n, 4)) * (1.0 + random_()), 300'000.0);
    retryAfter_ = now() + static_cast<int64_t>(std::llround(wait));
}

std::vector<std::string> PlatformEndpoints::candidates(
    const std::set<std::string>& excluding) const {
    if (!valid())
        return {};
    std::vector<std::string> ordered;
    if (auto c = current())
        ordered.push_back(*c);
    for (const auto& o : origins_) {
        if (std::find(ordered.begin(), ordered.end(), o) == ordered.end())
            ordered.push_back(o);
    }
    const int64_t t = now();
    std::vector<std::string> kept;
    for (const auto& o : ordered) {
        if (excluding.count(o) != 0)
            continue;
        auto p = penalties_.find(o);
        if (p == penalties_.end() || t >= p->second)
            kept.push_back(o);
    }
    // When every origin is penalised, the one whose penalty ends first is still offered, so a
    // caller is not left without a choice. With penalties ending at 70,000 and 50,000 the second
    // is returned alone. Callers that exclude origins get an empty list instead, which ends their
    // retries.
    if (kept.empty() && excluding.empty() && !ordered.empty()) {
        const std::string* best = nullptr;
        int64_t bestTime = 0;
        for (const auto& o : ordered) {
            const int64_t until = penalties_.count(o) != 0 ? penalties_.at(o) : 0;
            if (best == nullptr || until < bestTime) {
                best = &o;
                bestTime = until;
            }
        }
        return {*best};
    }
    return kept;
}

base::Task<std::string> PlatformEndpoints::select(Probe probe) {
    auto self = shared_from_this();
    // A caller that joins a running selection shares its result, and its own probe goes unused.
    if (select_.valid() && !select_.done())
        co_return co_await select_.get();
    select_ = base::Shared<std::string>(runSelect(std::move(probe)));
    co_return co_await select_.get();
}

base::Task<std::string> PlatformEndpoints::runSelect(Probe probe) {
    auto self = shared_from_this();
    co_await prepare();
    if (confirmed_ && confirmedAt_ && now() - *confirmedAt_ < kConfirmedMs)
        co_return *confirmed_;
    // With one origin and no discovery there is no alternative, so a probe could not change the
    // answer.
    if (origins_.size() == 1 && !discover_)
        co_return origins_.front();
    const int64_t start = now();
    // The second pass runs only after a successful refresh and reads candidates() again, since the
    // list and penalties may have changed.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<std::string> list = candidates();
        for (size_t i = 0; i < list.size(); i += 2) {
            if (now() - start >= kSelectBudgetMs || !usable())
                break;
            std::vector<std::string> pair = {list[i]};
            if (i + 1 < list.size())
                pair.push_back(list[i + 1]);
            base::Task<bool> first = probeSafely(probe, pair[0]);
            std::optional<base::Task<bool>> second;
            if (pair.size() > 1)
                second.emplace(probeSafely(probe, pair[1]));
            std::vector<bool> healthy;
            healthy.push_back(co_await std::move(first));
            if (second)
                healthy.push_back(co_await std::move(*second));
            std::optional<std::string> winner;
            // List order decides between two healthy origins; the one not chosen gets no penalty.
            for (size_t k = 0; k < pair.size(); ++k) {
                if (!healthy[k])
                    failed(pair[k]);
                else if (!winner)
                    winner = pair[k];
            }
            // The list may have been replaced, expired or closed while the probes were awaited.
            if (winner && usable() && contains(*winner)) {
                succeeded(*winner);
                co_return *winner;
            }
        }
        if (pass == 0) {
            if (now() - start >= kSelectBudgetMs)
                break;
            const bool refreshed = co_await refresh();
            if (!refreshed)
                break;
        }
    }
    throw unavailable();
}

PlatformEndpointsUnavailable PlatformEndpoints::unavailable() const {
    return PlatformEndpointsUnavailable(updateRefused_
                                            ? PlatformEndpointsUnavailable::Cause::refusedUpdate
                                            : PlatformEndpointsUnavailable::Cause::unreachable);
}

void PlatformEndpoints::succeeded(const std::string& origin) {
    // A late success for an origin that has since left the list must not make it preferred.
    if (!valid() || !contains(origin))
        return;
    preferred_ = origin;
    confirmed_ = origin;
    confirmedAt_ = now();
    penalties_.erase(origin);
}

void PlatformEndpoints::failed(const std::string& origin) {
    // preferred_ stays, so the origin leads again once its penalty ends.
    penalties_[origin] = now() + kPenaltyMs;
    if (confirmed_ == origin)
        confirmed_.reset();
}

void PlatformEndpoints::close() {
    // Cancels nothing by itself: valid() turns false, accept() ignores snapshots and refresh()
    // returns false, so running coroutines stop at their next check.
    closed_ = true;
}

}  // namespace velquin
