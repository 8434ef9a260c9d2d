// The hand-over between two launches: the receiving end takes well-formed requests from the
// same user, refuses the rest, and a second receiver on the same socket steps back.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include "base/qt_executor.h"
#include "base/testing/scoped_temp_dir.h"
#include "platform/deep_links.h"
#include "platform/plugins/hand_over.h"
#include "platform/plugins/tests/desktop_session.h"
#include "platform/posix/pipe_path.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(HandOverPayloadTest, OnlyALinkOrTheActivateRequestPasses) {
    EXPECT_EQ(parseHandOverPayload(R"({"link":"velquin://activate"})"),
              HandOverRequest::forLink("velquin://activate"));
    EXPECT_EQ(parseHandOverPayload(R"({"activate":true})"), HandOverRequest::activate());
    for (const char* bad :
         {R"({"activate":false})", R"({"link":"no scheme"})",
          R"({"link":"velquin://a","activate":true})", R"({"run":"calc"})", R"(["velquin://a"])",
          R"({"link":"velquin://a\u0007b"})", R"({"link":"1http://a"})", "not json", ""}) {
        EXPECT_FALSE(parseHandOverPayload(bad)) << bad;
    }
    std::string longLink = "velquin://" + std::string(kMaxHandOverLink, 'a');
    EXPECT_FALSE(parseHandOverPayload(encodeHandOverPayload(HandOverRequest::forLink(longLink))));
    EXPECT_EQ(parseHandOverPayload(encodeHandOverPayload(HandOverRequest::forLink("clash://x"))),
              HandOverRequest::forLink("clash://x"));
}

class HandOverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "hand-over-test";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) {
            new QCoreApplication(argc, argv);
        }
    }

    // Runs the blocking sender on another thread while this one serves.
    bool send(const HandOverRequest& request) {
        auto sent = std::async(std::launch::async, [&] { return sendHandOver(request, socket); });
        EXPECT_TRUE(testing::pumpUntil(
            [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return sent.get();
    }

    base::QtExecutor executor;
    base::ScopedTempDir temp{"velquin-handover"};
    fs::path dir = temp / "run";  // made by the server
    fs::path socket = dir / "velquin-handover";
    DeepLinks links;
    int activations = 0;
};

TEST_F(HandOverTest, LinksReachTheStreamAndActivateRequestsTheWindow) {
    HandOverServer server(
        links, [&] { ++activations; }, socket);
    ASSERT_TRUE(server.listen());
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);

    std::vector<std::string> seen;
    auto sub = links.listen([&](const std::string& l) { seen.push_back(l); });
    EXPECT_TRUE(send(HandOverRequest::forLink("velquin://invite?code=AB12")));
    EXPECT_TRUE(send(HandOverRequest::activate()));
    ASSERT_TRUE(testing::pumpUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<std::string>{"velquin://invite?code=AB12"});
    EXPECT_EQ(activations, 1);

    // A second receiver finds the first one and steps back.
    HandOverServer second(links, {}, socket);
    EXPECT_FALSE(second.listen());
}

TEST_F(HandOverTest, OversizedAndMalformedFramesAreRefused) {
    HandOverServer server(
        links, [&] { ++activations; }, socket);
    ASSERT_TRUE(server.listen());
    auto raw = [&](std::string frame) {
        return std::async(std::launch::async, [this, frame] {
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strcpy(addr.sun_path, socket.c_str());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
                ::close(fd);
                return -1;
            }
            ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
            unsigned char answer = 9;
            ssize_t n = ::recv(fd, &answer, 1, 0);
            ::close(fd);
            return n == 1 ? static_cast<int>(answer) : -2;
        });
    };
    auto wait = [](std::future<int>& f) {
        EXPECT_TRUE(testing::pumpUntil(
            [&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return f.get();
    };
    auto huge = raw(posix::encodeFrameHeader(1u << 20));
    EXPECT_EQ(wait(huge), 0);
    std::string junk = R"({"exec":"rm -rf"})";
    auto malformed = raw(posix::encodeFrameHeader(static_cast<uint32_t>(junk.size())) + junk);
    EXPECT_EQ(wait(malformed), 0);
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(links.backlog(), 0u);
}

TEST(HandOverSendTest, NobodyListeningMeansNotHandedOver) {
    EXPECT_FALSE(sendHandOver(HandOverRequest::activate(),
                              fs::temp_directory_path() / "velquin-no-such-socket"));
}

// A listener that never accepts stands for an instance that is stopped: with room in its
// queue the connection stands and no answer comes; with the queue full the connect itself
// cannot finish. Either way the sender gives up at its deadline and says the instance is
// there; a socket file nobody listens at is no instance.
TEST(HandOverSendTest, AnInstanceThatDoesNotAcceptEndsAtTheDeadline) {
    base::ScopedTempDir temp{"velquin-handover-stuck"};
    const fs::path path = temp / "velquin-handover";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    auto send = [&] {
        return handOver(HandOverRequest::activate(), path,
                        std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
    };
    EXPECT_EQ(send(), HandOverResult::noAnswer) << "queue free";

    std::vector<int> queued;
    while (queued.size() < 64) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            ::close(fd);
            break;
        }
        queued.push_back(fd);
    }
    ASSERT_LT(queued.size(), 64u) << "the queue never filled";
    EXPECT_EQ(send(), HandOverResult::noAnswer) << "queue full";
    // The second receiver steps back from a stuck instance rather than taking its socket.
    DeepLinks links;
    EXPECT_FALSE(HandOverServer(links, {}, path).listen());

    for (int fd : queued) {
        ::close(fd);
    }
    ::close(listener);
    EXPECT_EQ(send(), HandOverResult::noInstance) << "socket file left behind";
}

}  // namespace
}  // namespace platform
