#pragma once
// The app's handle on the native bridge: it must be initialised once before any binding is
// used; the bindings deliver native results and events on the UI thread.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "base/stream.h"
#include "base/task.h"
#include "platform/hot_keys.h"
#include "platform/ipc_server.h"
#include "platform/script_engine.h"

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

    // Tests: the native server factory (default platform::bindIpcServer), the hot keys
    // (default platform::systemHotKeys()) and a reset.
    static void setIpcServerFactory(platform::IpcServerFactory factory);
    static void setHotKeys(std::shared_ptr<platform::HotKeysNative> hotKeys);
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

// Replaces the app's global hot keys with `specs` (empty: none) and returns the ones that
// failed; NativeError when the call as a whole fails.
base::Task<std::vector<platform::HotKeyFailure>> setHotKeys(
    std::vector<platform::HotKeySpec> specs);
// The action id of each press of a registered hot key, on the UI thread; returned at once.
base::Stream<uint32_t>& hotKeyEvents();

// What a configuration script may use; the deadline matches the build's own wait.
platform::ScriptLimits defaultScriptLimits();
// Runs the script over the configuration (JSON text) off the UI thread and returns the JSON
// text of its result; NativeError with the engine's message when the script fails.
base::Task<std::string> evaluateScript(std::string script, std::string config,
                                       platform::ScriptLimits limits = defaultScriptLimits());

}  // namespace velquin
