// A scripted native half for tests of app-side plug-in halves: it records every call, answers
// from a table (a value, an error, "not implemented", or held until the test releases it) and
// sends calls to the app side as the real half would.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/method_channel.h"

namespace engine {

class FakeNativeChannel {
public:
    struct Call {
        std::string method;
        base::Json arguments;
    };

    // Installs itself as the native half of `channel` for its lifetime.
    FakeNativeChannel(ChannelMessenger& messenger, std::string channel);
    ~FakeNativeChannel();
    FakeNativeChannel(const FakeNativeChannel&) = delete;
    FakeNativeChannel& operator=(const FakeNativeChannel&) = delete;

    // Answers. A method without an entry answers null.
    void answer(const std::string& method, base::Json value);
    void fail(const std::string& method, std::string code, std::string message,
              base::Json details = nullptr);
    void notImplemented(const std::string& method);
    // Computes each answer when the call arrives (state-keeping fakes).
    void respond(const std::string& method, std::function<MethodResult(const base::Json&)> fn);
    // Calls of `method` wait until released, in arrival order.
    void hold(const std::string& method);
    void unhold(const std::string& method);
    size_t held(const std::string& method) const;
    // Answers the oldest held call of `method`; false when none is held.
    bool release(const std::string& method, MethodResult result = MethodResult::success());
    // Forgets every entry for `method`.
    void clearAnswer(const std::string& method);

    const std::vector<Call>& calls() const;
    std::vector<std::string> methods() const;
    std::vector<Call> callsOf(const std::string& method) const;
    void clearCalls();

    // A call of the native half to the app side.
    void send(std::string method, base::Json arguments = nullptr, MethodReply reply = {});

private:
    class Handler;
    struct State;
    ChannelMessenger& messenger_;
    std::string channel_;
    std::shared_ptr<State> state_;
};

}  // namespace engine
