/*
 * Tests the pipe transport, and the binding that swaps one transport for another, over the fake
 * server. A test opens a transport, takes the server that was bound from factory.last, raises
 * events on it and then looks at state, frames and published events. The loop has to run before
 * results are read, because opening, closing and delivery finish there. factory.last names the
 * newest server, so a test that needs an older one keeps its own pointer.
 */
#include <gtest/gtest.h>

#include "app/core/desktop/ipc_core_transport.h"
#include "app/core/desktop/tests/fake_ipc_server.h"
#include "base/timeout.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;

struct TransportTest : ::testing::Test {
    base::VirtualLoop loop;
    testing::FakeIpcFactory factory;
    // Runs after the factory member is built. That member's constructor resets the bridge, so the
    // init has to follow it.
    void SetUp() override { loop.run(NativeBridge::init()); }
};

template <class T>
int countOf(const std::vector<DesktopTransportEvent>& events) {
    return static_cast<int>(std::count_if(
        events.begin(), events.end(), [](const auto& e) { return std::holds_alternative<T>(e); }));
}

TEST(PipeName, IsThirtyTwoLowercaseHexDigitsAndStable) {
    const std::string& name = windowsPipeName();
    const std::string prefix = R"(\\.\pipe\BrantelCore_)";
    ASSERT_EQ(name.rfind(prefix, 0), 0u);
    std::string id = name.substr(prefix.size());
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    }));
    // Compares addresses, not text: later calls return the same string object, while randomPipeId
    // gives a new value on each of the two calls.
    EXPECT_EQ(&name, &windowsPipeName());
    EXPECT_NE(randomPipeId(), randomPipeId());
}

TEST_F(TransportTest, OpensOnceAndTracksConnections) {
    auto t = IpcCoreTransport::create("p");
    std::vector<DesktopTransportEvent> events;
    auto sub = t->events().listen([&](const DesktopTransportEvent& e) { events.push_back(e); });
    auto a = t->open();
    // Asked for while the first open is still under way. Both tasks must finish, yet only one
    // server is bound.
    auto b = t->open();
    loop.runUntilIdle();
    ASSERT_TRUE(a.done() && b.done());
    EXPECT_EQ(factory.binds, 1);
    EXPECT_EQ(t->state(), DesktopTransportState::ready);

    std::vector<std::string> frames;
    auto fsub = t->frames().listen([&](const std::string& f) { frames.push_back(f); });
    factory.last->disconnect();  // nothing connected: nothing published
    factory.last->connect(42);
    // An empty message is still a frame and must be delivered.
    factory.last->message("");
    factory.last->message("two");
    factory.last->connect(43);  // replaces the connection
    loop.runUntilIdle();
    EXPECT_EQ(frames, (std::vector<std::string>{"", "two"}));
    ASSERT_TRUE(t->connection());
    // The generation counts connections: pid 42 was the first and 43 is the second. The
    // replacement itself publishes no disconnect.
    EXPECT_EQ(t->connection()->generation, 2);
    EXPECT_EQ(t->connection()->peerPid, 43);
    EXPECT_EQ(countOf<TransportDisconnected>(events), 0);

    factory.last->disconnect("broken");
    loop.runUntilIdle();
    // Losing the peer does not end the transport, which stays ready. The event names generation 2,
    // the connection that it ends.
    EXPECT_EQ(t->state(), DesktopTransportState::ready);
    ASSERT_EQ(countOf<TransportDisconnected>(events), 1);
    auto d = std::get<TransportDisconnected>(events.back());
    EXPECT_EQ(d.generation, 2);
    EXPECT_EQ(describeError(d.error), "IPC error: broken");
}

TEST_F(TransportTest, CloseDuringStartingClosesTheLateServer) {
    auto t = IpcCoreTransport::create("p");
    auto opening = t->open();  // the bind runs on a worker: still starting
    // Called before the bind has finished. The server still arrives afterwards and has to be
    // closed, and the waiting open ends with StateError.
    auto closing = t->close();
    loop.runUntilIdle();
    ASSERT_TRUE(opening.done());
    EXPECT_THROW(opening.result(), StateError);
    EXPECT_TRUE(factory.last->closed);
    EXPECT_EQ(t->state(), DesktopTransportState::closed);
    EXPECT_THROW(t->send("x"), StateError);
}

TEST_F(TransportTest, FailureIsFinalAndWaitersGetItsOwnError) {
    auto t = IpcCoreTransport::create("p");
    loop.run(t->open());
    std::vector<std::string> frames;
    auto fsub = t->frames().listen([&](const std::string& f) { frames.push_back(f); });
    auto waiting = t->waitUntilConnected(10s);
    factory.last->failNative("gone");
    // Raised after the failure, so it must not appear in frames.
    factory.last->message("late");
    loop.runUntilIdle();
    ASSERT_TRUE(waiting.done());
    try {
        waiting.result();
        FAIL();
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "IPC error: gone");
    }
    EXPECT_TRUE(frames.empty());
    // A failed transport cannot be opened again, so the cases below create new ones.
    EXPECT_THROW(loop.run(t->open()), StateError);

    auto t2 = IpcCoreTransport::create("q");
    loop.run(t2->open());
    auto timeout = t2->waitUntilConnected(10s);
    // Moves virtual time right up to the 10 s limit with no peer connected.
    loop.advance(10s);
    EXPECT_THROW(timeout.result(), base::TimeoutException);

    auto t3 = IpcCoreTransport::create("r");
    loop.run(t3->open());
    // The stream ends without a close from the transport's side, which counts as a failure and not
    // as closed.
    factory.last->endStream();
    loop.runUntilIdle();
    EXPECT_EQ(t3->state(), DesktopTransportState::failed);
}

TEST_F(TransportTest, ReplaceWhileConnectedFailsOnceThenCarriesTheNewTransport) {
    auto first = IpcCoreTransport::create("p");
    DesktopCoreTransportBinding binding(first);
    loop.run(binding.open());
    // Kept here because the second open below puts another server in factory.last.
    auto firstServer = factory.last;
    firstServer->connect(1);
    loop.runUntilIdle();

    std::vector<DesktopTransportEvent> events;
    auto sub =
        binding.events().listen([&](const DesktopTransportEvent& e) { events.push_back(e); });
    // A peer is connected, so the swap publishes one TransportFailed and closes the old server.
    loop.run(binding.replace(IpcCoreTransport::create("p")));
    EXPECT_EQ(countOf<TransportFailed>(events), 1);
    EXPECT_EQ(describeError(std::get<TransportFailed>(events[0]).error),
              "Connected IPC transport was replaced");
    EXPECT_TRUE(firstServer->closed);

    loop.run(binding.open());
    factory.last->connect(2);
    loop.runUntilIdle();
    // The subscription made before the swap also carries the new transport's events. The first
    // connect came before it and is not counted.
    EXPECT_EQ(countOf<TransportConnected>(events), 1);
    loop.run(binding.close());
    // A closed binding takes no further transport.
    EXPECT_THROW(loop.run(binding.replace(IpcCoreTransport::create("p"))), StateError);
}

}  // namespace
}  // namespace velquin
