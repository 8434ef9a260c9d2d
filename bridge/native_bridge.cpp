/*
 * Connects coroutine callers on the UI thread to the native pipe server, hot keys and script
 * engine. init() sets a process-wide flag that binding, sending, registering keys, listening for
 * presses and running scripts check first. Slow work (binding a pipe, running a script) goes to a
 * worker, while events raised by native code are posted to the UI executor and published on
 * streams. Failures in binding, sending, registering and evaluating are rethrown as NativeError,
 * which keeps them apart from misuse, reported as StateError.
 */
#include "bridge/native_bridge.h"

#include <mutex>

#include "base/executor.h"
#include "base/worker.h"

namespace velquin {
namespace {

// Both halves are built from this tree, so the interface digest always agrees; the check
// stays so that a bridge built separately is refused.
constexpr uint32_t kInterfaceDigest = 0x56515031;  // "VQP1"
uint32_t nativeInterfaceDigest() {
    return kInterfaceDigest;
}

bool gInitialized = false;
platform::IpcServerFactory gFactory;
std::shared_ptr<platform::HotKeysNative> gHotKeys;

struct HotKeyState {
    base::Stream<uint32_t> events;
    bool listening = false;
};
// The static outlives each native object, so a stream reference from hotKeyEvents() stays valid
// when the hot keys are swapped.
HotKeyState& hotKeyState() {
    static HotKeyState state;
    return state;
}

platform::HotKeysNative& hotKeysNative() {
    if (!gHotKeys)
        gHotKeys = platform::systemHotKeys();
    return *gHotKeys;
}

// Scripts may run for their whole deadline: they get a thread of their own rather than one of
// the shared pool's.
base::WorkerPool& scriptPool() {
    // With one worker, a second script waits until the first has returned.
    static base::WorkerPool pool(1);
    return pool;
}

}  // namespace

base::Task<void> NativeBridge::init() {
    if (gInitialized) {
        co_return;
    }
    if (nativeInterfaceDigest() != kInterfaceDigest) {
        throw StateError("Native bridge was built for another interface");
    }
    // Set last: a refused digest leaves the bridge uninitialised.
    gInitialized = true;
}

bool NativeBridge::initialized() {
    return gInitialized;
}

void NativeBridge::requireInitialized() {
    if (!gInitialized) {
        throw StateError("Native bridge is not initialised");
    }
}

void NativeBridge::setIpcServerFactory(platform::IpcServerFactory factory) {
    gFactory = std::move(factory);
}

void NativeBridge::setHotKeys(std::shared_ptr<platform::HotKeysNative> hotKeys) {
    // The old object may have other owners, so its callback is cleared before it is let go.
    if (gHotKeys)
        gHotKeys->listen(nullptr);
    gHotKeys = std::move(hotKeys);
    // The next hotKeyEvents() call then attaches a listener to the new object.
    hotKeyState().listening = false;
}

void NativeBridge::resetForTesting() {
    gInitialized = false;
    gFactory = nullptr;
    setHotKeys(nullptr);
}

platform::IpcServerFactory NativeBridge::ipcServerFactory() {
    return gFactory ? gFactory : platform::IpcServerFactory(&platform::bindIpcServer);
}

struct IpcServer::State {
    std::shared_ptr<platform::IpcServerNative> native;
    base::Stream<IpcStreamItem> events;
    bool listening = false;
    bool closed = false;
};

base::Task<IpcServer> IpcServer::bind(std::string pipeName) {
    NativeBridge::requireInitialized();
    auto factory = NativeBridge::ipcServerFactory();
    std::shared_ptr<platform::IpcServerNative> native;
    // The initialisation check stays outside the try, so its StateError is not turned into a
    // NativeError.
    try {
        // Binding touches the file system: off the UI thread.
        // A named job: GCC 12 mishandles lambda temporaries inside co_await expressions (goes
        // with GCC 12).
        auto job = [factory, pipeName] { return factory(pipeName); };
        native = co_await base::onWorker(std::move(job));
    } catch (const std::exception& e) {
        throw NativeError(e.what());
    }
    auto state = std::make_shared<State>();
    state->native = native;
    // Events arrive on the server's thread and are posted to the UI thread in order. The
    // executor's liveness guards against a loop that is gone before the server.
    base::Executor& ui = base::Executor::current();
    // The state owns the native server. A strong pointer in the server's own sink would close a
    // cycle and keep both alive.
    std::weak_ptr<State> weak = state;
    auto alive = ui.liveness();
    auto deliver = [&ui, weak, alive](IpcStreamItem item) {
        // Read before `ui` is touched, since that reference may dangle once the loop is gone.
        if (!*alive) {
            return;
        }
        ui.post([weak, item = std::move(item)] {
            // An item still queued when the last handle goes is dropped.
            if (auto s = weak.lock()) {
                s->events.publish(item);
            }
        });
    };
    native->listen(
        platform::IpcSink{[deliver](platform::IpcEvent e) { deliver(IpcStreamItem(std::move(e))); },
                          [deliver] { deliver(IpcStreamItem(IpcStreamDone{})); }});
    co_return IpcServer(state);
}

base::Stream<IpcStreamItem>& IpcServer::events() const {
    return state_->events;
}

void IpcServer::send(const std::string& message) const {
    NativeBridge::requireInitialized();
    try {
        state_->native->send(message);
    } catch (const std::exception& e) {
        throw NativeError(e.what());
    }
}

base::Task<void> IpcServer::close() const {
    // Copies of the handle share this flag through state_, so the native server is closed once
    // even if several of them call close().
    if (!state_->closed) {
        state_->closed = true;
        state_->native->close();
    }
    co_return;
}

// Registers keys, unlike NativeBridge::setHotKeys, which swaps the native object behind them.
base::Task<std::vector<platform::HotKeyFailure>> setHotKeys(
    std::vector<platform::HotKeySpec> specs) {
    NativeBridge::requireInitialized();
    try {
        co_return hotKeysNative().setHotKeys(specs);
    } catch (const std::exception& e) {
        throw NativeError(e.what());
    }
}

base::Stream<uint32_t>& hotKeyEvents() {
    NativeBridge::requireInitialized();
    HotKeyState& state = hotKeyState();
    // One native listener feeds the stream; later calls skip this and return the same stream. The
    // first call fixes the executor, so it belongs on the UI thread.
    if (!state.listening) {
        state.listening = true;
        base::Executor& ui = base::Executor::current();
        auto alive = ui.liveness();
        hotKeysNative().listen([&ui, alive](uint32_t actionId) {
            if (*alive)
                ui.post([actionId] { hotKeyState().events.publish(actionId); });
        });
    }
    return state.events;
}

platform::ScriptLimits defaultScriptLimits() {
    platform::ScriptLimits limits;
    // 256 << 20 is 268,435,456 bytes, or 256 MiB.
    limits.memoryBytes = size_t{256} << 20;
    limits.deadline = std::chrono::milliseconds(30000);
    return limits;
}

base::Task<std::string> evaluateScript(std::string script, std::string config,
                                       platform::ScriptLimits limits) {
    NativeBridge::requireInitialized();
    // The job owns both strings, as it runs on another thread.
    auto job = [script = std::move(script), config = std::move(config), limits] {
        return platform::evaluateScript(script, config, limits);
    };
    try {
        co_return co_await base::onWorker(std::move(job), scriptPool());
    } catch (const std::exception& e) {
        throw NativeError(e.what());
    }
}

}  // namespace velquin
