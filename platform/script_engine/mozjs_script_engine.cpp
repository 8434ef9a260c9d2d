// The script engine on SpiderMonkey. Each evaluation gets its own context (and so its own
// heap, job queue and global): a script that was stopped half-way leaves nothing behind for
// the next one.
#include <js/CallAndConstruct.h>
#include <js/CharacterEncoding.h>
#include <js/CompilationAndEvaluation.h>
#include <js/ContextOptions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GCAPI.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/JSON.h>
#include <js/Promise.h>
#include <js/PropertyAndElement.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/String.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/resident_memory.h"
#include "platform/script_engine.h"

namespace platform {
namespace {

// Room for the engine's own recursion check below the thread's stack (8 MB on Linux, 1 MB for
// the main thread on Windows: the worker threads that run scripts have at least 1 MB).
constexpr size_t kNativeStackQuota = 768 * 1024;
constexpr std::chrono::milliseconds kWatchInterval{10};

const JSClass kGlobalClass = {
    "global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr, nullptr};

std::mutex gEngineMutex;
int gLiveContexts = 0;
bool gShutDown = false;

// The engine's helper threads must be stopped before its static locks go away at exit; an
// evaluation still running then keeps it up (the process is ending anyway).
void shutDownEngine() {
    std::lock_guard lock(gEngineMutex);
    if (gLiveContexts == 0) {
        gShutDown = true;
        JS_ShutDown();
    }
}

void initEngineOnce() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ok = JS_Init();
        if (ok)
            std::atexit(shutDownEngine);
    });
    if (!ok)
        throw ScriptError("the script engine could not start");
}

enum class Stop { none, deadline, memory };

// Watches one evaluation from its own thread: past the deadline, or when the process has grown
// by more than the cap, it asks the engine to stop at its next interrupt check.
class Watchdog {
public:
    Watchdog(JSContext* cx, const ScriptLimits& limits)
        : cx_(cx),
          deadline_(std::chrono::steady_clock::now() + limits.deadline),
          memoryBytes_(limits.memoryBytes),
          baseline_(residentMemoryBytes()),
          thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Stop stop() const { return stop_.load(); }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            wake_.wait_for(lock, kWatchInterval);
            if (done_)
                break;
            Stop reason = Stop::none;
            if (std::chrono::steady_clock::now() >= deadline_) {
                reason = Stop::deadline;
            } else if (baseline_) {
                auto now = residentMemoryBytes();
                if (now && *now > *baseline_ && *now - *baseline_ > memoryBytes_)
                    reason = Stop::memory;
            }
            if (reason != Stop::none) {
                Stop expected = Stop::none;
                stop_.compare_exchange_strong(expected, reason);
                JS_RequestInterruptCallback(cx_);
            }
        }
    }

    JSContext* cx_;
    std::chrono::steady_clock::time_point deadline_;
    size_t memoryBytes_;
    std::optional<size_t> baseline_;
    std::atomic<Stop> stop_{Stop::none};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;  // last: it reads the members above
};

bool onInterrupt(JSContext* cx) {
    auto* watchdog = static_cast<Watchdog*>(JS_GetContextPrivate(cx));
    return !watchdog || watchdog->stop() == Stop::none;
}

struct Context {
    JSContext* cx = nullptr;
    explicit Context(size_t heapBytes) {
        initEngineOnce();
        std::lock_guard lock(gEngineMutex);
        if (gShutDown)
            throw ScriptError("the script engine has stopped");
        cx = JS_NewContext(static_cast<uint32_t>(std::min<size_t>(heapBytes, UINT32_MAX)));
        if (!cx)
            throw ScriptError("the script engine could not start");
        ++gLiveContexts;
    }
    ~Context() {
        JS_DestroyContext(cx);
        std::lock_guard lock(gEngineMutex);
        --gLiveContexts;
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

std::string toUtf8(JSContext* cx, JS::HandleString text) {
    JS::UniqueChars bytes = JS_EncodeStringToUTF8(cx, text);
    return bytes ? std::string(bytes.get()) : std::string();
}

bool appendJson(const char16_t* chars, uint32_t length, void* data) {
    static_cast<std::u16string*>(data)->append(chars, length);
    return true;
}

// Why the script did not give a value: the exception's text with its line, or the reason the
// watchdog stopped it.
[[noreturn]] void fail(JSContext* cx, const Watchdog& watchdog, const ScriptLimits& limits) {
    switch (watchdog.stop()) {
        case Stop::deadline:
            JS_ClearPendingException(cx);
            throw ScriptError(
                "script timed out after " +
                std::to_string(
                    std::chrono::duration_cast<std::chrono::seconds>(limits.deadline).count()) +
                " s");
        case Stop::memory:
            JS_ClearPendingException(cx);
            throw ScriptError("script ran out of memory (limit " +
                              std::to_string(limits.memoryBytes >> 20) + " MB)");
        case Stop::none:
            break;
    }
    if (!JS_IsExceptionPending(cx))
        throw ScriptError("script was stopped");
    JS::ExceptionStack stack(cx);
    if (!JS::StealPendingExceptionStack(cx, &stack))
        throw ScriptError("script failed");
    JS::ErrorReportBuilder report(cx);
    if (!report.init(cx, stack, JS::ErrorReportBuilder::NoSideEffects)) {
        JS_ClearPendingException(cx);
        throw ScriptError("script failed");
    }
    std::string message = report.toStringResult().c_str() ? report.toStringResult().c_str() : "";
    if (message.empty())
        message = "script failed";
    if (message == "out of memory")
        message =
            "script ran out of memory (limit " + std::to_string(limits.memoryBytes >> 20) + " MB)";
    else if (const JSErrorReport* r = report.report(); r && r->lineno > 0)
        message += " (line " + std::to_string(r->lineno) + ")";
    throw ScriptError(message);
}

std::string run(JSContext* cx, const Watchdog& watchdog, const ScriptLimits& limits,
                const std::string& script, const std::string& configJson) {
    JS::RealmOptions options;
    JS::RootedObject global(
        cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
    if (!global)
        fail(cx, watchdog, limits);
    JSAutoRealm realm(cx, global);
    // The language's own objects only: no console, timers, files, processes or network.
    if (!JS::InitRealmStandardClasses(cx))
        fail(cx, watchdog, limits);

    JS::CompileOptions compile(cx);
    compile.setFileAndLine("script", 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    if (!source.init(cx, script.data(), script.size(), JS::SourceOwnership::Borrowed))
        fail(cx, watchdog, limits);
    JS::RootedValue ignored(cx);
    if (!JS::Evaluate(cx, compile, source, &ignored))
        fail(cx, watchdog, limits);

    // Looked up as a name, so that `const main = ...` counts as well as a function.
    static constexpr char kLookup[] = "typeof main === 'function' ? main : undefined";
    JS::CompileOptions lookupOptions(cx);
    lookupOptions.setFileAndLine("lookup", 1);
    JS::SourceText<mozilla::Utf8Unit> lookup;
    if (!lookup.init(cx, kLookup, sizeof(kLookup) - 1, JS::SourceOwnership::Borrowed))
        fail(cx, watchdog, limits);
    JS::RootedValue mainValue(cx);
    if (!JS::Evaluate(cx, lookupOptions, lookup, &mainValue))
        fail(cx, watchdog, limits);
    if (!mainValue.isObject() || !JS::IsCallable(&mainValue.toObject()))
        throw ScriptError("script defines no main(config) function");

    JS::RootedString configText(
        cx, JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(configJson.data(), configJson.size())));
    if (!configText)
        fail(cx, watchdog, limits);
    JS::RootedValue config(cx);
    if (!JS_ParseJSON(cx, configText, &config))
        fail(cx, watchdog, limits);

    JS::RootedValueArray<1> args(cx);
    args[0].set(config);
    JS::RootedValue result(cx);
    if (!JS::Call(cx, JS::UndefinedHandleValue, mainValue, args, &result))
        fail(cx, watchdog, limits);

    // An async main: run its jobs until the promise settles.
    if (result.isObject()) {
        JS::RootedObject object(cx, &result.toObject());
        if (JS::IsPromiseObject(object)) {
            js::RunJobs(cx);
            if (watchdog.stop() != Stop::none || JS_IsExceptionPending(cx))
                fail(cx, watchdog, limits);
            switch (JS::GetPromiseState(object)) {
                case JS::PromiseState::Fulfilled:
                    result.set(JS::GetPromiseResult(object));
                    break;
                case JS::PromiseState::Rejected:
                    JS_SetPendingException(cx, JS::RootedValue(cx, JS::GetPromiseResult(object)));
                    fail(cx, watchdog, limits);
                case JS::PromiseState::Pending:
                    throw ScriptError("script's main(config) never settled its promise");
            }
        }
    }

    std::u16string json;
    if (!JS_Stringify(cx, &result, nullptr, JS::NullHandleValue, appendJson, &json))
        fail(cx, watchdog, limits);
    if (json.empty())
        return "null";  // undefined, a function or a symbol
    JS::RootedString text(cx, JS_NewUCStringCopyN(cx, json.data(), json.size()));
    if (!text)
        fail(cx, watchdog, limits);
    return toUtf8(cx, text);
}

}  // namespace

std::string evaluateScript(const std::string& script, const std::string& configJson,
                           const ScriptLimits& limits) {
    Context context(limits.memoryBytes);
    JSContext* cx = context.cx;
    // No code that reads or writes outside the engine's heap: no WebAssembly, no asm.js.
    JS::ContextOptionsRef(cx).setWasm(false).setAsmJS(false);
    JS_SetNativeStackQuota(cx, kNativeStackQuota);
    // The job queue must exist before the self-hosted code is set up.
    if (!js::UseInternalJobQueues(cx) || !JS::InitSelfHostedCode(cx) ||
        !JS_AddInterruptCallback(cx, onInterrupt))
        throw ScriptError("the script engine could not start");
    Watchdog watchdog(cx, limits);
    JS_SetContextPrivate(cx, &watchdog);
    std::string answer;
    try {
        answer = run(cx, watchdog, limits, script, configJson);
    } catch (...) {
        JS_SetContextPrivate(cx, nullptr);
        throw;
    }
    JS_SetContextPrivate(cx, nullptr);
    return answer;
}

}  // namespace platform
