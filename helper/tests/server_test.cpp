// The loopback server in this process, with short time-outs: a client that stalls can hold
// neither a connection nor the service's stop.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "helper/src/service/hub.h"
#include "helper/src/service/os.h"
#include "helper/tests/service_fixture.h"

namespace velquin::helper::testing {
namespace {

struct Limits {
    int readMs;
    int idleMs;
    int drainMs;
    std::size_t maxWaiting = 256;
};

class InProcessServer {
public:
    explicit InProcessServer(Limits limits) {
        ::setenv("VELQUIN_HELPER_RUNTIME_DIR", folder.runtime().c_str(), 1);
        CoreSlot::Options options;
        options.log = &log;
        config.ownerSid = ownSid();
        config.stop = &stop;
        config.core = CoreSlot::create(options);
        config.requestReadTimeoutMs = limits.readMs;
        config.idleTimeoutMs = limits.idleMs;
        config.drainLimitMs = limits.drainMs;
        config.maxWaiting = limits.maxWaiting;
        config.maxWaitingPerClient = limits.maxWaiting;
        config.onListening = [this](std::uint16_t port) { listening.set_value(port); };
        config.onConnections = [this](const ConnectionCounts& now) {
            std::lock_guard guard(countsLock);
            counts = now;
            countsChanged.notify_all();
        };
        done = std::async(std::launch::async, [this] {
            try {
                runServer(config);
            } catch (...) {
                listening.set_exception(std::current_exception());
            }
        });
        port = listening.get_future().get();
    }
    ~InProcessServer() {
        stop.set();
        done.wait();
    }

    // Waits up to 20 s for the connections to do what `expected` says.
    bool countsBecome(const ConnectionCounts& expected) {
        std::unique_lock guard(countsLock);
        return countsChanged.wait_for(guard, std::chrono::seconds(20),
                                      [&] { return counts == expected; });
    }

    HelperFolder folder;
    LogRing log;
    StopSignal stop;
    ServerConfig config;
    std::promise<std::uint16_t> listening;
    std::future<void> done;
    int port = 0;
    std::mutex countsLock;
    std::condition_variable countsChanged;
    ConnectionCounts counts;
};

int connectTo(int port, const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    timeval wait{20, 0};  // far beyond every limit the tests set
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return fd;
}

// Reads until the server closes the connection (true) or the 20 s receive wait runs out.
bool closedByServer(int fd, std::string* received = nullptr) {
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) {
            ::close(fd);
            return true;
        }
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (received) {
            received->append(buffer, static_cast<std::size_t>(n));
        }
    }
}

TEST(ServerTest, StalledConnectionsAreClosedByTheirTimeOuts) {
    InProcessServer server({300, 300, 10000});
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const Case& c : {
             Case{"silent", ""},
             Case{"half-sent header", "GET /logs HTTP/1.1\r\nHo"},
             Case{"half-sent body", "POST /stop HTTP/1.1\r\nContent-Length: 44\r\n\r\n{\"sess"},
         }) {
        int fd = connectTo(server.port, c.bytes);
        ASSERT_GE(fd, 0) << c.name;
        std::string received;
        EXPECT_TRUE(closedByServer(fd, &received)) << c.name;
        EXPECT_EQ(received.find("200 OK"), std::string::npos) << c.name;
    }
    // The server still serves after closing them.
    EXPECT_EQ(get(server.port, "/logs").status, 200);
}

// A kept-alive connection is idle only between its requests: one in use for longer than the
// idle time-out stays open, and is closed once it has been idle for the whole time-out.
TEST(ServerTest, IdleTimeOutCountsFromTheLastRequest) {
    InProcessServer server({60000, 1000, 10000});
    int fd = connectTo(server.port, "");
    ASSERT_GE(fd, 0);
    const std::string request = "GET /logs HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(request.size()))
            << "request " << i;
        std::string reply;
        char buffer[512];
        while (reply.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            ASSERT_GT(n, 0) << "request " << i;
            reply.append(buffer, static_cast<std::size_t>(n));
        }
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK", 0), 0u) << reply;
    }
    EXPECT_TRUE(closedByServer(fd));
}

TEST(ServerTest, StopWaitsForAStalledRequestOnlyWithinItsBound) {
    auto server = std::make_unique<InProcessServer>(Limits{60000, 60000, 300});
    int stalled = connectTo(server->port, "GET /logs HTTP/1.1\r\nHo");
    ASSERT_GE(stalled, 0);
    int idle = connectTo(server->port, "GET /logs HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_GE(idle, 0);
    char buffer[512];
    ASSERT_GT(::recv(idle, buffer, sizeof buffer, 0), 0);
    // The stalled request is part read, the answered connection waits for its next one.
    ASSERT_TRUE(server->countsBecome({1, 1, 0}));

    server->stop.set();
    EXPECT_EQ(server->done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(closedByServer(idle));
    EXPECT_TRUE(closedByServer(stalled));
    EXPECT_FALSE(std::filesystem::exists(server->folder.portFile()));
    server.reset();
}

// The connections that wait for their client are bounded; past the bound the one that has
// waited longest is closed, whether idle or part way through a request.
TEST(ServerTest, WaitingConnectionsAreBoundedOldestFirst) {
    InProcessServer server({60000, 60000, 10000, 4});
    int idleA = connectTo(server.port, "");
    ASSERT_TRUE(server.countsBecome({1, 0, 0}));
    int partB = connectTo(server.port, "GET /logs HTTP/1.1\r\nHo");
    ASSERT_TRUE(server.countsBecome({1, 1, 0}));
    int idleC = connectTo(server.port, "");
    int idleD = connectTo(server.port, "");
    ASSERT_TRUE(server.countsBecome({3, 1, 0}));

    int idleE = connectTo(server.port, "");
    EXPECT_TRUE(closedByServer(idleA));
    int idleF = connectTo(server.port, "");
    EXPECT_TRUE(closedByServer(partB));
    ASSERT_TRUE(server.countsBecome({4, 0, 0}));

    // The ones that stayed are served.
    for (int fd : {idleC, idleD, idleE, idleF}) {
        const char request[] = "GET /logs HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        std::string received;
        EXPECT_TRUE(closedByServer(fd, &received));
        EXPECT_EQ(received.rfind("HTTP/1.1 200 OK", 0), 0u) << received;
    }
}

// Connections that arrive together are accepted and checked together, past the bound of
// checks at once too; none of them is left waiting for a later connection.
TEST(ServerTest, ABurstOfConnectionsIsServedWhole) {
    InProcessServer server({60000, 60000, 10000});
    const std::string request =
        "GET /logs HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    std::vector<int> burst;
    for (std::size_t i = 0; i < server.config.maxPendingChecks + 36; ++i) {
        burst.push_back(connectTo(server.port, request));
        ASSERT_GE(burst.back(), 0) << i;
    }
    for (std::size_t i = 0; i < burst.size(); ++i) {
        std::string received;
        EXPECT_TRUE(closedByServer(burst[i], &received)) << i;
        EXPECT_EQ(received.rfind("HTTP/1.1 200 OK", 0), 0u) << i << ": " << received;
    }
}

// A client that asks to close but has sent more than its request still gets its reply and a
// clean end, not a reset: the server lingers only then. The request fills the first read
// exactly, so what follows is still unread in the system's buffer.
TEST(ServerTest, AClosingClientThatSentMoreGetsItsReplyAndACleanEnd) {
    InProcessServer server({60000, 60000, 10000});
    std::string request = "GET /logs HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX-Pad: ";
    request.append(1024 - request.size() - 4, 'p').append("\r\n\r\n");
    ASSERT_EQ(request.size(), 1024u);
    int fd = connectTo(server.port, request + std::string(16 * 1024, 'x'));
    ASSERT_GE(fd, 0);
    std::string received;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        received.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(n, 0) << std::strerror(errno);
    EXPECT_EQ(received.rfind("HTTP/1.1 200 OK", 0), 0u) << received;
    ::close(fd);
}

os::Ipv4Endpoint endpointOf(int fd, bool peer) {
    sockaddr_in addr{};
    socklen_t length = sizeof addr;
    if (peer) {
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    } else {
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    }
    return {addr.sin_addr.s_addr, ntohs(addr.sin_port)};
}

// The account of a loopback connection's client end is the account that made its socket.
TEST(OwnerLookupTest, NamesTheAccountOfTheClientEnd) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    int port = endpointOf(listener, false).port;

    int client = connectTo(port, "");
    int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted, 0);
    os::Ipv4Endpoint clientEnd = endpointOf(accepted, true);
    os::Ipv4Endpoint serverEnd = endpointOf(accepted, false);
    auto found = os::tcpClient(clientEnd, serverEnd);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->sid, ownSid());
    EXPECT_EQ(found->origin, "account " + ownSid());

    // Only the exact connection: not the listener on the same port, not a port nobody uses.
    EXPECT_FALSE(os::tcpClient({clientEnd.address, static_cast<std::uint16_t>(port)}, serverEnd));
    EXPECT_FALSE(os::tcpClient({clientEnd.address, 1}, serverEnd));
    ::close(client);
    ::close(accepted);

    if (::geteuid() == 0) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(100);
            }
            int fd = connectTo(port, "");
            char done = fd >= 0 ? 1 : 0;
            ssize_t ignored = ::write(ready[1], &done, 1);
            (void)ignored;
            ::pause();
            ::_exit(0);
        }
        char done = 0;
        ASSERT_EQ(::read(ready[0], &done, 1), 1);
        int other = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        auto foreign = os::tcpClient(endpointOf(other, true), endpointOf(other, false));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_TRUE(foreign);
        EXPECT_EQ(foreign->sid, "S-1-22-1-65534");
        ::close(other);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ::close(listener);
}

}  // namespace
}  // namespace velquin::helper::testing
