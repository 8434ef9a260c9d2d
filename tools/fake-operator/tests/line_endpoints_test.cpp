// The lines' loopback endpoints answer a delay probe after their latency; a down line refuses.
#include "tools/fake-operator/line_endpoints.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>

namespace velquin::fake {
namespace {

struct Probe {
    std::optional<int64_t> answerMs;  // until the first answering byte
    bool closed = false;              // the endpoint ended the connection without an answer
    explicit operator bool() const { return answerMs.has_value(); }
};

// What came within `waitMs`: an answer, the connection ended, or nothing.
Probe probe(uint16_t port, int waitMs) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto start = std::chrono::steady_clock::now();
    Probe out;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string request = "HEAD /generate_204 HTTP/1.1\r\nHost: x\r\n\r\n";
        (void)!::write(fd, request.data(), request.size());
        pollfd p{fd, POLLIN, 0};
        char c;
        if (::poll(&p, 1, waitMs) > 0) {
            if (::read(fd, &c, 1) == 1) {
                out.answerMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
            } else {
                out.closed = true;
            }
        }
    } else {
        out.closed = true;
    }
    ::close(fd);
    return out;
}

TEST(LineEndpoints, UpLinesAnswerAfterTheirOwnLatencyAndDownLinesRefuseAtOnce) {
    LineEndpoints lines;
    const uint16_t hk = lines.portFor("hk-1", false);
    EXPECT_EQ(lines.portFor("hk-1", false), hk);  // one endpoint per line
    EXPECT_NE(LineEndpoints::latencyMs("hk-1"), LineEndpoints::latencyMs("jp-1"));
    for (const char* key : {"hk-1", "jp-1"}) {
        SCOPED_TRACE(key);
        const int latency = LineEndpoints::latencyMs(key);
        EXPECT_GE(latency, 20);
        EXPECT_LE(latency, 400);
        const auto measured = probe(lines.portFor(key, false), 5000);
        ASSERT_TRUE(measured);
        EXPECT_GE(*measured.answerMs, latency);
    }
    // Ended, not left hanging: the wait is far longer than any answer would take.
    const Probe down = probe(lines.portFor("sg-1", true), 5000);
    EXPECT_FALSE(down);
    EXPECT_TRUE(down.closed);
    // Up again, it answers.
    EXPECT_TRUE(probe(lines.portFor("sg-1", false), 5000));
}

TEST(LineEndpoints, KeptPortsAreReusedAfterARestart) {
    std::map<std::string, uint16_t> ports;
    {
        LineEndpoints lines;
        lines.portFor("hk-1", false);
        ports = lines.ports();
    }
    LineEndpoints again;
    again.keep(ports);
    EXPECT_EQ(again.portFor("hk-1", false), ports.at("hk-1"));
    EXPECT_TRUE(probe(ports.at("hk-1"), 5000));
}

}  // namespace
}  // namespace velquin::fake
