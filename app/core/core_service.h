#pragma once
// The object behind the core command API: owns the core lifecycle and the RPC client, hands
// the core's events to coreEventManager and turns lost sessions into "crash" events.

#include <functional>
#include <memory>
#include <optional>

#include "app/core/core_controller.h"
#include "app/core/core_rpc_client.h"
#include "app/core/desktop/desktop_core_lifecycle.h"
#include "base/shared.h"
#include "reactive/provider.h"

namespace velquin {

// What the user reads when a running core is lost: the app's sentence for the failure.
std::string coreLossText(const DesktopCoreFailure& failure);

class CoreService final : public CoreHandlerInterface {
public:
    // A call that timed out after this long without a word from the core (answers, events, its
    // connection) gives the core up as stalled: two missed traffic polls in a row.
    static constexpr base::Millis kUnresponsiveSilence{6000};

    CoreService(std::unique_ptr<DesktopCoreLifecycle> lifecycle, std::filesystem::path homeDir);
    ~CoreService() override;

    base::Task<CoreLifecycleResult> start() { return lifecycle_->start(); }
    base::Task<CoreLifecycleResult> restart() { return lifecycle_->restart(); }
    // The first call closes the lifecycle, then the RPC client; later calls share its result.
    base::Task<CoreLifecycleResult> close();

    DesktopCoreLifecycle& lifecycle() { return *lifecycle_; }
    // Sees every wire method as it is sent (developer tools print the wire order).
    void setCallObserver(std::function<void(CoreMethod)> observer) {
        callObserver_ = std::move(observer);
    }
    CoreRpcClient& rpcClient() { return *rpcClient_; }

protected:
    base::Task<base::Json> call(CoreMethod method, base::Json arguments,
                                std::optional<base::Millis> timeout) override;

private:
    base::Task<CoreLifecycleResult> doClose();

    std::unique_ptr<DesktopCoreLifecycle> lifecycle_;
    std::unique_ptr<CoreRpcClient> rpcClient_;
    base::Subscription failures_;
    base::Shared<CoreLifecycleResult> closing_;
    std::function<void(CoreMethod)> callObserver_;
};

// The production wiring: direct launcher (with the core digest check), helper launcher over
// helperClient(), the resolver asking the helper's readiness, a new transport per start.
std::unique_ptr<CoreService> makeCoreService(std::filesystem::path homeDir);

// The process's one service, made by makeCoreService on first use and kept until exit. Its
// home folder (the "responses" spill folder) is resolved asynchronously, so start-up names it
// first; using the service before that is a programming error (std::logic_error).
void setCoreServiceHome(std::filesystem::path homeDir);
CoreService& coreService();
// The same object seen through the composite operations.
CoreController& coreController();
// Keep-alive provider whose value is coreController().
extern const reactive::Provider<CoreController*> coreHandlerProvider;

}  // namespace velquin
