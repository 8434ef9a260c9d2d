// The stand-in core's mixed port as a TLS handshake meets it: each side sends its flight in two
// writes, the second only after the first has arrived, so the relay forwards them as two small
// writes. A relay that leaves Nagle on holds the second until the far end's delayed
// acknowledgement (about 40 ms on Linux). The peer is the same exchange with no relay between.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "tools/fake-core/mixed_proxy.h"

namespace {

// Both sizes are far below a loopback segment on Linux, so each piece is a small write, the kind
// Nagle holds back while earlier data is unacknowledged.
constexpr size_t kClientPiece = 300;
constexpr size_t kServerPiece = 1400;

// Sole owner of a descriptor, with -1 for none. It can be moved but not copied, since two owners
// would close the same number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    // The source is left at -1, so its destructor closes nothing.
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    // Swapping hands the old descriptor to `other`, whose destructor closes it; moving an object
    // onto itself changes nothing.
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Ends the connection in both directions but keeps the descriptor open. A thread blocked on it
    // wakes up, and the number can't be given to another socket while that thread still uses it.
    void shutdownBoth() const { ::shutdown(fd_, SHUT_RDWR); }

private:
    int fd_;
};

// Turns Nagle off at the endpoints, so that a delay between two pieces can only come from what
// lies between them.
void setNoDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// `send` may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a write to a closed connection into an error return instead of a SIGPIPE that would end
// the process. On false, part of the data may already have gone out.
bool writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
        if (w <= 0) {
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Reads until `n` bytes are there, however TCP has split them. A return of 0 means the peer has
// closed, and that counts as a failure even after some bytes have arrived.
bool readExactly(int fd, char* data, size_t n) {
    while (n > 0) {
        const ssize_t r = ::recv(fd, data, n, 0);
        if (r <= 0) {
            return false;
        }
        data += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

Fd loopbackSocket() {
    Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
    if (fd.get() < 0) {
        throw std::runtime_error("socket");
    }
    return fd;
}

sockaddr_in loopback(uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// If connecting fails, the exception destroys `fd`, which closes the socket.
Fd dial(uint16_t port) {
    Fd fd = loopbackSocket();
    const sockaddr_in addr = loopback(port);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        throw std::runtime_error("connect");
    }
    setNoDelay(fd.get());  // as TLS clients do
    return fd;
}

// Steps of one exchange, so that each side writes its second piece only once the first landed.
struct Steps {
    // Each counter holds the last round that reached its step. 0 means none yet, which is why both
    // sides count rounds from 1.
    std::atomic<uint64_t> serverHasFirst{0};
    std::atomic<uint64_t> clientHasFirst{0};

    // The store comes before the notification, so a woken waiter finds the new value. Waking one
    // is enough, as each counter has a single waiting thread.
    static void post(std::atomic<uint64_t>& step, uint64_t round) {
        step.store(round, std::memory_order_release);
        step.notify_one();
    }
    // Returns at once if the step was already posted. For round 3 with the counter at 2, it sleeps
    // until the value is no longer 2, then compares again.
    static void await(const std::atomic<uint64_t>& step, uint64_t round) {
        for (uint64_t seen = step.load(std::memory_order_acquire); seen < round;
             seen = step.load(std::memory_order_acquire)) {
            step.wait(seen, std::memory_order_acquire);
        }
    }
};

// A loopback server of one connection answering each two-piece flight with its own.
class FlightServer {
public:
    // Binds to port 0, so the system picks a free port, and reads it back for `port()`. The socket
    // listens before the thread starts, so a client can connect even if `serve()` has not reached
    // `accept` yet.
    explicit FlightServer(Steps& steps) : steps_(steps), listener_(loopbackSocket()) {
        const sockaddr_in addr = loopback(0);
        if (::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_.get(), 1) != 0) {
            throw std::runtime_error("listen");
        }
        sockaddr_in bound{};
        socklen_t len = sizeof bound;
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&bound), &len);
        port_ = ntohs(bound.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    FlightServer(const FlightServer&) = delete;
    FlightServer& operator=(const FlightServer&) = delete;
    // The shutdown wakes a thread still waiting in `accept`. One already serving returns only when
    // its connection ends, so the client's side must be closed for the join to finish.
    ~FlightServer() {
        listener_.shutdownBoth();
        thread_.join();
    }
    uint16_t port() const { return port_; }

private:
    void serve() {
        Fd conn(::accept(listener_.get(), nullptr, nullptr));
        if (conn.get() < 0) {
            return;
        }
        setNoDelay(conn.get());
        std::string in(kClientPiece, '\0');
        const std::string out(kServerPiece, 's');
        for (uint64_t round = 1;; ++round) {
            if (!readExactly(conn.get(), in.data(), in.size())) {
                return;
            }
            // Lets the client send its second piece, now that the first has been read here.
            Steps::post(steps_.serverHasFirst, round);
            if (!readExactly(conn.get(), in.data(), in.size()) ||
                !writeAll(conn.get(), out.data(), out.size())) {
                return;
            }
            // The second piece is held until the client has read the first; otherwise the two
            // could be merged on the way and the exchange would no longer test two small writes.
            Steps::await(steps_.clientHasFirst, round);
            if (!writeAll(conn.get(), out.data(), out.size())) {
                return;
            }
        }
    }

    // Held by reference, so the steps must outlive the server and its thread.
    Steps& steps_;
    Fd listener_;
    uint16_t port_ = 0;
    std::thread thread_;
};

// The stand-in core's mixed proxy on its own thread, on a free loopback port.
class Relay {
public:
    Relay() : proxy_(io_, {}) {
        // The proxy starts before any thread runs `io_`, so no handler runs at the same time as
        // this call.
        proxy_.start("127.0.0.1", 0, {});
        thread_ = std::thread([this] { io_.run(); });
    }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;
    ~Relay() {
        // The stop is posted so that it runs on the thread that runs the proxy's handlers, not
        // beside them. The join then makes sure that thread is done before the members are
        // destroyed.
        boost::asio::post(io_, [this] {
            proxy_.stop();
            io_.stop();
        });
        thread_.join();
    }
    uint16_t port() const { return proxy_.port(); }

private:
    // Declared before the proxy that is built on it, and so destroyed after it.
    boost::asio::io_context io_;
    fakecore::MixedProxy proxy_;
    std::thread thread_;
};

Fd tunnel(uint16_t relayPort, uint16_t targetPort) {
    Fd fd = dial(relayPort);
    const std::string target = "127.0.0.1:" + std::to_string(targetPort);
    const std::string request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n";
    if (!writeAll(fd.get(), request.data(), request.size())) {
        throw std::runtime_error("CONNECT");
    }
    std::string head;
    char c = 0;
    // Reads one byte at a time so as to stop right after the blank line; a larger read could
    // swallow the first bytes of the tunnel itself. It also stops when the connection ends, and
    // the check below then sees whatever came.
    while (head.find("\r\n\r\n") == std::string::npos && readExactly(fd.get(), &c, 1)) {
        head.push_back(c);
    }
    if (head.rfind("HTTP/1.1 200", 0) != 0) {
        throw std::runtime_error("the relay refused the tunnel: " + head);
    }
    return fd;
}

void runFlights(benchmark::State& state, bool throughRelay) {
    Steps steps;
    // The order of declaration matters: destruction runs backwards, so the connection goes first,
    // then the relay, then the server, and the steps last.
    FlightServer server(steps);
    std::optional<Relay> relay;
    if (throughRelay) {
        relay.emplace();
    }
    Fd conn = throughRelay ? tunnel(relay->port(), server.port()) : dial(server.port());
    const std::string out(kClientPiece, 'c');
    std::string in(kServerPiece, '\0');
    uint64_t round = 0;
    for (auto _ : state) {
        ++round;
        bool ok = writeAll(conn.get(), out.data(), out.size());
        Steps::await(steps.serverHasFirst, round);
        ok = ok && writeAll(conn.get(), out.data(), out.size()) &&
             readExactly(conn.get(), in.data(), in.size());
        // Posted even when the reads failed: the server may be waiting for this round, and its
        // thread has to get out of that wait to be joined.
        Steps::post(steps.clientHasFirst, round);
        ok = ok && readExactly(conn.get(), in.data(), in.size());
        if (!ok) {
            state.SkipWithError("the exchange broke off");
            break;
        }
    }
    // Ends the server's pending read, so that `serve()` returns and its destructor can join.
    conn.shutdownBoth();
}

void BM_RelayTwoPieceFlights(benchmark::State& state) {
    runFlights(state, true);
}
void BM_DirectTwoPieceFlights(benchmark::State& state) {
    runFlights(state, false);
}

}  // namespace

// Wall time is what counts here: this thread mostly sleeps while others work, and its CPU time
// would not show a held-back write.
BENCHMARK(BM_RelayTwoPieceFlights)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DirectTwoPieceFlights)->Unit(benchmark::kMicrosecond)->UseRealTime();
