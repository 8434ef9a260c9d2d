#pragma once
// SetupAction: the connection's run state (connect, disconnect, listeners, run time, Wi-Fi
// suspension), applying the profile to the core, the TUN authorisation gate and the routing
// mode change. Work that must not interleave runs on two serial queues: profile
// applications, and listener starts and stops.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "app/common/profile_setup.h"
#include "app/common/util/background_tasks.h"
#include "app/common/util/javascript.h"
#include "app/core/desktop/helper_client.h"
#include "app/enum/mode.h"
#include "app/models/clash_config.h"
#include "app/models/config.h"
#include "app/models/core_records.h"
#include "app/models/domain_routing.h"
#include "app/providers/domain_routing.h"
#include "app/providers/socks5_chain.h"
#include "app/providers/state/setup.h"
#include "base/clock.h"
#include "base/timer.h"
#include "reactive/reactive.h"

namespace velquin {

using Empty = std::monostate;

enum class SetupTaskResult { completed, failed, handoffToCoreRestart };

// One connect or disconnect request; compared by identity.
struct RunRequest {
    bool start = false;
    bool initialize = false;
    bool resume = false;
    std::optional<int64_t> previousStartTime;  // wall milliseconds
};
using RunRequestPtr = std::shared_ptr<const RunRequest>;

// The inputs of the last applied configuration, compared field by field.
struct AppliedInputs {
    SetupState setup;
    PatchClashConfig core;
    NetworkProps network;
    SetupParams params;
    Socks5ChainPatch chain;
    DomainRoutingPatch domainRouting;
    bool operator==(const AppliedInputs&) const = default;
};

// The script engine the builds use for script profiles; none until the bridge installs one.
ScriptEvaluator* setSetupScriptEvaluator(ScriptEvaluator* evaluator);

// The helper check and installation behind the TUN gate: System.authorizeCore unless a test
// puts another in (an empty function restores it).
using CoreAuthorizer = std::function<base::Task<AuthorizeCode>()>;
void setCoreAuthorizer(CoreAuthorizer authorizer);

// Where the time of the last apply went (steady clock; for tools and benchmarks).
struct ApplyTimings {
    std::chrono::microseconds build{0};
    std::chrono::microseconds write{0};
    std::chrono::microseconds setup{0};     // "config.setup" with the listener start beside it
    std::chrono::microseconds listener{0};  // the last "listener.start" or "listener.stop"
};

class SetupAction : public reactive::Notifier<Empty> {
public:
    static constexpr base::Millis kMinApplyWait{2000};
    static constexpr base::Millis kMaxApplyWait{10000};

    SetupAction();
    ~SetupAction() override;

    // Run state.
    base::Task<bool> setRunning(bool start, bool initialize = false);
    base::Task<bool> run(bool start, bool initialize, bool resume = false);
    base::Task<void> initStatus();
    void syncSuspend();
    base::Task<void> setCoreRunning(bool open);
    void resetCoreTraffic();

    // Profile application.
    void applyProfileDebounce(bool force = false);
    base::Task<bool> applyProfile(bool force = false,
                                  std::function<base::Task<void>()> preloadInvoke = {},
                                  bool silence = false);
    base::Task<void> updateConfig();
    void updateConfigDebounce();
    base::Task<bool> fullSetup();
    void applyIfGlobalRulesUsed();
    std::optional<Profile> recoverMissingProfile();
    base::Task<bool> inputsApplied();
    PatchClashConfig effectivePatchConfig(const PatchClashConfig& stored);
    SetupParams setupParams();
    SetupParams appliedParams();
    bool usesNativeVpn() const { return false; }

    // TUN and mode.
    base::Task<bool> requestAdmin(bool tunEnabled);
    base::Task<AuthorizeCode> authorizeCore();
    base::Task<void> changeMode(Mode mode);

    // The build of one apply (configurable for tests and tools).
    using Builder = std::function<base::Task<ProfileSetupResult>(ProfileSetupInput)>;
    void setBuilder(Builder builder) { builder_ = std::move(builder); }

    // Observed by tests and tools.
    const std::optional<int64_t>& startTime() const { return startTime_; }
    base::Millis lastSetupDuration() const { return lastSetupDuration_; }
    bool pendingForce() const { return pendingForce_; }
    bool runtimeTickerActive() const { return runtimeTicker_ && runtimeTicker_->isActive(); }
    const ApplyTimings& lastTimings() const { return timings_; }

protected:
    Empty build(reactive::Ref& ref) override;

private:
    reactive::Container& container() { return ref().container(); }
    base::Task<bool> start(RunRequestPtr request);
    base::Task<bool> stop(RunRequestPtr request);
    void rollbackRunning(const RunRequestPtr& request);
    void setLocalRunning(bool started);
    base::Task<void> setCoreRunningFor(RunRequestPtr request);
    base::Task<void> startCoreRunning(RunRequestPtr request);
    base::Task<void> setListening(bool open);
    static bool isUnanswered(std::exception_ptr error);
    // No core process is left (it died, was stopped as hung, or none is set).
    static bool isCoreGone(std::exception_ptr error);
    bool isCurrent(const RunRequestPtr& request) const { return currentRequest_ == request; }

    void syncRuntimeTicker();
    void stopRuntimeTicker();
    void refreshRunningState();
    void updateRunTime();
    bool isTrafficShown();
    bool isRunning();

    base::Task<SetupTaskResult> runSetup(bool force, std::function<base::Task<void>()> preload,
                                         bool silence);
    base::Task<SetupTaskResult> setupConfig(bool force, std::function<base::Task<void>()> preload,
                                            bool silence);
    base::Task<void> postSetup();
    base::Task<ProfileSetupResult> getProfile(const std::optional<Profile>& profile,
                                              SetupState state, PatchClashConfig core,
                                              NetworkProps network, DomainRoutingPatch domain);
    base::Task<bool> restartCoreAfterAuthorization();
    base::Task<void> stopQuietly();
    base::Task<void> listenerJob(RunRequestPtr request);
    base::Task<void> suspendJob();
    base::Task<void> debouncedApply();
    base::Task<void> hotUpdate();
    base::Task<ProfileSetupResult> buildStep(std::optional<Profile> profile, PatchClashConfig core,
                                             NetworkProps network, DomainRoutingPatch* domain,
                                             std::optional<SetupState>* setupInput);
    base::Task<void> handOver(ProfileSetupResult built, SetupParams params,
                              std::function<base::Task<void>()> preload,
                              std::optional<int64_t> profileId, std::optional<AppliedInputs> inputs,
                              Mode sentMode, std::exception_ptr* remembered);
    base::Task<bool> carryModeLine(const std::optional<Group>& target,
                                   const std::vector<Group>& groups,
                                   const std::string& currentGroup, const std::string& line);

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    base::Millis lastSetupDuration_{0};
    bool pendingForce_ = false;
    bool modeSwitching_ = false;
    SerialTaskScheduler setupQueue_;
    SerialTaskScheduler listenerQueue_;
    std::unique_ptr<base::Timer> runtimeTicker_;
    RunRequestPtr currentRequest_;
    std::optional<int64_t> startTime_;
    std::optional<AppliedInputs> appliedInputs_;
    std::optional<Mode> requestedMode_;
    Builder builder_;
    ApplyTimings timings_;
};

extern const reactive::NotifierProvider<SetupAction> setupActionProvider;

}  // namespace velquin
