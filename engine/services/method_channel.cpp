/*
 * Carries method calls between app code and native halves, matched by channel name in two handler
 * tables. A call to the native side awaits a completer that the half's reply fills through the
 * caller's executor, then returns the value or throws. A call to the app side is posted to the
 * current executor, runs the handler as a detached coroutine and hands the outcome to an optional
 * reply. Exceptions become results on the way out of a handler, and results become exceptions
 * again for an awaiting caller.
 */
#include "engine/services/method_channel.h"

#include <atomic>
#include <map>
#include <utility>

#include "base/completer.h"
#include "base/executor.h"
#include "base/log.h"

namespace engine {

// The base class is initialized before the member, so the text is built from the error before it
// is moved away. Code "busy" with message "try later" gives "busy: try later".
PlatformException::PlatformException(PlatformError error)
    : std::runtime_error(error.code + ": " + error.message), error_(std::move(error)) {}

PlatformException::PlatformException(std::string code, std::string message, base::Json details)
    : PlatformException(PlatformError{std::move(code), std::move(message), std::move(details)}) {}

MethodResult MethodResult::success(base::Json value) {
    MethodResult r;
    r.kind_ = Kind::success;
    r.value_ = std::move(value);
    return r;
}

MethodResult MethodResult::error(std::string code, std::string message, base::Json details) {
    MethodResult r;
    r.kind_ = Kind::error;
    r.error_ = {std::move(code), std::move(message), std::move(details)};
    return r;
}

MethodResult MethodResult::notImplemented() {
    MethodResult r;
    r.kind_ = Kind::notImplemented;
    return r;
}

// Held by shared pointer so that a posted app call can still look up its handler after the
// messenger itself is gone.
struct ChannelMessenger::State {
    std::map<std::string, std::shared_ptr<NativeMethodHandler>, std::less<>> natives;
    std::map<std::string, AppHandler, std::less<>> apps;
};

namespace {

std::string missingText(const std::string& method, const std::string& channel) {
    return "No implementation found for method " + method + " on channel " + channel;
}

// Turns a caught exception into the result that stands for it. The specific type has to be caught
// before std::exception, from which it derives, or its code and details would be lost. Other
// exceptions get the generic code "error".
MethodResult resultOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlatformException& e) {
        return MethodResult::error(e.code(), e.message(), e.details());
    } catch (const MissingPluginException&) {
        return MethodResult::notImplemented();
    } catch (const std::exception& e) {
        return MethodResult::error("error", e.what());
    } catch (...) {
        return MethodResult::error("error", "unknown failure");
    }
}

// Takes its parameters by value because they must live in the coroutine frame while the handler is
// suspended. An empty handler leaves the initial "not implemented" result in place.
base::Task<void> runAppCall(std::string channel, ChannelMessenger::AppHandler handler,
                            std::string method, base::Json arguments, MethodReply reply) {
    MethodResult result = MethodResult::notImplemented();
    if (handler) {
        std::exception_ptr failure;
        try {
            base::Json value = co_await handler(method, arguments);
            result = MethodResult::success(std::move(value));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            result = resultOf(failure);
        }
    }
    // Without a reply nobody would learn of a failure, so errors are logged; a missing handler
    // passes silently.
    if (reply) {
        reply(std::move(result));
    } else if (result.kind() == MethodResult::Kind::error) {
        base::log(base::LogLevel::warning,
                  "channel " + channel + ": " + method + " failed: " + result.error().message);
    }
}

}  // namespace

ChannelMessenger::ChannelMessenger() : state_(std::make_shared<State>()) {}
ChannelMessenger::~ChannelMessenger() = default;

ChannelMessenger& ChannelMessenger::instance() {
    static ChannelMessenger messenger;
    return messenger;
}

void ChannelMessenger::setNativeHandler(const std::string& channel,
                                        std::shared_ptr<NativeMethodHandler> handler) {
    if (handler) {
        state_->natives[channel] = std::move(handler);
    } else {
        state_->natives.erase(channel);
    }
}

bool ChannelMessenger::hasNativeHandler(const std::string& channel) const {
    return state_->natives.contains(channel);
}

void ChannelMessenger::setAppHandler(const std::string& channel, AppHandler handler) {
    if (handler) {
        state_->apps[channel] = std::move(handler);
    } else {
        state_->apps.erase(channel);
    }
}

void ChannelMessenger::invokeApp(const std::string& channel, std::string method,
                                 base::Json arguments, MethodReply reply) {
    // The handler is looked up when the call is handled, so one set meanwhile still gets it.
    auto deliver = [state = state_, channel, method = std::move(method),
                    arguments = std::move(arguments), reply = std::move(reply)]() mutable {
        AppHandler handler;
        if (auto it = state->apps.find(channel); it != state->apps.end()) {
            handler = it->second;
        }
        // The handler was copied out of the table, so replacing or erasing its entry while the
        // call runs does not disturb it.
        auto call = runAppCall(channel, std::move(handler), std::move(method), std::move(arguments),
                               std::move(reply));
        call.detach();
    };
    base::Executor::current().post(std::move(deliver));
}

base::Task<base::Json> ChannelMessenger::invokeNative(std::string channel, std::string method,
                                                      base::Json arguments) {
    // A shared copy keeps the half alive during the call, even if it unregisters itself from
    // inside.
    std::shared_ptr<NativeMethodHandler> handler;
    if (auto it = state_->natives.find(channel); it != state_->natives.end()) {
        handler = it->second;
    }

    base::Completer<MethodResult> done;
    base::Executor* executor = &base::Executor::current();
    auto alive = executor->liveness();
    // Shared by all copies of the reply, and atomic so that exactly one of several competing
    // answers gets through.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // Posted even when the half answers at once, so the caller never resumes inside its call.
    MethodReply reply = [done, executor, alive, answered](MethodResult result) {
        // The first answer wins and later ones are dropped. The liveness flag is checked before
        // the executor pointer is used, since a half may keep the reply longer than the executor
        // exists.
        if (answered->exchange(true) || !*alive) {
            return;
        }
        executor->post(
            [done, result = std::move(result)]() mutable { done.complete(std::move(result)); });
    };

    if (!handler) {
        reply(MethodResult::notImplemented());
    } else {
        try {
            handler->onMethodCall(method, arguments, reply);
        } catch (...) {
            // A half that throws before replying fails the call with that exception's result; if
            // it had already replied, the earlier answer stands and this one is ignored.
            reply(resultOf(std::current_exception()));
        }
    }

    // From here on only the coroutine's own parameters and locals are used, not the messenger.
    MethodResult result = co_await done;
    switch (result.kind()) {
        case MethodResult::Kind::success:
            co_return result.value();
        case MethodResult::Kind::error:
            throw PlatformException(result.error());
        case MethodResult::Kind::notImplemented:
            break;
    }
    // Reached when no half is registered and also when a registered one answers "not implemented",
    // so callers see the same exception for both.
    throw MissingPluginException(missingText(method, channel));
}

// Keeps a plain pointer, so the messenger must outlive the channel's use.
MethodChannel::MethodChannel(std::string name, ChannelMessenger& messenger)
    : name_(std::move(name)), messenger_(&messenger) {}

base::Task<base::Json> MethodChannel::invokeMethod(std::string method, base::Json arguments) const {
    return messenger_->invokeNative(name_, std::move(method), std::move(arguments));
}

// Handlers belong to the channel name, not to this object: another channel object with the same
// name and messenger replaces the handler, and an empty one removes it.
void MethodChannel::setMethodCallHandler(Handler handler) const {
    messenger_->setAppHandler(name_, std::move(handler));
}

}  // namespace engine
