#pragma once
// The app's handle on the native bridge: it must be initialised once before any binding is
// used; the bindings deliver native results and events on the UI thread.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "base/stream.h"
#include "base/task.h"
#include "platform/ipc_server.h"

namespace velquin {

// A state error: a binding used at the wrong time ("not initialised", "closed"…).
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// An error text that came back from the native side.
class NativeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NativeBridge {
public:
    // Checks the interface digest and runs the library's initialiser once.
    static base::Task<void> init();
    static bool initialized();
    // Throws StateError "Native bridge is not initialised" before init() completed.
    static void requireInitialized();

    // Tests: the native server factory (default platform::bindIpcServer) and a reset.
    static void setIpcServerFactory(platform::IpcServerFactory factory);
    static void resetForTesting();

    static platform::IpcServerFactory ipcServerFactory();
};

// One item of a server's event stream: an event, a stream error, or the end.
struct IpcStreamError {
    std::string text;
};
struct IpcStreamDone {};
using IpcStreamItem = std::variant<platform::IpcEvent, IpcStreamError, IpcStreamDone>;

// The app-side handle on one native pipe server.
class IpcServer {
public:
    // Binds at the pipe name; fails with NativeError when the name cannot be served.
    static base::Task<IpcServer> bind(std::string pipeName);

    // The server's events on the UI thread, returned at once; the stream ends (IpcStreamDone)
    // only when the server is closed.
    base::Stream<IpcStreamItem>& events() const;
    // Hands one message to the client synchronously; NativeError with the native reason.
    void send(const std::string& message) const;
    base::Task<void> close() const;

private:
    struct State;
    explicit IpcServer(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace velquin
