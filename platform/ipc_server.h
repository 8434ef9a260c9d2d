#pragma once
// The native pipe server on which the proxy core connects (the IPC half of the native
// bridge). One client at a time; every message crosses whole, in order, in both directions.
// Events are delivered on the server's own I/O thread; the app-side binding posts them to
// the UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

enum class IpcEventKind { connected, message, disconnected, failed };

struct IpcEvent {
    IpcEventKind kind = IpcEventKind::message;
    std::optional<uint32_t> peerPid;   // with connected
    std::string data;                  // with message
    std::optional<std::string> error;  // with an abnormal disconnected, and with failed

    bool operator==(const IpcEvent&) const = default;
};

struct IpcSink {
    std::function<void(IpcEvent)> onEvent;
    // The event stream ended: the server was closed (or stopped by itself).
    std::function<void()> onDone;
};

class IpcServerNative {
public:
    virtual ~IpcServerNative() = default;
    // Starts delivering events; call once.
    virtual void listen(IpcSink sink) = 0;
    // Hands one message to the connected client; throws std::runtime_error with the reason.
    virtual void send(const std::string& message) = 0;
    // Stops serving; the sink's onDone follows. Idempotent.
    virtual void close() = 0;
};

// Binds a server at the pipe name; throws std::runtime_error with the reason when the name
// cannot be served.
using IpcServerFactory = std::function<std::shared_ptr<IpcServerNative>(const std::string&)>;

// This platform's server (a Unix socket in a 0700 runtime folder on Linux).
std::shared_ptr<IpcServerNative> bindIpcServer(const std::string& pipeName);

}  // namespace platform
