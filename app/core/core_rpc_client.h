#pragma once
// The app's end of the JSON RPC with the proxy core: numbers calls, matches answers by id,
// bounds every call with time-outs, fails pending calls when the pipe goes away, reads
// answers the core spilled into files, and hands the core's "message" calls to a sink.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "app/core/core_method.h"
#include "app/core/core_method_exception.h"
#include "app/core/core_spill_path.h"
#include "app/core/desktop/ipc_core_transport.h"
#include "base/clock.h"
#include "base/completer.h"
#include "base/shared.h"
#include "base/task.h"

namespace velquin {

class CoreRpcClient {
public:
    static constexpr base::Millis kDefaultTimeout{180000};
    static constexpr base::Millis kConnectWait{10000};

    // `homeDir` holds the "responses" spill folder; `onCoreCall` gets the arguments of every
    // "message" call from the core (its events), in arrival order.
    CoreRpcClient(DesktopCoreTransportBinding& binding, std::filesystem::path homeDir,
                  std::function<void(const base::Json& arguments)> onCoreCall = {});
    ~CoreRpcClient();
    CoreRpcClient(const CoreRpcClient&) = delete;
    CoreRpcClient& operator=(const CoreRpcClient&) = delete;

    // The call's result (any JSON value, null included); fails with CoreMethodException or
    // CoreTimeoutError. `arguments` is an object or null.
    base::Task<base::Json> invoke(base::Json arguments, CoreMethod method,
                                  std::optional<base::Millis> timeout = std::nullopt);
    base::Task<void> close();

    size_t pendingCount() const { return pending_.size(); }
    // When the core last sent anything (an answer or an event); the client's creation before.
    base::TimePoint lastFrameAt() const { return lastFrame_; }

private:
    struct Pending {
        base::Completer<base::Json> waiter;
        CoreMethod method;
    };

    base::Task<base::Json> awaitResponse(base::Completer<base::Json> waiter,
                                         base::TimePoint started, base::Millis t,
                                         CoreMethod method);
    void handleFrame(const std::string& bytes);
    void handleResponse(CoreMethodResponse response);
    void handleTransportEvent(const DesktopTransportEvent& event);
    void failPending(const CoreMethodException& error);
    // Ids are never reused, so the entry under `id` is always this call's own waiter.
    void removePending(uint64_t id);
    base::Task<void> completeFromSpill(CoreMethodResponse response, Pending entry);

    DesktopCoreTransportBinding& binding_;
    std::filesystem::path homeDir_;
    std::function<void(const base::Json&)> onCoreCall_;
    std::map<uint64_t, Pending> pending_;
    uint64_t counter_ = 0;
    base::TimePoint lastActivity_;
    base::TimePoint lastFrame_;
    base::Shared<void> closing_;
    base::Subscription frames_;
    base::Subscription events_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The response, with a spilled one read from its file (which is then deleted); a file
// outside the spill folder or unreadable gives the error "spill_error".
base::Task<CoreMethodResponse> resolveSpilledResponse(CoreMethodResponse response,
                                                      CoreMethod method,
                                                      std::filesystem::path homeDir);
// Deletes the spill files a response names ("file", or a spill path as its "result").
void discardSpilledResponse(const CoreMethodResponse& response,
                            const std::filesystem::path& homeDir);

}  // namespace velquin
