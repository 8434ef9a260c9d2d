/*
 * Fetches the proxy groups from the core, keeps a usable line chosen in each, carries out the
 * user's choices and runs delay tests. updateGroups publishes the fetched groups, then repairs
 * selections through restoreRenamedLine and changeProxy, which stores a choice first and takes it
 * back if the core refuses. Delay tests run in batches through a pool, and their results are
 * gathered and published together by a timer. Work that has waited checks the shared alive flag,
 * the current profile or a selection token before it touches state, since each may have changed
 * meanwhile.
 */
#include "app/providers/actions/proxies.h"

#include <algorithm>
#include <unordered_set>

#include "app/common/platform_api_exception.h"
#include "app/common/util/function.h"
#include "app/common/util/print.h"
#include "app/core/core_method.h"
#include "app/core/core_method_exception.h"
#include "app/database/providers.h"
#include "app/l10n/current_localizations.h"
#include "app/models/proxy_selection.h"
#include "app/providers/actions/command_core.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/groups.h"
#include "app/providers/state/view.h"
#include "base/delay.h"
#include "base/worker.h"

namespace velquin {

const reactive::NotifierProvider<ProxiesAction> proxiesActionProvider("proxiesActionProvider");

namespace {

// Not owned, and shared by the whole process. While it is null, choices are stored without a line
// key and no renamed line is restored.
LineKeys* installedLineKeys = nullptr;

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CoreMethodException& e) {
        return e.toString().toStdString();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

bool isSelfChosen(GroupType type) {
    return type == GroupType::URLTest || type == GroupType::Fallback;
}

// The groups of a "proxy.list" answer: those GLOBAL lists, in its order, then GLOBAL.
std::vector<Group> groupsOf(const ProxiesData& data) {
    const Json& proxies = data.proxies;
    // A name counts as a group only when its entry is an object with an "all" array; a plain proxy
    // or an unknown name does not. groupOf relies on this check, as its at() throws for an absent
    // name.
    auto isGroup = [&](const std::string& name) {
        auto it = proxies.find(name);
        return it != proxies.end() && it->is_object() && it->contains("all") &&
               (*it)["all"].is_array();
    };
    // A member without an entry of its own still yields a proxy that carries just its name. An
    // empty "now" is left unset, so it is not mistaken for a chosen member.
    auto proxyOf = [&](const std::string& name) {
        Proxy p;
        p.name = name;
        auto it = proxies.find(name);
        if (it != proxies.end() && it->is_object()) {
            p.type = it->value("type", "");
            if (auto now = it->find("now");
                now != it->end() && now->is_string() && !now->get<std::string>().empty()) {
                p.now = now->get<std::string>();
            }
        }
        return p;
    };
    auto groupOf = [&](const std::string& name) {
        const Json& o = proxies.at(name);
        Json shaped = o;
        // The core lists members as plain names, but Group::fromJson is given proxy objects: ["A",
        // "B"] becomes two objects built by proxyOf, and entries that are not strings are dropped.
        Json members = Json::array();
        for (const auto& m : o["all"]) {
            if (m.is_string()) {
                members.push_back(proxyOf(m.get<std::string>()).toJson());
            }
        }
        shaped["all"] = std::move(members);
        shaped["name"] = name;
        if (shaped.contains("now") && shaped["now"].is_string() &&
            shaped["now"].get<std::string>().empty()) {
            shaped.erase("now");
        }
        return Group::fromJson(shaped);
    };
    std::vector<std::string> order;
    // If GLOBAL lists Auto, DIRECT, Media and Auto, and DIRECT is no group, the result is Auto,
    // Media, GLOBAL. Without a GLOBAL group the order comes from data.all.
    if (isGroup("GLOBAL")) {
        for (const auto& m : proxies.at("GLOBAL")["all"]) {
            if (m.is_string() && isGroup(m.get<std::string>())) {
                order.push_back(m.get<std::string>());
            }
        }
    } else {
        for (const auto& name : data.all) {
            if (isGroup(name)) {
                order.push_back(name);
            }
        }
    }
    std::vector<Group> groups;
    std::unordered_set<std::string> seen;
    for (const auto& name : order) {
        // insert reports false for a repeated name, so the first place counts. A GLOBAL that lists
        // itself is caught here too and is not appended a second time.
        if (seen.insert(name).second) {
            groups.push_back(groupOf(name));
        }
    }
    if (isGroup("GLOBAL") && !seen.contains("GLOBAL")) {
        groups.push_back(groupOf("GLOBAL"));
    }
    return groups;
}

}  // namespace

// Hands back the keys that were installed, for the caller to restore later; ownership of either
// pointer stays with the callers.
LineKeys* setLineKeys(LineKeys* keys) {
    LineKeys* previous = installedLineKeys;
    installedLineKeys = keys;
    return previous;
}

// Suspended coroutines hold their own copy of the alive_ pointer, so they can still read the flag
// once this object and its members are gone.
ProxiesAction::~ProxiesAction() {
    *alive_ = false;
    // Tests still waiting for a slot then start as cancelled, touching nothing of this action.
    for (auto& job : delayJobs_) {
        job->cancelled = true;
    }
}

Empty ProxiesAction::build(reactive::Ref& ref) {
    // The timer's callback captures this, so a flush still pending must not outlive the notifier's
    // state.
    ref.onDispose([this] { delayFlushTimer_.reset(); });
    ref.listen<CoreStatus>(coreStatusProvider,
                           [this](const std::optional<CoreStatus>&, const CoreStatus& status) {
                               if (status != CoreStatus::connected) {
                                   cancelDelayTests();
                               }
                           });
    return {};
}

std::optional<int64_t> ProxiesAction::currentProfileId() {
    return container().read(currentProfileIdProvider);
}

// True while the notifier is mounted and the profile that the work began with is still current.
// Two empty ids are equal, so work begun without a profile goes on as long as there is none.
bool ProxiesAction::guard(std::optional<int64_t> profileId) {
    return *alive_ && mounted() && currentProfileId() == profileId;
}

// An empty string stands both for no current profile and for no choice stored in this group.
std::string ProxiesAction::currentSelectedName(const std::string& groupName) {
    const auto& profile = container().read(currentProfileProvider);
    if (!profile) {
        return "";
    }
    const std::string* chosen = profile->selectedMap.find(groupName);
    return chosen ? *chosen : "";
}

// A failure is logged and ends as an empty list, the same as a core that has no groups, so
// updateGroups can treat both as a reason to try again.
base::Task<std::vector<Group>> ProxiesAction::fetchGroups() {
    auto& c = container();
    std::exception_ptr error;
    std::vector<Group> groups;
    try {
        ProxiesData data = co_await coreOf(c).getProxies();
        const auto& profile = c.read(currentProfileProvider);
        SelectedMap selected;
        if (profile) {
            for (const auto& [g, p] : profile->selectedMap) {
                selected.emplace_back(g, p);
            }
        }
        DelayMap delays = c.read(delayDataSourceProvider).map();
        ProxiesSortType sort = c.read(effectiveProxiesSortProvider);
        std::string testUrl = c.read(patchClashConfigProvider).testUrl;
        // Sorting runs on a worker, so everything it needs is copied or moved into the lambda
        // beforehand; the container is not touched from there.
        auto shape = [data = std::move(data), selected = std::move(selected),
                      delays = std::move(delays), sort, testUrl] {
            return computeSort(groupsOf(data), sort, delays, selected, testUrl);
        };
        groups = co_await base::onWorker(std::move(shape));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        commonPrint.log("updateGroups error: " + describe(error), coreFailureLogLevel(error));
        groups.clear();
    }
    co_return groups;
}

// Asks up to three times while the answer is empty, with 200 ms before each repeat, so groups that
// arrive at the third attempt cost 400 ms of waiting. If all three are empty, the empty list is
// published. Errors are logged and do not reach the caller.
base::Task<void> ProxiesAction::updateGroups() {
    auto alive = alive_;
    std::exception_ptr error;
    try {
        const std::optional<int64_t> profileId = currentProfileId();
        std::vector<Group> groups;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) {
                co_await base::delay(base::Millis{200});
                if (!*alive) {
                    co_return;
                }
            }
            groups = co_await fetchGroups();
            if (!*alive) {
                co_return;
            }
            if (!groups.empty()) {
                break;
            }
        }
        // A profile switched during the fetch makes this answer outdated; it is dropped before it
        // reaches groupsProvider.
        if (!guard(profileId)) {
            co_return;
        }
        auto& c = container();
        c.notifier(groupsProvider).setState(groups);
        for (const auto& group : groups) {
            if (currentProfileId() != profileId) {
                co_return;
            }
            if (isSelfChosen(group.type)) {
                continue;
            }
            // A renamed line is looked for before any replacement, so the user keeps the same line
            // under its new name instead of falling back to the first usable one.
            bool restored = co_await restoreRenamedLine(group, groups, profileId);
            if (!guard(profileId)) {
                co_return;
            }
            if (restored) {
                continue;
            }
            GroupIndex index(groups);
            std::string stored = currentSelectedName(group.name);
            std::string effective = getCurrentSelectedName(group, stored);
            auto usable = [&](const Proxy& p) { return platformProxyUsable(p, index); };
            // The selected name must both be listed in the group and be usable. If the group holds
            // A and B, the selection is a vanished C and only B is usable, the search below finds
            // B and changeProxy stores it.
            bool effectiveUsable =
                std::any_of(group.all.begin(), group.all.end(),
                            [&](const Proxy& p) { return p.name == effective && usable(p); });
            if (effectiveUsable) {
                continue;
            }
            auto first = std::find_if(group.all.begin(), group.all.end(), usable);
            if (first == group.all.end()) {
                continue;
            }
            co_await changeProxy(group.name, first->name);
            if (!guard(profileId)) {
                co_return;
            }
            if (!c.read(isStartProvider)) {
                continue;
            }
            // The choice is read again because changeProxy puts the old name back when the core
            // refuses. If that name is still unusable while the connection is on, the setup is run
            // again.
            std::string again = currentSelectedName(group.name);
            bool storedUsable =
                std::any_of(group.all.begin(), group.all.end(),
                            [&](const Proxy& p) { return p.name == again && usable(p); });
            if (storedUsable) {
                continue;
            }
            co_await c.notifier(setupActionProvider).run(false, false);
            if (!guard(profileId)) {
                co_return;
            }
        }
        // A running connection without a single group in simpleGroupsProvider is stopped.
        if (c.read(isStartProvider) && c.read(simpleGroupsProvider).empty()) {
            co_await c.notifier(setupActionProvider).setRunning(false);
            if (!*alive) {
                co_return;
            }
        }
        testLoadedSimpleLines(profileId);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        commonPrint.log("updateGroups failed: " + describe(error), coreFailureLogLevel(error));
    }
}

void ProxiesAction::updateGroupsDebounce() {
    debouncer().call(FunctionTag::updateGroups, [this] { return updateGroups(); });
}

void ProxiesAction::updateCurrentSelectedMap(const std::string& groupName,
                                             const std::string& proxyName) {
    auto& c = container();
    const auto& profile = c.read(currentProfileProvider);
    if (!profile) {
        return;
    }
    // An unchanged choice writes nothing. Otherwise a changed copy goes through the provider, and
    // the line key is recorded so that restoreRenamedLine can find the line after a rename.
    const std::string* chosen = profile->selectedMap.find(groupName);
    if (chosen && *chosen == proxyName) {
        return;
    }
    Profile next = *profile;
    next.selectedMap.set(groupName, proxyName);
    c.notifier(db::profilesProvider).put(next);
    if (installedLineKeys) {
        installedLineKeys->record(next.id, groupName, proxyName);
    }
}

// True only when the core took the change and it is still the group's latest choice for the same
// profile. A built-in outbound is turned down before anything is stored or cancelled.
base::Task<bool> ProxiesAction::changeProxy(std::string groupName, std::string proxyName,
                                            bool resetConnections) {
    if (isBuiltInOutbound(proxyName)) {
        co_return false;
    }
    auto& c = container();
    // A debounced change still waiting for this group would otherwise run later and bring back an
    // older choice.
    debouncer().cancel(FunctionKey(FunctionTag::changeProxy, QString::fromStdString(groupName)));
    const std::optional<int64_t> profileId = currentProfileId();
    // The pointer's identity marks this call as the latest for the group. Any later choice puts
    // another token in the map, after which current() is false and this call neither rolls back
    // nor resets connections.
    Token token = std::make_shared<int>(0);
    selectionTokens_[groupName] = token;
    auto current = [this, token, groupName, profileId] {
        if (!guard(profileId)) {
            return false;
        }
        auto it = selectionTokens_.find(groupName);
        return it != selectionTokens_.end() && it->second == token;
    };
    std::string rollback;
    // After a debounced choice the store already holds the new name, so the one to return to comes
    // from previousSelections_. With A stored, then B and C chosen quickly, the entry stays A, and
    // a refused C goes back to A rather than to B.
    if (auto it = previousSelections_.find(groupName); it != previousSelections_.end()) {
        rollback = it->second;
        previousSelections_.erase(it);
    } else {
        rollback = currentSelectedName(groupName);
    }
    updateCurrentSelectedMap(groupName, proxyName);

    auto alive = alive_;
    std::exception_ptr error;
    ChangeProxyResult result;
    try {
        ChangeProxyParams params{groupName, proxyName};
        result = co_await coreOf(c).changeProxy(std::move(params));
        // The core reports a refusal as a message in an otherwise normal answer; throwing it here
        // sends it down the same path as a failed call.
        if (!result.message.empty()) {
            throw MessageException(QString::fromStdString(result.message));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!*alive) {
        co_return false;
    }
    const std::string what = "changeProxy(" + groupName + " -> " + proxyName + ")";
    if (error) {
        commonPrint.log(what + " failed: " + describe(error), coreFailureLogLevel(error));
        // An outdated call only logs its failure; rolling back here would overwrite the newer
        // choice.
        if (current()) {
            updateCurrentSelectedMap(groupName, rollback);
            commandShell().showBanner(currentAppLocalizations().changeProxyFailedTip(),
                                      BannerLevel::error);
        }
        co_return false;
    }
    if (!current()) {
        co_return false;
    }
    // Connections are left alone when the core says that nothing changed. The setting decides
    // between closing and resetting them, and a failure of either is logged without turning the
    // successful change into a failure.
    if (result.changed && resetConnections) {
        std::exception_ptr resetError;
        try {
            if (c.read(appSettingProvider).closeConnections) {
                co_await coreOf(c).closeConnections();
            } else {
                co_await coreOf(c).resetConnections();
            }
        } catch (...) {
            resetError = std::current_exception();
        }
        if (resetError) {
            commonPrint.log(what + " connection reset failed: " + describe(resetError),
                            coreFailureLogLevel(resetError));
        }
    }
    co_return true;
}

// The new token outdates a change still under way at once, without waiting for the debounce. The
// name to roll back to is saved by the first call of a burst only, since later calls would find an
// unconfirmed choice in the store.
void ProxiesAction::changeProxyDebounce(const std::string& groupName,
                                        const std::string& proxyName) {
    selectionTokens_[groupName] = std::make_shared<int>(0);
    if (!previousSelections_.contains(groupName)) {
        previousSelections_[groupName] = currentSelectedName(groupName);
    }
    updateCurrentSelectedMap(groupName, proxyName);
    debouncer().call(
        FunctionKey(FunctionTag::changeProxy, QString::fromStdString(groupName)),
        [this, groupName, proxyName] { return debouncedChange(groupName, proxyName); });
}

base::Task<void> ProxiesAction::debouncedChange(std::string groupName, std::string proxyName) {
    auto alive = alive_;
    co_await changeProxy(groupName, proxyName);
    if (*alive) {
        updateGroupsDebounce();
    }
}

base::Task<void> ProxiesAction::restoreRenamedLines() {
    const std::optional<int64_t> profileId = currentProfileId();
    // Copied, because changeProxy suspends inside the loop and groupsProvider may receive another
    // list meanwhile.
    std::vector<Group> groups = container().read(groupsProvider);
    for (const auto& group : groups) {
        if (!guard(profileId)) {
            co_return;
        }
        if (isSelfChosen(group.type)) {
            continue;
        }
        co_await restoreRenamedLine(group, groups, profileId);
    }
}

base::Task<bool> ProxiesAction::restoreRenamedLine(Group group, std::vector<Group> groups,
                                                   std::optional<int64_t> profileId) {
    if (!profileId) {
        co_return false;
    }
    std::string stored = currentSelectedName(group.name);
    if (stored.empty()) {
        co_return false;
    }
    auto named = [&](const std::string& n) {
        return std::find_if(group.all.begin(), group.all.end(),
                            [&](const Proxy& p) { return p.name == n; });
    };
    if (named(stored) != group.all.end() || !installedLineKeys) {
        co_return false;
    }
    std::optional<std::string> renamed = installedLineKeys->lineName(*profileId, group.name);
    if (!renamed) {
        co_return false;
    }
    auto it = named(*renamed);
    if (it == group.all.end() || !platformProxyUsable(*it, groups)) {
        co_return false;
    }
    co_await changeProxy(group.name, *renamed);
    // True says that a change was asked for; the result of changeProxy is not passed on.
    co_return true;
}

void ProxiesAction::updateCurrentGroupName(const std::string& groupName) {
    auto& c = container();
    const auto& profile = c.read(currentProfileProvider);
    if (!profile || profile->currentGroupName == groupName) {
        return;
    }
    Profile next = *profile;
    next.currentGroupName = groupName;
    c.notifier(db::profilesProvider).put(next);
}

// ---- delay tests ----

base::Task<void> ProxiesAction::delayTestPageGroup(std::string groupName) {
    auto& c = container();
    const auto& groups = c.read(groupsProvider);
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const Group& g) { return g.name == groupName; });
    if (it == groups.end()) {
        co_return;
    }
    // Copied before the wait, since a refresh may replace the list that the iterator points into.
    Group group = *it;
    // A false answer ends the call before any test, so only a call that marked the group goes on
    // to remove the mark, after failure as well as success.
    if (!startDelayTestingGroup(c, groupName)) {
        co_return;
    }
    auto alive = alive_;
    std::exception_ptr error;
    try {
        co_await delayTest(group.all, group.testUrl);
    } catch (...) {
        error = std::current_exception();
    }
    if (*alive) {
        stopDelayTestingGroup(c, groupName);
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

base::Task<void> ProxiesAction::delayTest(std::vector<Proxy> proxies,
                                          std::optional<std::string> testUrl) {
    auto alive = alive_;
    std::vector<Request> requests;
    requests.push_back(Request{std::move(proxies), std::move(testUrl)});
    co_await runDelayTests(std::move(requests));
    if (*alive) {
        container().notifier(sortNumProvider).add();
    }
}

// The groups share one batch, so a line found in several of them is tested once per URL, and
// sortNumProvider steps once at the end instead of once per group.
base::Task<void> ProxiesAction::delayTestGroups(std::vector<Group> groups) {
    std::vector<Request> requests;
    for (auto& g : groups) {
        requests.push_back(Request{std::move(g.all), std::move(g.testUrl)});
    }
    auto alive = alive_;
    co_await runDelayTests(std::move(requests));
    if (*alive) {
        container().notifier(sortNumProvider).add();
    }
}

void ProxiesAction::testLoadedSimpleLines(std::optional<int64_t> profileId) {
    auto& c = container();
    auto group = c.read(simpleCurrentGroupProvider);
    if (!group || c.read(coreStatusProvider) != CoreStatus::connected) {
        return;
    }
    // Joins profile id, group and line names, as in 7, G, a, b, with a zero character between the
    // parts; without it the lines "ab", "c" and "a", "bc" would look alike. An unchanged signature
    // starts no new test. It is saved only past the connection check, so a call made while
    // disconnected does not use it up.
    std::string signature = profileId ? std::to_string(*profileId) : std::string();
    signature.push_back('\0');
    signature += group->name;
    for (const auto& p : group->all) {
        signature.push_back('\0');
        signature += p.name;
    }
    if (signature == simpleLineSignature_) {
        return;
    }
    simpleLineSignature_ = signature;
    simpleLineTest = base::Shared<void>(delayTestPageGroup(group->name));
}

// Follows each proxy through the selected groups to the line it really stands for, and drops those
// that resolve to no name. Two entries that lead to the same line with the same URL become one
// target; with different URLs they remain two.
std::vector<ProxiesAction::Target> ProxiesAction::resolveDelayTestTargets(
    const std::vector<Request>& requests) {
    auto& c = container();
    const auto& groups = c.read(groupsProvider);
    GroupIndex index(groups);
    SelectedMap selected;
    if (const auto& profile = c.read(currentProfileProvider)) {
        for (const auto& [g, p] : profile->selectedMap) {
            selected.emplace_back(g, p);
        }
    }
    std::vector<Target> targets;
    std::unordered_set<std::string> keys;
    for (const auto& request : requests) {
        std::string base = c.read(realTestUrlProvider(request.testUrl));
        for (const auto& proxy : request.proxies) {
            SelectedProxyState resolved = getRealSelectedProxyState(
                SelectedProxyState{proxy.name, false, std::nullopt}, index, selected);
            if (resolved.proxyName.empty()) {
                continue;
            }
            std::string url = base;
            if (resolved.testUrl) {
                // A URL that comes with the resolved proxy replaces the request's URL, unless it
                // is blank. For a blank one, find_first_not_of gives npos and the first erase
                // empties the string; the second then starts at npos + 1, which is 0, and has
                // nothing left to remove.
                std::string carried = *resolved.testUrl;
                carried.erase(0, carried.find_first_not_of(" \t\r\n"));
                carried.erase(carried.find_last_not_of(" \t\r\n") + 1);
                if (!carried.empty()) {
                    url = carried;
                }
            }
            std::string key = delayTestKey(url, resolved.proxyName);
            if (keys.insert(key).second) {
                targets.push_back(Target{resolved.proxyName, url, key});
            }
        }
    }
    return targets;
}

// Marks all targets as pending, hands them to the pool, waits for each and then gives back the
// keys still held. Keys go from acquired to finished one by one as tests end; what is left in
// acquired at the end belongs to tests that were cut short.
base::Task<void> ProxiesAction::runDelayTests(std::vector<Request> requests) {
    std::vector<Target> targets = resolveDelayTestTargets(requests);
    if (targets.empty()) {
        co_return;
    }
    auto& c = container();
    auto job = std::make_shared<Job>();
    std::vector<std::string> allKeys;
    for (const auto& t : targets) {
        job->acquired.insert(t.key);
        allKeys.push_back(t.key);
    }
    job->timeout = base::Millis{c.read(appSettingProvider).delayTestTimeout};
    delayJobs_.push_back(job);
    std::vector<std::string> startedKeys;
    // As many targets as there are idle slots are shown as started right away: with 4 idle slots
    // and 10 targets, the first 4 are, and the other 6 are marked by runDelayTest when their turn
    // comes.
    const int idle = delayPool_->idleSlots();
    for (int i = 0; i < idle && i < static_cast<int>(targets.size()); ++i) {
        job->started.insert(targets[i].key);
        startedKeys.push_back(targets[i].key);
    }
    c.notifier(pendingDelayTestsProvider).apply(allKeys, startedKeys, {}, {});

    std::vector<base::Task<void>> runs;
    runs.reserve(targets.size());
    // A pointer of its own keeps the pool in existence for the waiting tests even if this action
    // goes first.
    const std::shared_ptr<TaskPool> pool = delayPool_;
    for (const auto& target : targets) {
        auto one = [this, job, target]() { return runDelayTest(job, target); };
        runs.push_back(pool->run<void>(one));
    }
    auto alive = alive_;
    std::exception_ptr error;
    // Each run is awaited even after one has failed, so none is still using the job when the keys
    // are given back; the first error is the one passed on.
    for (auto& run : runs) {
        try {
            co_await std::move(run);
        } catch (...) {
            if (!error) {
                error = std::current_exception();
            }
        }
    }
    if (!*alive) {
        co_return;
    }
    std::erase(delayJobs_, job);
    // Queued starts and finishes are published before the remaining keys are sorted out, so the
    // provider gets them in the order in which they happened.
    flushDelayResults();
    std::vector<std::string> finished;
    std::vector<std::string> released;
    // Keys of tests that had started are reported as finished, the others as released. After
    // cancelDelayTests the set is empty and nothing is sent, because that call has already cleared
    // the provider.
    for (const auto& key : job->acquired) {
        (job->started.contains(key) ? finished : released).push_back(key);
    }
    job->acquired.clear();
    if (!finished.empty() || !released.empty()) {
        c.notifier(pendingDelayTestsProvider).apply({}, {}, finished, released);
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

base::Task<void> ProxiesAction::runDelayTest(std::shared_ptr<Job> job, Target target) {
    // Tests of a cancelled batch that were still waiting for a slot end here, without a call to
    // the core.
    if (job->cancelled) {
        co_return;
    }
    if (!job->started.contains(target.key)) {
        job->started.insert(target.key);
        pendingStarted_.push_back(target.key);
        scheduleDelayFlush();
    }
    auto alive = alive_;
    std::exception_ptr error;
    try {
        auto& core = coreOf(container());
        TestDelayParams params{target.proxyName, target.testUrl, job->timeout.count()};
        Delay delay = co_await core.testDelay(std::move(params));
        // A core call under way is not interrupted by a cancel; its answer is dropped here
        // instead.
        if (*alive && !job->cancelled) {
            setDelay(std::move(delay));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const CoreMethodException& e) {
            const QString& code = e.code();
            // With the core out of reach the rest of the batch would fail in the same way, so
            // these codes cancel it. Any other error counts for this line alone.
            if (code == QLatin1String("transport_disconnected") ||
                code == QLatin1String("transport_error") ||
                code == QLatin1String("core_unavailable")) {
                job->cancelled = true;
            }
        } catch (...) {
        }
        commonPrint.log("Delay test failed for " + target.proxyName + ": " + describe(error),
                        coreFailureLogLevel(error));
    }
    // The key is reported only if it was still held, so it finishes at most once, and not at all
    // after a cancel has emptied the set.
    if (job->acquired.erase(target.key) > 0) {
        pendingFinished_.push_back(target.key);
        scheduleDelayFlush();
    }
}

void ProxiesAction::setDelay(Delay delay) {
    pendingDelays_.push_back(std::move(delay));
    scheduleDelayFlush();
}

// The first entry starts the timer and those that follow while it runs join the same flush, so a
// burst of results becomes one update instead of one for each line.
void ProxiesAction::scheduleDelayFlush() {
    if (delayFlushTimer_ && delayFlushTimer_->isActive()) {
        return;
    }
    delayFlushTimer_ = std::make_unique<base::Timer>();
    delayFlushTimer_->start(kFlushDelay, [this] { flushDelayResults(); });
}

void ProxiesAction::flushDelayResults() {
    if (delayFlushTimer_) {
        // runDelayTests also flushes directly; stopping the timer spares a second flush for
        // entries that are already out.
        delayFlushTimer_->stop();
    }
    if (!mounted()) {
        return;
    }
    auto& c = container();
    if (!pendingDelays_.empty()) {
        std::vector<Delay> delays;
        // The queue is emptied before the notifier is called, so a result that arrives during the
        // update waits for the next flush and none is sent twice.
        delays.swap(pendingDelays_);
        c.notifier(delayDataSourceProvider).setDelays(delays);
    }
    if (!pendingStarted_.empty() || !pendingFinished_.empty()) {
        std::vector<std::string> started;
        std::vector<std::string> finished;
        started.swap(pendingStarted_);
        finished.swap(pendingFinished_);
        c.notifier(pendingDelayTestsProvider).apply({}, started, finished, {});
    }
}

// Called when the core leaves the connected state. Emptying each batch's keys and the queues keeps
// late tests from reporting into the provider after it has been cleared; the batches themselves
// stay listed until runDelayTests has awaited their tests.
void ProxiesAction::cancelDelayTests() {
    for (auto& job : delayJobs_) {
        job->cancelled = true;
        job->acquired.clear();
    }
    delayFlushTimer_.reset();
    pendingDelays_.clear();
    pendingStarted_.clear();
    pendingFinished_.clear();
    if (mounted()) {
        container().notifier(pendingDelayTestsProvider).clear();
    }
}

}  // namespace velquin
