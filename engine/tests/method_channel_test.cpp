// Method channels on the virtual loop with the scripted native half.
#include <gtest/gtest.h>

#include <optional>

#include "base/virtual_loop.h"
#include "engine/services/fake_native_channel.h"
#include "engine/services/method_channel.h"

namespace engine {
namespace {

using base::Json;

// Members are destroyed in reverse order, so the channel goes before the messenger it was built
// on, and the messenger before the loop.
struct ChannelFixture : ::testing::Test {
    base::VirtualLoop loop;
    ChannelMessenger messenger;
    MethodChannel channel{"window", messenger};
};

TEST_F(ChannelFixture, AnswersArriveOnALaterTurnEvenWhenTheHalfAnswersAtOnce) {
    FakeNativeChannel native(messenger, "window");
    native.answer("isVisible", true);
    auto call = channel.invokeMethod("isVisible", Json::object({{"a", 1}}));
    // The call has already reached the native half, as the checks below show, but its answer is
    // held back until the loop runs.
    EXPECT_FALSE(call.done());
    ASSERT_EQ(native.calls().size(), 1u);
    EXPECT_EQ(native.calls()[0].method, "isVisible");
    EXPECT_EQ(native.calls()[0].arguments, Json::object({{"a", 1}}));
    EXPECT_EQ(loop.run(call), Json(true));
}

TEST_F(ChannelFixture, ErrorAnswersBecomeExceptions) {
    FakeNativeChannel native(messenger, "window");
    // Code, message and details must come back unchanged in a PlatformException, while
    // notImplemented has an exception type of its own.
    native.fail("show", "denied", "no window", Json::object({{"why", "gone"}}));
    native.notImplemented("maximize");
    try {
        loop.run(channel.invokeMethod("show"));
        FAIL() << "no error";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code(), "denied");
        EXPECT_EQ(e.message(), "no window");
        EXPECT_EQ(e.details(), Json::object({{"why", "gone"}}));
    }
    EXPECT_THROW(loop.run(channel.invokeMethod("maximize")), MissingPluginException);
}

TEST_F(ChannelFixture, AChannelWithoutANativeHalfIsNotImplemented) {
    auto call = channel.invokeMethod("show");
    // Even a call that nobody can take is not answered within invokeMethod; the failure shows once
    // the loop runs.
    EXPECT_FALSE(call.done());
    try {
        loop.run(call);
        FAIL() << "no error";
    } catch (const MissingPluginException& e) {
        EXPECT_STREQ(e.what(), "No implementation found for method show on channel window");
    }
}

TEST_F(ChannelFixture, AThrowingHalfAnswersWithAnErrorAndOnlyTheFirstAnswerCounts) {
    // This half replies twice to one call. The caller gets 1, and the second reply is dropped.
    struct Throwing final : NativeMethodHandler {
        void onMethodCall(const std::string&, const Json&, MethodReply reply) override {
            reply(MethodResult::success(1));
            reply(MethodResult::success(2));
        }
    };
    // This half throws before it replies. The messenger has to turn that into an answer, or the
    // caller would wait without end.
    struct Failing final : NativeMethodHandler {
        void onMethodCall(const std::string&, const Json&, MethodReply) override {
            throw std::runtime_error("broken");
        }
    };
    messenger.setNativeHandler("a", std::make_shared<Throwing>());
    messenger.setNativeHandler("b", std::make_shared<Failing>());
    EXPECT_EQ(loop.run(MethodChannel("a", messenger).invokeMethod("x")), Json(1));
    try {
        loop.run(MethodChannel("b", messenger).invokeMethod("x"));
        FAIL() << "no error";
    } catch (const PlatformException& e) {
        // A plain exception carries no code, so the caller sees the general code "error" with the
        // exception's text as the message.
        EXPECT_EQ(e.code(), "error");
        EXPECT_EQ(e.message(), "broken");
    }
}

TEST_F(ChannelFixture, HeldCallsAnswerInTheOrderTheyAreReleased) {
    FakeNativeChannel native(messenger, "window");
    native.hold("getBounds");
    auto first = channel.invokeMethod("getBounds");
    auto second = channel.invokeMethod("getBounds");
    // Running the loop until idle shows that the calls wait for a release and not just for another
    // turn.
    loop.runUntilIdle();
    EXPECT_EQ(native.held("getBounds"), 2u);
    EXPECT_FALSE(first.done());
    // A release answers the oldest held call: the value 1 goes to the first and the error to the
    // second.
    native.release("getBounds", MethodResult::success(1));
    native.release("getBounds", MethodResult::error("e", "late"));
    EXPECT_EQ(loop.run(first), Json(1));
    EXPECT_THROW(loop.run(second), PlatformException);
    // Both calls are answered by now, so a third release finds none and returns false.
    EXPECT_FALSE(native.release("getBounds"));
}

TEST_F(ChannelFixture, NativeCallsReachTheAppHandlerOnALaterTurn) {
    FakeNativeChannel native(messenger, "window");
    std::vector<std::string> seen;
    // This lambda is a coroutine, and its captures live in the lambda object, so that object must
    // outlive the task it starts.
    channel.setMethodCallHandler(
        [&](const std::string& method, const Json& args) -> base::Task<Json> {
            seen.push_back(method + ":" + args.dump());
            co_return Json("ok");
        });
    std::optional<MethodResult> answer;
    native.send("onEvent", Json::object({{"name", "close"}}),
                [&](MethodResult r) { answer = std::move(r); });
    // Sending only queues the call; the handler has not run before the loop does.
    EXPECT_TRUE(seen.empty());
    loop.runUntilIdle();
    ASSERT_EQ(seen, std::vector<std::string>{R"(onEvent:{"name":"close"})"});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value(), Json("ok"));
}

TEST_F(ChannelFixture, AppHandlerFailuresReachTheNativeHalf) {
    FakeNativeChannel native(messenger, "tray");
    MethodChannel tray("tray", messenger);
    tray.setMethodCallHandler([](const std::string& method, const Json&) -> base::Task<Json> {
        if (method == "a") {
            throw PlatformException("bad", "nope");
        }
        if (method == "b") {
            throw MissingPluginException("b is not an event");
        }
        throw std::runtime_error("boom");
        // This line is not reached, but it makes the lambda a coroutine, so the exceptions above
        // end up in the returned task and do not leave the call itself.
        co_return nullptr;
    });
    std::vector<MethodResult> answers;
    for (const char* m : {"a", "b", "c"}) {
        native.send(m, nullptr, [&](MethodResult r) { answers.push_back(std::move(r)); });
    }
    loop.runUntilIdle();
    ASSERT_EQ(answers.size(), 3u);
    // The exception was given no details, so they arrive as null. The answers come in the order
    // the calls were sent.
    EXPECT_EQ(answers[0].error(), (PlatformError{"bad", "nope", nullptr}));
    EXPECT_EQ(answers[1].kind(), MethodResult::Kind::notImplemented);
    EXPECT_EQ(answers[2].error().code, "error");
    EXPECT_EQ(answers[2].error().message, "boom");

    // Without a handler the call is not implemented.
    tray.setMethodCallHandler(nullptr);
    // The handler was cleared before this send, so the same method "a" that gave "bad" above now
    // counts as not implemented.
    std::optional<MethodResult> none;
    native.send("a", nullptr, [&](MethodResult r) { none = std::move(r); });
    loop.runUntilIdle();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->kind(), MethodResult::Kind::notImplemented);
}

}  // namespace
}  // namespace engine
