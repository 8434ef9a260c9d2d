// Named method channels: how the app-side half of a plug-in ("window", "tray"…) talks to its
// native half. A call carries a method name and one JSON argument and gets one asynchronous
// answer: a value, a platform error {code, message, details}, or "not implemented". Either
// side may call the other. Answers and incoming calls are always handled on a later turn of
// the UI loop, never inside the call that caused them.
//
// Qt-free on purpose: the Windows native halves (Win32 API only) implement
// NativeMethodHandler from this header.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/json.h"
#include "base/task.h"

namespace engine {

struct PlatformError {
    std::string code;
    std::string message;
    base::Json details;

    bool operator==(const PlatformError&) const = default;
};

// An error answer of the other side.
class PlatformException : public std::runtime_error {
public:
    explicit PlatformException(PlatformError error);
    PlatformException(std::string code, std::string message, base::Json details = nullptr);

    const PlatformError& error() const { return error_; }
    const std::string& code() const { return error_.code; }
    const std::string& message() const { return error_.message; }
    const base::Json& details() const { return error_.details; }

private:
    PlatformError error_;
};

// The other side has no handler for the method, or the channel has no other side at all.
class MissingPluginException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The answer to one call.
class MethodResult {
public:
    enum class Kind { success, error, notImplemented };

    static MethodResult success(base::Json value = nullptr);
    static MethodResult error(std::string code, std::string message, base::Json details = nullptr);
    static MethodResult notImplemented();

    Kind kind() const { return kind_; }
    bool isSuccess() const { return kind_ == Kind::success; }
    const base::Json& value() const { return value_; }
    const PlatformError& error() const { return error_; }

private:
    Kind kind_ = Kind::success;
    base::Json value_;
    PlatformError error_;
};

// Answers one call. The first answer counts; later ones are ignored. May be called from any
// thread while the UI loop that made the call is alive.
using MethodReply = std::function<void(MethodResult)>;

// A native half as its channel sees it. Calls arrive on the UI thread; the handler answers
// each exactly once through `reply`, now or later. A handler that throws answers with the
// error "error" and the exception's text.
class NativeMethodHandler {
public:
    virtual ~NativeMethodHandler() = default;
    virtual void onMethodCall(const std::string& method, const base::Json& arguments,
                              MethodReply reply) = 0;
};

// Connects the app-side channels with the native halves by channel name. The app has one
// (`instance()`); tests make their own. UI thread only, except for MethodReply.
class ChannelMessenger {
public:
    // The app side's handler of calls from the native half.
    using AppHandler =
        std::function<base::Task<base::Json>(const std::string& method, const base::Json& args)>;

    ChannelMessenger();
    ~ChannelMessenger();
    ChannelMessenger(const ChannelMessenger&) = delete;
    ChannelMessenger& operator=(const ChannelMessenger&) = delete;

    static ChannelMessenger& instance();

    // Native side. nullptr removes the half.
    void setNativeHandler(const std::string& channel, std::shared_ptr<NativeMethodHandler> handler);
    bool hasNativeHandler(const std::string& channel) const;
    // A call of the native half to the app side, handled on a later turn. Without an app
    // handler it is answered "not implemented". An error of a call nobody answers is logged.
    void invokeApp(const std::string& channel, std::string method, base::Json arguments,
                   MethodReply reply = {});

    // App side (MethodChannel uses these).
    base::Task<base::Json> invokeNative(std::string channel, std::string method,
                                        base::Json arguments);
    void setAppHandler(const std::string& channel, AppHandler handler);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The app-side end of one named channel.
class MethodChannel {
public:
    using Handler = ChannelMessenger::AppHandler;

    explicit MethodChannel(std::string name,
                           ChannelMessenger& messenger = ChannelMessenger::instance());

    const std::string& name() const { return name_; }
    ChannelMessenger& messenger() const { return *messenger_; }

    // The native half's answer; PlatformException for an error answer, MissingPluginException
    // when the native half does not know the method or is missing.
    base::Task<base::Json> invokeMethod(std::string method, base::Json arguments = nullptr) const;
    // Calls from the native half; nullptr removes the handler. The handler's
    // PlatformException and MissingPluginException reach the native half as such; any other
    // failure as the error "error".
    void setMethodCallHandler(Handler handler) const;

private:
    std::string name_;
    ChannelMessenger* messenger_;
};

}  // namespace engine
