#pragma once
// ProxiesAction: the proxy groups the running core reports, line selection (at once or
// debounced, rolled back on failure), renamed lines, the current group name and the delay
// tests (at most 32 at a time, results and phases flushed every 300 ms).

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/common/util/task_pool.h"
#include "app/models/core_records.h"
#include "app/providers/actions/setup.h"
#include "base/shared.h"
#include "base/timer.h"
#include "reactive/reactive.h"

namespace velquin {

// The catalog key of a line per profile and group, so a renamed line can be found again.
// The account's line catalog installs the real one; without it no line is ever renamed.
class LineKeys {
public:
    virtual ~LineKeys() = default;
    virtual std::optional<std::string> lineName(int64_t profileId, const std::string& group) = 0;
    virtual void record(int64_t profileId, const std::string& group, const std::string& line) = 0;
};
LineKeys* setLineKeys(LineKeys* keys);

class ProxiesAction : public reactive::Notifier<Empty> {
public:
    static constexpr int kDelaySlots = 32;
    static constexpr base::Millis kFlushDelay{300};

    ~ProxiesAction() override;

    base::Task<void> updateGroups();
    void updateGroupsDebounce();
    base::Task<bool> changeProxy(std::string groupName, std::string proxyName,
                                 bool resetConnections = true);
    void changeProxyDebounce(const std::string& groupName, const std::string& proxyName);
    base::Task<void> restoreRenamedLines();
    void updateCurrentGroupName(const std::string& groupName);
    // Stores the line as the group's choice in the current profile (when it differs).
    void updateCurrentSelectedMap(const std::string& groupName, const std::string& proxyName);

    base::Task<void> delayTestPageGroup(std::string groupName);
    base::Task<void> delayTestGroups(std::vector<Group> groups);
    base::Task<void> delayTest(std::vector<Proxy> proxies, std::optional<std::string> testUrl);
    void setDelay(Delay delay);
    void cancelDelayTests();

    // The last automatic test of the simple UI's lines; start-up waits for it.
    std::optional<base::Shared<void>> simpleLineTest;

protected:
    Empty build(reactive::Ref& ref) override;

private:
    struct Target {
        std::string proxyName;
        std::string testUrl;
        std::string key;
    };
    struct Job {
        std::set<std::string> acquired;
        base::Millis timeout{0};
        std::set<std::string> started;
        bool cancelled = false;
    };
    struct Request {
        std::vector<Proxy> proxies;
        std::optional<std::string> testUrl;
    };
    using Token = std::shared_ptr<int>;

    reactive::Container& container() { return ref().container(); }
    bool guard(std::optional<int64_t> profileId);
    std::optional<int64_t> currentProfileId();
    std::string currentSelectedName(const std::string& groupName);
    base::Task<bool> restoreRenamedLine(Group group, std::vector<Group> groups,
                                        std::optional<int64_t> profileId);
    base::Task<std::vector<Group>> fetchGroups();
    base::Task<void> debouncedChange(std::string groupName, std::string proxyName);
    void testLoadedSimpleLines(std::optional<int64_t> profileId);
    base::Task<void> runDelayTests(std::vector<Request> requests);
    base::Task<void> runDelayTest(std::shared_ptr<Job> job, Target target);
    std::vector<Target> resolveDelayTestTargets(const std::vector<Request>& requests);
    void scheduleDelayFlush();
    void flushDelayResults();

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Shared with the runs in flight: a pool's waiters are woken after the action may be gone.
    std::shared_ptr<TaskPool> delayPool_ = std::make_shared<TaskPool>(kDelaySlots);
    std::vector<std::shared_ptr<Job>> delayJobs_;
    std::vector<Delay> pendingDelays_;
    std::vector<std::string> pendingStarted_;
    std::vector<std::string> pendingFinished_;
    std::unique_ptr<base::Timer> delayFlushTimer_;
    std::map<std::string, std::string> previousSelections_;
    std::map<std::string, Token> selectionTokens_;
    std::optional<std::string> simpleLineSignature_;
};

extern const reactive::NotifierProvider<ProxiesAction> proxiesActionProvider;

}  // namespace velquin
