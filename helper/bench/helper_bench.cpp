// The helper's speed: /ping latency under 50 concurrent loopback clients, against the real
// service process and next to a one-thread epoll responder, and verifying a 50 MB core next to
// the fastest command-line hash of the same file.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/spawn.h"
#include "helper/src/service/peer.h"

namespace {

namespace fs = std::filesystem;
using velquin::helper::digestCoreImage;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string digestOf(const fs::path& p) {
    auto image = velquin::helper::os::openCoreImage(p);
    return digestCoreImage(*image);
}

// The helper in its foreground service mode, from a folder of its own.
class Service {
public:
    Service() {
        std::string tmpl = (fs::temp_directory_path() / "velquin-helper-bench.XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            throw std::runtime_error("mkdtemp");
        }
        dir_ = tmpl;
        fs::copy_file(VELQUIN_HELPER_BINARY, dir_ / "VelquinHelperService");
        fs::copy_file(VELQUIN_HELPER_BENCH_CORE, dir_ / "VelquinCore.exe");
        digest_ = digestOf(dir_ / "VelquinCore.exe");
        std::string sid = "S-1-22-1-" + std::to_string(::geteuid());
        std::string exe = (dir_ / "VelquinHelperService").string();
        std::string runtime = (dir_ / "run").string();
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!base::tieToParent(parent))
                ::_exit(127);
            ::setenv("VELQUIN_HELPER_RUNTIME_DIR", runtime.c_str(), 1);
            ::execl(exe.c_str(), exe.c_str(), "--owner-sid", sid.c_str(), nullptr);
            ::_exit(127);
        }
        fs::path port = dir_ / "run" / "Runtime" / "Port";
        for (int i = 0; i < 500 && !fs::exists(port); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        port_ = std::stoi(readFile(port));
    }
    ~Service() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        fs::remove_all(dir_);
    }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::string& digest() const { return digest_; }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string digest_;
};

int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        throw std::runtime_error("connect");
    }
    return fd;
}

// Sends one request and reads its whole reply (the length from Content-Length).
bool roundTrip(int fd, const std::string& request) {
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        return false;
    }
    std::string data;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return false;
        }
        data.append(buffer, static_cast<std::size_t>(n));
        auto end = data.find("\r\n\r\n");
        if (end == std::string::npos) {
            continue;
        }
        auto cl = data.find("Content-Length: ");
        std::size_t length = cl == std::string::npos ? 0 : std::stoul(data.substr(cl + 16));
        if (data.size() >= end + 4 + length) {
            return data.compare(0, 12, "HTTP/1.1 200") == 0;
        }
    }
}

// The peer of the helper's figures: a loopback server that answers every request at once with
// a reply of the /ping reply's shape, all connections on one thread waiting in epoll. It shows
// what this machine and this client harness cost by themselves in the same run, served the
// cheapest way there is. Like the helper it is a process of its own: a thread of the
// benchmark's process would switch with the clients without changing address spaces, which
// the helper cannot do.
class PeerServer {
public:
    PeerServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 128) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
            throw std::runtime_error("peer listen");
        }
        port_ = ntohs(addr.sin_port);
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = listener_;
        if (epoll_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &ev) != 0) {
            throw std::runtime_error("peer epoll");
        }
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0) {
            throw std::runtime_error("peer fork");
        }
        if (pid_ == 0) {
            if (!base::tieToParent(parent))
                ::_exit(127);
            run();
            ::_exit(0);
        }
        ::close(epoll_);
        ::close(listener_);
    }
    ~PeerServer() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }

private:
    void run() {
        const std::string body = "/tmp/velquin-helper-bench.XXXXXX/VelquinHelperService";
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
            "x-brantel-helper-protocol: 8\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body;
        std::unordered_map<int, std::string> pending;
        std::array<epoll_event, 64> events{};
        char buffer[4096];
        for (;;) {
            int ready = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), -1);
            if (ready < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            for (int i = 0; i < ready; ++i) {
                const int fd = events[static_cast<std::size_t>(i)].data.fd;
                if (fd == listener_) {
                    for (int client; (client = ::accept4(listener_, nullptr, nullptr,
                                                         SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
                        int one = 1;
                        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                        epoll_event ev{};
                        ev.events = EPOLLIN;
                        ev.data.fd = client;
                        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, client, &ev);
                        pending[client];
                    }
                    continue;
                }
                std::string& data = pending[fd];
                bool close = false;
                for (;;) {
                    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n > 0) {
                        data.append(buffer, static_cast<std::size_t>(n));
                        continue;
                    }
                    close = n == 0 || (errno != EAGAIN && errno != EINTR);
                    break;
                }
                // The replies are small: a loopback socket's send buffer takes each whole.
                for (auto end = data.find("\r\n\r\n"); !close && end != std::string::npos;
                     end = data.find("\r\n\r\n")) {
                    close = std::string_view(data).substr(0, end).find("Connection: close") !=
                            std::string_view::npos;
                    data.erase(0, end + 4);
                    if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) !=
                        static_cast<ssize_t>(reply.size())) {
                        close = true;
                    }
                }
                if (close) {
                    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
                    ::close(fd);
                    pending.erase(fd);
                }
            }
        }
    }

    int listener_ = -1;
    int epoll_ = -1;
    int port_ = 0;
    pid_t pid_ = -1;
};

// The processor time all threads of a process have used so far, in nanoseconds: the server's
// own cost of the pings, which a machine busy with other work changes far less than latency.
double processorNs(pid_t pid) {
    double total = 0;
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "schedstat");
        double ns = 0;
        if (in >> ns) {
            total += ns;
        }
    }
    return total;
}

Service& service() {
    static Service s;
    return s;
}

PeerServer& peer() {
    static PeerServer p;
    return p;
}

// A server under test: where it listens and the process whose processor time it uses.
struct Target {
    int port;
    pid_t pid;
};

// The pings of one round against one server: latencies in microseconds and the server's
// processor time in nanoseconds.
struct Pings {
    std::vector<double> latencies;
    double serverNs = 0;
    bool failed = false;

    double at(double q) const {
        return latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))];
    }
};

// 50 clients at once, 200 pings each; `into` gathers the rounds of one benchmark.
void pingRound(const Target& target, bool keepAlive, Pings& into) {
    const int clients = 50;
    const int perClient = 200;
    const std::string request = "GET /ping?coreSha256=" + service().digest() +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                (keepAlive ? "" : "Connection: close\r\n") + "\r\n";
    const double serverBefore = processorNs(target.pid);
    std::vector<std::vector<double>> latencies(clients);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // Every kept-alive client is connected and answered once before the first timed ping:
    // the figures are those of 50 clients at once, not of connections trickling in.
    std::latch ready(clients);
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            int fd = keepAlive ? connectTo(target.port) : -1;
            if (keepAlive && !roundTrip(fd, request)) {
                ++failures;
            }
            ready.arrive_and_wait();
            for (int i = 0; i < perClient; ++i) {
                auto t0 = std::chrono::steady_clock::now();
                if (!keepAlive) {
                    fd = connectTo(target.port);
                }
                if (!roundTrip(fd, request)) {
                    ++failures;
                }
                if (!keepAlive) {
                    ::close(fd);
                }
                latencies[c].push_back(
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                        .count());
            }
            if (keepAlive) {
                ::close(fd);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    into.serverNs += processorNs(target.pid) - serverBefore;
    into.failed = into.failed || failures != 0;
    for (auto& l : latencies) {
        into.latencies.insert(into.latencies.end(), l.begin(), l.end());
    }
}

void report(benchmark::State& state, Pings& pings, const std::string& prefix) {
    std::sort(pings.latencies.begin(), pings.latencies.end());
    state.counters[prefix + "p50_us"] = pings.at(0.50);
    state.counters[prefix + "p99_us"] = pings.at(0.99);
    // Per ping, as the peer pays it too: the whole server process, every thread.
    state.counters[prefix + "server_cpu_us"] =
        pings.serverNs / 1000.0 / static_cast<double>(pings.latencies.size());
}

// The peer's figures alone.
void peerPings(benchmark::State& state, bool keepAlive) {
    Pings pings;
    for (auto _ : state) {
        pingRound({peer().port(), peer().pid()}, keepAlive, pings);
    }
    if (pings.failed) {
        state.SkipWithError("a ping failed");
        return;
    }
    report(state, pings, "");
}

// The helper's figures, and their ratios to the peer's from rounds run in turn with the
// helper's, the order swapped every iteration: a machine busy with other work weighs on both
// alike, which it does not when one runs all its rounds before the other.
void helperPings(benchmark::State& state, bool keepAlive) {
    Pings helper;
    Pings other;
    bool helperFirst = true;
    for (auto _ : state) {
        if (helperFirst) {
            pingRound({service().port(), service().pid()}, keepAlive, helper);
        }
        pingRound({peer().port(), peer().pid()}, keepAlive, other);
        if (!helperFirst) {
            pingRound({service().port(), service().pid()}, keepAlive, helper);
        }
        helperFirst = !helperFirst;
    }
    if (helper.failed || other.failed) {
        state.SkipWithError("a ping failed");
        return;
    }
    report(state, helper, "");
    report(state, other, "peer_");
    state.counters["p50_over_peer"] = helper.at(0.50) / other.at(0.50);
    state.counters["p99_over_peer"] = helper.at(0.99) / other.at(0.99);
}

void BM_Ping50ClientsKeepAlive(benchmark::State& state) {
    helperPings(state, true);
}
void BM_Ping50ClientsNewConnection(benchmark::State& state) {
    helperPings(state, false);
}
void BM_PeerPing50ClientsKeepAlive(benchmark::State& state) {
    peerPings(state, true);
}
void BM_PeerPing50ClientsNewConnection(benchmark::State& state) {
    peerPings(state, false);
}
BENCHMARK(BM_Ping50ClientsKeepAlive)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerPing50ClientsKeepAlive)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Ping50ClientsNewConnection)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PeerPing50ClientsNewConnection)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

bool kept() {
    const char* keep = std::getenv("VELQUIN_HELPER_BENCH_CORE_FILE");
    return keep && *keep;
}

// VELQUIN_HELPER_BENCH_CORE_FILE names a file to keep (made when missing), so that
// a command-line hash can be timed on the very same bytes from the shell.
const fs::path& bigCore() {
    static fs::path path = [] {
        const char* keep = std::getenv("VELQUIN_HELPER_BENCH_CORE_FILE");
        fs::path p = keep && *keep ? fs::path(keep)
                                   : fs::temp_directory_path() / ("velquin-helper-bench-core-" +
                                                                  std::to_string(::getpid()));
        if (keep && *keep && fs::exists(p)) {
            return p;
        }
        std::mt19937_64 rng(42);
        std::vector<std::uint64_t> block(1 << 16);
        std::ofstream out(p, std::ios::binary);
        for (int i = 0; i < 100; ++i) {  // 100 x 512 KiB = 50 MiB
            for (auto& v : block) {
                v = rng();
            }
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(block.size() * 8));
        }
        out.close();
        return p;
    }();
    // Made after `path`, so gone before it: an exit handler registered while `path` was being
    // made would run after `path` is destroyed and leave the file behind.
    static const struct Removal {
        fs::path made;
        ~Removal() {
            std::error_code ignored;
            if (!made.empty())
                fs::remove(made, ignored);
        }
    } removal{kept() ? fs::path() : path};
    return path;
}

// What the start road does: stream the file through SHA-256 in large reads, keeping the sealed
// copy that is then started.
void BM_VerifyCore50MB(benchmark::State& state) {
    const fs::path& p = bigCore();
    for (auto _ : state) {
        benchmark::DoNotOptimize(digestOf(p));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(p)));
}
BENCHMARK(BM_VerifyCore50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: OpenSSL's command, the fastest hash at hand here (coreutils' sha256sum takes
// about three times as long); its process start is a few milliseconds of the figure.
void BM_OpensslDgst50MB(benchmark::State& state) {
    const fs::path& p = bigCore();
    std::string command = "openssl dgst -sha256 '" + p.string() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("openssl dgst failed");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(p)));
}
BENCHMARK(BM_OpensslDgst50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
