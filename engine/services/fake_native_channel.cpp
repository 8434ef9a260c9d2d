/*
 * Plays the native half of a channel from a script. A handler registered with the messenger
 * records each incoming call, then either queues its reply or answers at once from a table of
 * functions keyed by method. The test-facing object and that handler share one state, so scripting
 * done at any time affects the next call. Calls in the other direction go straight to the
 * messenger.
 */
#include "engine/services/fake_native_channel.h"

#include <utility>

namespace engine {

struct FakeNativeChannel::State {
    std::vector<Call> calls;
    std::map<std::string, std::function<MethodResult(const base::Json&)>> answers;
    std::map<std::string, bool> holding;
    std::map<std::string, std::deque<MethodReply>> pending;
};

class FakeNativeChannel::Handler final : public NativeMethodHandler {
public:
    explicit Handler(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void onMethodCall(const std::string& method, const base::Json& arguments,
                      MethodReply reply) override {
        // Recorded before anything else, so held calls and calls without an entry show up in the
        // log too.
        state_->calls.push_back({method, arguments});
        // Holding takes precedence over the answer table: a method with both an answer and a hold
        // queues its reply, and the table is not consulted.
        if (state_->holding[method]) {
            state_->pending[method].push_back(std::move(reply));
            return;
        }
        auto it = state_->answers.find(method);
        reply(it == state_->answers.end() ? MethodResult::success() : it->second(arguments));
    }

private:
    std::shared_ptr<State> state_;
};

FakeNativeChannel::FakeNativeChannel(ChannelMessenger& messenger, std::string channel)
    : messenger_(messenger), channel_(std::move(channel)), state_(std::make_shared<State>()) {
    messenger_.setNativeHandler(channel_, std::make_shared<Handler>(state_));
}

FakeNativeChannel::~FakeNativeChannel() {
    // Clears whatever handler the channel has at this point, including one that was set after this
    // object's own.
    messenger_.setNativeHandler(channel_, nullptr);
}

void FakeNativeChannel::answer(const std::string& method, base::Json value) {
    state_->answers[method] = [value](const base::Json&) { return MethodResult::success(value); };
}

void FakeNativeChannel::fail(const std::string& method, std::string code, std::string message,
                             base::Json details) {
    state_->answers[method] = [code, message, details](const base::Json&) {
        return MethodResult::error(code, message, details);
    };
}

void FakeNativeChannel::notImplemented(const std::string& method) {
    state_->answers[method] = [](const base::Json&) { return MethodResult::notImplemented(); };
}

void FakeNativeChannel::respond(const std::string& method,
                                std::function<MethodResult(const base::Json&)> fn) {
    state_->answers[method] = std::move(fn);
}

void FakeNativeChannel::hold(const std::string& method) {
    state_->holding[method] = true;
}

// Affects later calls only; replies already queued stay there until released one by one.
void FakeNativeChannel::unhold(const std::string& method) {
    state_->holding[method] = false;
}

size_t FakeNativeChannel::held(const std::string& method) const {
    auto it = state_->pending.find(method);
    return it == state_->pending.end() ? 0 : it->second.size();
}

bool FakeNativeChannel::release(const std::string& method, MethodResult result) {
    auto it = state_->pending.find(method);
    if (it == state_->pending.end() || it->second.empty()) {
        return false;
    }
    // The reply leaves the queue before it runs, so code it triggers sees an up-to-date held count
    // and may release the next one. With two held calls, held gives 1 during the first reply.
    MethodReply reply = std::move(it->second.front());
    it->second.pop_front();
    reply(std::move(result));
    return true;
}

void FakeNativeChannel::clearAnswer(const std::string& method) {
    state_->answers.erase(method);
}

const std::vector<FakeNativeChannel::Call>& FakeNativeChannel::calls() const {
    return state_->calls;
}

std::vector<std::string> FakeNativeChannel::methods() const {
    std::vector<std::string> out;
    for (const auto& c : state_->calls) {
        out.push_back(c.method);
    }
    return out;
}

std::vector<FakeNativeChannel::Call> FakeNativeChannel::callsOf(const std::string& method) const {
    std::vector<Call> out;
    for (const auto& c : state_->calls) {
        if (c.method == method) {
            out.push_back(c);
        }
    }
    return out;
}

void FakeNativeChannel::clearCalls() {
    state_->calls.clear();
}

void FakeNativeChannel::send(std::string method, base::Json arguments, MethodReply reply) {
    messenger_.invokeApp(channel_, std::move(method), std::move(arguments), std::move(reply));
}

}  // namespace engine
