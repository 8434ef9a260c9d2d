#pragma once
// The pipe over which the proxy core talks to the app: one pipe server with its connection
// state (IpcCoreTransport), and the replaceable holder of the current transport whose
// streams outlive each transport (DesktopCoreTransportBinding).

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/clock.h"
#include "base/shared.h"
#include "base/stream.h"
#include "base/task.h"
#include "bridge/native_bridge.h"

namespace velquin {

// 32 lowercase hex digits from 16 secure random bytes; also the core session ids.
std::string randomPipeId();
// "\\.\pipe\BrantelCore_" + an id made once per process.
const std::string& windowsPipeName();

enum class DesktopTransportState { idle, starting, ready, connected, failed, closed };

struct TransportReady {};
struct TransportConnected {
    std::optional<int64_t> peerPid;
    int64_t generation = 0;
};
struct TransportDisconnected {
    int64_t generation = 0;
    std::exception_ptr error;  // null for a clean disconnect
};
struct TransportFailed {
    std::exception_ptr error;
    std::string stackTrace;
};
using DesktopTransportEvent =
    std::variant<TransportReady, TransportConnected, TransportDisconnected, TransportFailed>;

// The text of an error held in an exception_ptr.
std::string describeError(std::exception_ptr error);

using IpcBinder = std::function<base::Task<IpcServer>(std::string pipeName)>;

class IpcCoreTransport : public std::enable_shared_from_this<IpcCoreTransport> {
public:
    static std::shared_ptr<IpcCoreTransport> create(std::string pipeName, IpcBinder binder = {});
    ~IpcCoreTransport();

    base::Task<void> open();
    void send(const std::string& message);
    base::Task<TransportConnected> waitUntilConnected(base::Millis limit);
    base::Task<void> close();

    base::Stream<DesktopTransportEvent>& events() { return events_; }
    base::Stream<std::string>& frames() { return frames_; }
    // Published once when the transport closes: its streams carry nothing after it.
    base::Stream<bool>& ended() { return ended_; }

    DesktopTransportState state() const { return state_; }
    const std::string& pipeName() const { return pipeName_; }
    const std::optional<TransportConnected>& connection() const { return connection_; }

    // Once required, nothing is sent to a connection until its peer is marked verified, so a
    // client that connected first never receives a call.
    void requireVerifiedPeer() { requireVerified_ = true; }
    void markPeerVerified(int64_t generation);
    // Connected, and verified when that is required.
    bool canSend() const;

private:
    IpcCoreTransport(std::string pipeName, IpcBinder binder);
    base::Task<void> doOpen();
    base::Task<void> doClose();
    void handleItem(const IpcStreamItem& item);
    void connect(std::optional<uint32_t> peerPid);
    void disconnect(const std::optional<std::string>& error);
    void fail(std::exception_ptr error, std::string stack);

    std::string pipeName_;
    IpcBinder binder_;
    std::optional<IpcServer> server_;
    DesktopTransportState state_ = DesktopTransportState::idle;
    std::optional<TransportConnected> connection_;
    std::optional<TransportFailed> failure_;
    int64_t connections_ = 0;
    base::Shared<void> opening_;
    base::Shared<void> closing_;
    base::Subscription serverEvents_;
    base::Stream<DesktopTransportEvent> events_;
    base::Stream<std::string> frames_;
    base::Stream<bool> ended_;
    base::Stream<TransportConnected> verified_;
    bool requireVerified_ = false;
    std::optional<int64_t> verifiedGeneration_;
};

class DesktopCoreTransportBinding {
public:
    explicit DesktopCoreTransportBinding(std::shared_ptr<IpcCoreTransport> first);

    base::Task<void> open() { return current_->open(); }
    void send(const std::string& message) { current_->send(message); }
    base::Task<TransportConnected> waitUntilConnected(base::Millis limit) {
        return current_->waitUntilConnected(limit);
    }
    DesktopTransportState state() const { return current_->state(); }
    bool canSend() const { return current_->canSend(); }
    const std::shared_ptr<IpcCoreTransport>& current() const { return current_; }

    base::Stream<DesktopTransportEvent>& events() { return events_; }
    base::Stream<std::string>& frames() { return frames_; }

    base::Task<void> replace(std::shared_ptr<IpcCoreTransport> next);
    base::Task<void> close();

private:
    void bindTransport();
    void unbind();
    base::Task<void> doClose();

    std::shared_ptr<IpcCoreTransport> current_;
    base::Stream<DesktopTransportEvent> events_;
    base::Stream<std::string> frames_;
    base::Subscription forwardEvents_;
    base::Subscription forwardFrames_;
    base::Shared<void> closing_;
};

}  // namespace velquin
