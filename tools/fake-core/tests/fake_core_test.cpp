// Drives the real fake-core program over its pipe, as the app does, and sends real traffic
// through its mixed proxy.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/scoped_temp_dir.h"
#include "platform/posix/pipe_path.h"
#include "tools/fake-core/yaml_json.h"

// Each process-level test starts the core program on a local stream socket, accepts its connection
// and exchanges length-prefixed JSON frames with it. CoreSession owns the scratch folder, the
// listening socket, the connection and the child process, and it keeps events that arrive while a
// test waits for an answer. A usual test accepts the connection, calls core.init, then
// config.setup and listener.start, and after that sends traffic to the mixed port. TestServer
// plays the origin on loopback, so a reply shows which request line came through. One test repeats
// part of this in a forked child whose DNS lookups end in a socket that the test reads. The last
// two tests call the YAML and pipe name helpers without starting a process.
extern char** environ;

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// A closed or failed descriptor also counts as readable, because poll reports it with a positive
// result. The read that follows then tells data from the end of the stream.
bool waitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// Loops because a stream socket may hand over fewer bytes than asked for. The time limit applies
// to each wait and not to the whole read, so a slow sender can take longer than ms in total.
// Returns false on a timeout, an error or the end of the stream, and the buffer may then be partly
// filled.
bool readExact(int fd, void* data, size_t n, int ms) {
    auto* p = static_cast<char*>(data);
    while (n > 0) {
        if (!waitReadable(fd, ms)) {
            return false;
        }
        ssize_t got = ::read(fd, p, n);
        if (got <= 0) {
            return false;
        }
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// Returns nothing because gtest's ASSERT macros need a void function. A failed write leaves this
// function only; the caller goes on and sees the failure in its next read or check.
void writeAll(int fd, const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + off, bytes.size() - off);
        ASSERT_GT(w, 0);
        off += static_cast<size_t>(w);
    }
}

// Binds to port 0 so that the system picks a port, reads the choice back with getsockname, then
// closes the socket so that the core can bind the same port later.
uint16_t freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    uint16_t port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// Returns a connected descriptor that the caller closes, or -1 when the connection is refused. The
// first test uses the -1 to prove that the listener has stopped.
int connectTcp(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A loopback server that answers every connection with a fixed HTTP response after reading
// the request head (it also echoes the request line in the body, to show what arrived).
class TestServer {
public:
    // The socket is listening before the thread starts, so a client may connect as soon as the
    // constructor returns, even if serve has not reached accept yet.
    TestServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // Shutting the listening socket down makes a blocked accept return with an error, which ends
    // serve and lets the join finish.
    ~TestServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    uint16_t port() const { return port_; }

private:
    // Connections are handled one after another on a single thread. A client that sends nothing
    // holds the next one up for as long as 5 seconds, until the wait for its request head gives
    // up.
    void serve() {
        for (;;) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) {
                return;
            }
            std::string head;
            char ch;
            while (head.find("\r\n\r\n") == std::string::npos && waitReadable(c, 5000) &&
                   ::read(c, &ch, 1) == 1) {
                head.push_back(ch);
            }
            // Without a line break in the head, find returns npos and substr takes everything that
            // was read, so a client that sent nothing still gets an answer with an empty request
            // line.
            std::string first = head.substr(0, head.find("\r\n"));
            std::string body = "hello from origin: " + first;
            // Content-Length is counted from the finished body, and the connection is closed after
            // it, which is what lets readAllFrom stop without parsing HTTP.
            std::string resp = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body;
            (void)!::write(c, resp.data(), resp.size());
            ::close(c);
        }
    }
    int fd_;
    uint16_t port_;
    std::thread thread_;
};

// Collects bytes until the peer closes, a read fails or nothing arrives for 5 seconds. Against a
// peer that keeps the connection open it still returns what it has, only later.
std::string readAllFrom(int fd) {
    std::string out;
    char buf[4096];
    while (waitReadable(fd, 5000)) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// The app's side of the pipe: serves the socket, starts the core, talks to it.
using Env = std::map<std::string, std::string>;

class CoreSession {
public:
    // The order matters: the folder must exist and VELQUIN_IPC_DIR must be set before the socket
    // path is worked out, and the socket must be listening before the core is spawned, since the
    // core connects on its own. Setting the variable in this process also passes it on, because
    // the child's environment is copied from environ afterwards.
    explicit CoreSession(Env env = {}) {
        fs::create_directories(root_ / "ipc");
        fs::permissions(root_ / "ipc", fs::perms::owner_all);
        home_ = root_ / "home";
        pipeName_ = std::string(platform::posix::kPipePrefix) +
                    "BrantelCore_0123456789abcdef0123456789abcdef";
        ::setenv("VELQUIN_IPC_DIR", (root_ / "ipc").c_str(), 1);
        auto path = platform::posix::pipeSocketPath(pipeName_);
        listenFd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The address was zeroed and one byte less than its size is copied, so the path stays
        // terminated whatever its length.
        std::strncpy(addr.sun_path, path->c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::listen(listenFd_, 1);

        // The strings are gathered completely before pointers to them are taken. A push_back after
        // that could move them and leave envp pointing at freed memory.
        std::vector<std::string> envStrings;
        for (char** e = environ; *e != nullptr; ++e) {
            envStrings.emplace_back(*e);
        }
        for (const auto& [k, v] : env) {
            envStrings.push_back(k + "=" + v);
        }
        std::vector<char*> envp;
        for (auto& s : envStrings) {
            envp.push_back(s.data());
        }
        // posix_spawn finds the end of the environment by this null entry, as it does for argv.
        envp.push_back(nullptr);
        std::string exe = FAKE_CORE_PATH;
        std::vector<char*> argv = {exe.data(), pipeName_.data(), nullptr};
        EXPECT_EQ(::posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    }

    ~CoreSession() {
        if (conn_ >= 0) {
            ::close(conn_);
        }
        ::close(listenFd_);
        // A process that waitExit has already collected is left alone, since the system may have
        // given its pid to another process. Otherwise the core is killed and waited for, so that
        // no child outlives its test.
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Accepts the core's connection; returns the peer's pid, or -1 when none came in time.
    pid_t accept(int ms = 10000) {
        if (!waitReadable(listenFd_, ms)) {
            return -1;
        }
        // The connection is kept in conn_ for the frame functions, so accept has to succeed before
        // any call. SO_PEERCRED then reports the process at the other end, which a test can
        // compare with the spawned pid.
        conn_ = ::accept(listenFd_, nullptr, nullptr);
        ucred cred{};
        socklen_t len = sizeof cred;
        ::getsockopt(conn_, SOL_SOCKET, SO_PEERCRED, &cred, &len);
        return cred.pid;
    }

    // A frame is a four-byte length followed by that many bytes of JSON text. Both go out in one
    // string, so the header is never sent without a body behind it.
    void sendFrame(const Json& j) {
        std::string body = j.dump();
        writeAll(conn_,
                 platform::posix::encodeFrameHeader(static_cast<uint32_t>(body.size())) + body);
    }

    // Gives nullopt on a timeout and also when the core has closed the connection. Header and body
    // each get the full ms. Text that is not JSON makes parse throw, which fails the test.
    std::optional<Json> readFrame(int ms = 10000) {
        unsigned char header[4];
        if (!readExact(conn_, header, 4, ms)) {
            return std::nullopt;
        }
        std::string body(platform::posix::decodeFrameHeader(header), '\0');
        if (!readExact(conn_, body.data(), body.size(), ms)) {
            return std::nullopt;
        }
        return Json::parse(body);
    }

    // Sends a call and returns its response; events that arrive meanwhile are kept.
    Json call(const std::string& method, Json args = nullptr) {
        // Ids are strings counted from "1" within a session, so an answer can be matched to its
        // call.
        std::string id = std::to_string(++nextId_);
        sendFrame(Json{{"id", id}, {"method", method}, {"arguments", args}});
        for (;;) {
            auto frame = readFrame();
            if (!frame) {
                ADD_FAILURE() << "no answer to " << method;
                return nullptr;
            }
            // A frame with a method comes from the core's side and carries events. It is stored,
            // because a later waitEvent may ask for something that happened during this call.
            if (frame->contains("method")) {
                collectEvents(*frame);
                continue;
            }
            // An answer with another id is dropped and the loop reads on.
            if (frame->value("id", "") == id) {
                return *frame;
            }
        }
    }

    // For calls that are expected to succeed; tests that want the error use call. Indexing a
    // missing "result" creates a null, so an answer without a value reads as null, and so does the
    // null that call returns after a timeout.
    Json result(const std::string& method, Json args = nullptr) {
        Json r = call(method, std::move(args));
        EXPECT_FALSE(r.contains("error")) << method << ": " << r.dump();
        return r["result"];
    }

    // The arguments may be a single event or an array of them. Wrapping a single one in an array
    // lets one loop append both forms in the order they arrived.
    void collectEvents(const Json& call) {
        Json args = call["arguments"];
        if (!args.is_array()) {
            args = Json::array({args});
        }
        for (auto& e : args) {
            events_.push_back(e);
        }
    }

    // Reads frames until an event of the type arrives (or the time runs out).
    std::optional<Json> waitEvent(const std::string& type, int ms = 5000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            // Stored events are searched before the clock is looked at, so an event that came
            // during an earlier call is found without waiting. The match is removed, so a second
            // wait for the same type returns a later event, while other types stay stored.
            for (auto it = events_.begin(); it != events_.end(); ++it) {
                if ((*it)["type"] == type) {
                    Json e = *it;
                    events_.erase(it);
                    return e;
                }
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return std::nullopt;
            }
            // The remaining time is passed on, so a stream of unrelated events does not restart
            // the wait. Frames that are not events are dropped here, so this must not run while an
            // answer is still wanted.
            auto frame = readFrame(static_cast<int>(left.count()));
            if (!frame) {
                return std::nullopt;
            }
            if (frame->contains("method")) {
                collectEvents(*frame);
            }
        }
    }

    // Polls every 20 ms without blocking. The result is the exit status, or the negative signal
    // number if a signal ended the process, for example -9 for SIGKILL. -1000 means it was still
    // running when the time ran out and matches no signal.
    int waitExit(int ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1000;
    }

    // The temporary stream is closed before the path is returned, so the core can read the whole
    // text at once. An existing file of the same name is replaced, which the loop over bad
    // configurations relies on.
    fs::path writeFile(const std::string& name, const std::string& text) {
        fs::create_directories(root_);
        auto p = root_ / name;
        std::ofstream(p) << text;
        return p;
    }

    pid_t pid() const { return pid_; }
    const fs::path& home() const { return home_; }
    int connection() const { return conn_; }

private:
    // Declared before root_, which is initialised from it. Members are built in declaration order,
    // so swapping the two would read a folder that does not exist yet.
    base::ScopedTempDir temp_{"fake-core"};
    const fs::path root_ = temp_.path();
    fs::path home_;
    std::string pipeName_;
    int listenFd_ = -1;
    int conn_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int nextId_ = 0;
    std::vector<Json> events_;
};

// Sets no mixed port, so a test that needs one adds it through the overlay. Its two proxies and
// two groups are the counts the first traffic test expects from profile.base.
const char* kProfile = R"(proxies:
  - {name: "node-a", type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: x}
  - {name: "node-b", type: trojan, server: 127.0.0.1, port: 2, password: y}
proxy-groups:
  - name: PROXY
    type: select
    proxies: [node-a, node-b, DIRECT]
  - name: AUTO
    type: url-test
    proxies: [node-a, node-b]
rules:
  - DOMAIN-SUFFIX,example.test,PROXY
)";

TEST(FakeCore, ConnectsAsTheStartedProcessAndInitialises) {
    CoreSession core;
    EXPECT_EQ(core.accept(), core.pid());
    EXPECT_EQ(core.result("core.initialized"), false);
    EXPECT_TRUE(
        core.result("core.init", {{"home-dir", core.home().string()}, {"version", 10}}).is_null());
    EXPECT_EQ(core.result("core.initialized"), true);

    // An unknown method gets an answer with an error code, so the caller is not left waiting.
    Json unknown = core.call("probe.services");
    ASSERT_TRUE(unknown.contains("error"));
    EXPECT_EQ(unknown["error"]["code"], "unsupported_method");
}

TEST(FakeCore, SetupWithBaseCarriesRealTrafficThroughTheMixedPort) {
    TestServer origin;
    CoreSession core;
    ASSERT_GT(core.accept(), 0);
    core.result("core.init", {{"home-dir", core.home().string()}, {"version", 10}});
    // Requested before any traffic, because the test waits for a log event further down.
    core.result("log.start");
    auto profile = core.writeFile("profile.yaml", kProfile);

    Json base = core.result("profile.base", {{"path", profile.string()}});
    EXPECT_EQ(base["proxies"], 2);
    EXPECT_EQ(base["proxy-groups"], 2);
    EXPECT_EQ(base["fallback-target"], "PROXY");
    EXPECT_EQ(base["digest"].get<std::string>().size(), 64u);

    uint16_t port = freePort();
    // The port is known only at run time, so it goes into the overlay and the profile file stays
    // as it is.
    std::string overlay = "mixed-port: " + std::to_string(port) + "\nmode: rule\n";
    core.result("config.setup",
                {{"base",
                  {{"path", profile.string()},
                   {"overlay", overlay},
                   {"fallback-target", "PROXY"},
                   {"default-rules", Json::array({"GEOIP,LAN,DIRECT,no-resolve"})}}},
                 {"selected-map", {{"PROXY", "node-b"}}},
                 {"options", Json::object()}});
    core.result("listener.start");
    ASSERT_TRUE(core.waitEvent("routeChanged"));

    Json proxies = core.result("proxy.list");
    EXPECT_EQ(proxies["proxies"]["PROXY"]["type"], "Selector");
    // node-b is second in the group's list, so seeing it here shows that selected-map was applied
    // and not just the list order.
    EXPECT_EQ(proxies["proxies"]["PROXY"]["now"], "node-b");
    EXPECT_EQ(proxies["proxies"]["AUTO"]["type"], "URLTest");
    EXPECT_EQ(proxies["proxies"]["node-a"]["type"], "Shadowsocks");
    // The group stands on node-b, so the first selection changes it and the same selection again
    // does not.
    EXPECT_EQ(
        core.result("proxy.select", {{"group-name", "PROXY"}, {"proxy-name", "node-a"}})["changed"],
        true);
    EXPECT_EQ(
        core.result("proxy.select", {{"group-name", "PROXY"}, {"proxy-name", "node-a"}})["changed"],
        false);

    // HTTP CONNECT
    int fd = connectTcp(port);
    ASSERT_GE(fd, 0);
    std::string target = "127.0.0.1:" + std::to_string(origin.port());
    writeAll(fd, "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
    std::string established;
    char ch;
    // Reads one byte at a time to stop exactly at the blank line. Whatever follows belongs to the
    // tunnel and has to stay in the socket for the later read.
    while (established.find("\r\n\r\n") == std::string::npos && readExact(fd, &ch, 1, 5000)) {
        established.push_back(ch);
    }
    EXPECT_EQ(established.rfind("HTTP/1.1 200", 0), 0u) << established;
    writeAll(fd, "GET /tunnel HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(readAllFrom(fd).find("hello from origin: GET /tunnel"), std::string::npos);
    ::close(fd);

    // Plain HTTP proxying rewrites the absolute URI to its path.
    fd = connectTcp(port);
    writeAll(fd, "GET http://" + target + "/plain HTTP/1.1\r\nHost: " + target +
                     "\r\nProxy-Connection: keep-alive\r\n\r\n");
    EXPECT_NE(readAllFrom(fd).find("hello from origin: GET /plain HTTP/1.1"), std::string::npos);
    ::close(fd);

    // SOCKS5 with an IPv4 address.
    fd = connectTcp(port);
    // The explicit length keeps the trailing zero byte, which a plain C string would lose. The
    // greeting says version 5, one method offered, and that method is 0, no authentication.
    writeAll(fd, std::string("\x05\x01\x00", 3));
    char reply[10];
    ASSERT_TRUE(readExact(fd, reply, 2, 5000));
    EXPECT_EQ(reply[1], 0);
    // Version 5, connect, a reserved zero, address type 1 for IPv4, then 127.0.0.1. The port
    // follows with its high byte first: 8080 is 0x1F90 and goes out as 0x1F, 0x90.
    std::string req("\x05\x01\x00\x01\x7f\x00\x00\x01", 8);
    req.push_back(static_cast<char>(origin.port() >> 8));
    req.push_back(static_cast<char>(origin.port() & 0xFF));
    writeAll(fd, req);
    // A reply with an IPv4 address is ten bytes: four of header, four of address and two of port.
    // Its second byte is 0 on success. Reading all ten keeps them out of the origin's answer.
    ASSERT_TRUE(readExact(fd, reply, 10, 5000));
    EXPECT_EQ(reply[1], 0);
    writeAll(fd, "GET /socks HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(readAllFrom(fd).find("hello from origin: GET /socks"), std::string::npos);
    ::close(fd);

    // All three requests above went to the same origin port, so whichever of their events comes
    // first passes the check. The port is compared as a string because that is how the event
    // carries it.
    auto request = core.waitEvent("request");
    ASSERT_TRUE(request);
    EXPECT_EQ((*request)["data"]["metadata"]["destinationPort"], std::to_string(origin.port()));
    EXPECT_TRUE(core.waitEvent("log"));
    Json total = core.result("traffic.total", {{"only-proxy", false}});
    EXPECT_GT(total["up"].get<int64_t>(), 0);
    EXPECT_GT(total["down"].get<int64_t>(), 0);

    // The test URL is the origin on loopback here, unlike the outside URL used in the delay tests
    // below. A positive value is a measured delay; failures come back as negative numbers.
    Json delay = core.result(
        "proxy.testDelay",
        {{"proxy-name", "node-a"}, {"test-url", "http://" + target + "/"}, {"timeout", 2000}});
    EXPECT_GT(delay["value"].get<int64_t>(), 0);

    core.result("listener.stop");
    EXPECT_LT(connectTcp(port), 0);
}

TEST(FakeCore, MixedPortAuthenticationRefusesWrongCredentials) {
    TestServer origin;
    CoreSession core;
    ASSERT_GT(core.accept(), 0);
    core.result("core.init", {{"home-dir", core.home().string()}, {"version", 10}});
    uint16_t port = freePort();
    auto profile = core.writeFile("p.yaml", "mixed-port: " + std::to_string(port) + "\n");
    core.result(
        "config.setup",
        {{"base", {{"path", profile.string()}, {"overlay", ""}, {"fallback-target", "DIRECT"}}},
         {"selected-map", Json::object()},
         {"options", Json::object()}});
    // The credentials are set after the setup and before the listener starts, so the first
    // connection already meets them.
    core.result("config.update", {{"authentication", Json::array({"user:secret"})}});
    core.result("listener.start");
    std::string target = "127.0.0.1:" + std::to_string(origin.port());

    int fd = connectTcp(port);
    writeAll(fd, "CONNECT " + target + " HTTP/1.1\r\n\r\n");
    // The request carries no Proxy-Authorization header, so the proxy must answer 407 itself and
    // not pass the request on.
    EXPECT_EQ(readAllFrom(fd).rfind("HTTP/1.1 407", 0), 0u);
    ::close(fd);

    fd = connectTcp(port);  // "user:secret" in base64
    writeAll(fd, "GET http://" + target +
                     "/auth HTTP/1.1\r\nProxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n\r\n");
    EXPECT_NE(readAllFrom(fd).find("GET /auth"), std::string::npos);
    ::close(fd);

    fd = connectTcp(port);  // SOCKS5 without the user/password method is refused
    writeAll(fd, std::string("\x05\x01\x00", 3));
    char reply[2];
    ASSERT_TRUE(readExact(fd, reply, 2, 5000));
    // 0xFF is the SOCKS5 answer for no acceptable method. Where char is signed, the raw byte would
    // compare as -1, hence the cast.
    EXPECT_EQ(static_cast<unsigned char>(reply[1]), 0xFF);
    ::close(fd);
}

TEST(FakeCore, MixedPortResolvesTheOperatorDoublesNames) {
    // The double's host names resolve only through the client's own table; traffic the client
    // sends through the mixed port must reach them as well.
    TestServer origin;
    base::ScopedTempDir operatorDir{"fake-core-operator"};
    std::ofstream(operatorDir.path() / "operator.json")
        << Json{{"resolve", {"www.velquin.test:" + std::to_string(origin.port()) + ":127.0.0.1"}}}
               .dump();
    CoreSession core(Env{{"VELQUIN_OPERATOR_DIR", operatorDir.path().string()}});
    ASSERT_GT(core.accept(), 0);
    core.result("core.init", {{"home-dir", core.home().string()}, {"version", 10}});
    uint16_t port = freePort();
    auto profile = core.writeFile("p.yaml", "mixed-port: " + std::to_string(port) + "\n");
    core.result(
        "config.setup",
        {{"base", {{"path", profile.string()}, {"overlay", ""}, {"fallback-target", "DIRECT"}}},
         {"selected-map", Json::object()},
         {"options", Json::object()}});
    core.result("listener.start");
    std::string target = "www.velquin.test:" + std::to_string(origin.port());
    int fd = connectTcp(port);
    writeAll(fd, "GET http://" + target + "/named HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
    EXPECT_NE(readAllFrom(fd).find("hello from origin: GET /named"), std::string::npos);
    ::close(fd);
}

TEST(FakeCore, DelayTestsAndTheMixedPortNeverLeaveLoopback) {
    TestServer line;
    // A line whose server takes the connection and never answers.
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    // Nothing calls accept on this socket. The system completes the connection from the listen
    // backlog, so the core's connect succeeds and its wait for a reply runs into the timeout.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(silent, 4);
    socklen_t len = sizeof a;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len);
    const std::string silentPort = std::to_string(ntohs(a.sin_port));
    // And one whose port nobody listens on: its connections are refused.
    int shut = ::socket(AF_INET, SOCK_STREAM, 0);
    // The address still holds the silent line's port from getsockname. Setting it back to 0 asks
    // for a fresh port; otherwise the bind would collide with the socket above.
    a.sin_port = 0;
    ::bind(shut, reinterpret_cast<sockaddr*>(&a), sizeof a);
    len = sizeof a;
    ::getsockname(shut, reinterpret_cast<sockaddr*>(&a), &len);
    const std::string shutPort = std::to_string(ntohs(a.sin_port));
    ::close(shut);

    CoreSession core;
    ASSERT_GT(core.accept(), 0);
    core.result("core.init", {{"home-dir", core.home().string()}, {"version", 10}});
    core.result("log.start");
    uint16_t port = freePort();
    // up, down and shut are on loopback and differ in how their server behaves. far is an address
    // elsewhere and named is a host name, so between them the lines cover both ways of pointing
    // off this machine.
    auto profile = core.writeFile(
        "lines.yaml", "mixed-port: " + std::to_string(port) +
                          "\nproxies:\n"
                          "  - {name: up, type: socks5, server: 127.0.0.1, port: " +
                          std::to_string(line.port()) +
                          "}\n"
                          "  - {name: down, type: socks5, server: 127.0.0.1, port: " +
                          silentPort +
                          "}\n"
                          "  - {name: shut, type: socks5, server: 127.0.0.1, port: " +
                          shutPort +
                          "}\n"
                          "  - {name: far, type: socks5, server: 203.0.113.9, port: 1080}\n"
                          "  - {name: named, type: socks5, server: line.example.com, port: 1}\n"
                          "proxy-groups:\n  - {name: PROXY, type: select, proxies: [up, down]}\n");
    core.result(
        "config.setup",
        {{"base", {{"path", profile.string()}, {"overlay", ""}, {"fallback-target", "PROXY"}}},
         {"selected-map", Json::object()},
         {"options", Json::object()}});
    core.result("listener.start");

    // An outside test URL is answered by the node's own endpoint, never dialled. A silent line
    // times out (-1); a refused one, or one off loopback, fails (-2), so the two read apart.
    struct Case {
        const char* node;
        int64_t value;  // 1: any measured delay
    };
    // PROXY is a group whose first member is up, so it is expected to give a delay as well. DIRECT
    // has no line of its own to answer for the outside URL, so it fails like the lines off
    // loopback.
    for (const Case& c : {Case{"up", 1}, Case{"PROXY", 1}, Case{"down", -1}, Case{"shut", -2},
                          Case{"far", -2}, Case{"named", -2}, Case{"DIRECT", -2}}) {
        // With a timeout of 400 ms the silent line ends as -1 after a short wait, while the
        // refused one does not depend on the timeout at all.
        Json delay = core.result("proxy.testDelay", {{"proxy-name", c.node},
                                                     {"test-url", "https://test-url.invalid/204"},
                                                     {"timeout", 400}});
        const int64_t value = delay["value"].get<int64_t>();
        if (c.value > 0)
            EXPECT_GT(value, 0) << c.node << " " << delay.dump();
        else
            EXPECT_EQ(value, c.value) << c.node << " " << delay.dump();
    }

    // The mixed port refuses every upstream off loopback, named or not, with a log line.
    for (const char* target : {"192.0.2.1:443", "outside.invalid:443", "[2001:db8::1]:443"}) {
        int fd = connectTcp(port);
        writeAll(fd,
                 std::string("CONNECT ") + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
        // The refusal has to arrive as an HTTP answer, so the client learns of it without waiting
        // for a timeout.
        EXPECT_EQ(readAllFrom(fd).rfind("HTTP/1.1 502", 0), 0u) << target;
        ::close(fd);
    }
    bool told = false;
    // Other log lines may come first. waitEvent removes each one it returns, so the loop moves
    // forward until it meets the wanted text or no log event comes within 3 seconds.
    while (!told) {
        auto log = core.waitEvent("log", 3000);
        if (!log) {
            break;
        }
        told = (*log)["data"]["Payload"].get<std::string>().find(
                   "outside.invalid:443 refused: not a loopback address") != std::string::npos;
    }
    EXPECT_TRUE(told);
    ::close(silent);
}

// In a forked child (one thread): a user, mount and network namespace of its own, with only
// loopback, whose resolver is a UDP socket on 127.0.0.1:53 that the caller reads. The socket,
// or -1 when the system allows no such namespace.
int resolverTrap(const fs::path& resolvConf) {
    // The ids are read before unshare, because inside the new user namespace they are unmapped and
    // getuid would no longer give the outer value.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // The kernel creates the user namespace first, and that gives an ordinary user the rights to
    // create the other two. It refuses a new user namespace to a process with several threads,
    // which is why this runs in a forked child.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0) {
        return -1;
    }
    // Each text goes out in a single write when the temporary stream closes. The kernel accepts an
    // id map only as one write.
    auto put = [](const char* file, const std::string& text) { std::ofstream(file) << text; };
    // An unprivileged process must deny setgroups before the kernel lets it write gid_map, so this
    // line comes first.
    put("/proc/self/setgroups", "deny");
    // Maps id 0 inside to the caller's id outside, for a range of one id. For user 1000 the text
    // is "0 1000 1".
    put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    // Mounts are made private first, so that the bind mount over /etc/resolv.conf stays in this
    // namespace and the machine's own file is not covered.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(resolvConf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
        return -1;
    }
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Loopback starts switched off in a new network namespace. The flags are read first and IFF_UP
    // is added to them, so the other flags are kept.
    ifreq lo{};
    std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
    ::ioctl(s, SIOCGIFFLAGS, &lo);
    lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
    if (::ioctl(s, SIOCSIFFLAGS, &lo) != 0) {
        return -1;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 53 is reserved for privileged processes. The child may bind it because it holds that
    // right within its own network namespace.
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        return -1;
    }
    return s;
}

// The names a DNS query on `trap` asked for, as they arrived so far.
std::vector<std::string> queriedNames(int trap) {
    std::vector<std::string> names;
    unsigned char packet[512];
    // A wait of 0 takes what has already arrived and returns. Packets are removed as they are
    // read, so a later call reports new queries only. Nothing is sent back, so a lookup ends by
    // its own timeout.
    while (waitReadable(trap, 0)) {
        const ssize_t n = ::recv(trap, packet, sizeof packet, 0);
        std::string name;
        // A DNS message has a 12-byte header, then the name as labels with a length byte in front
        // and a zero at the end. For control.invalid, i is 12 with length 7, then 20 with length
        // 7, and at 28 the zero stops the loop.
        for (ssize_t i = 12; i < n && packet[i] != 0; i += packet[i] + 1) {
            // The copy is cut to the bytes left after the length byte, so a label that claims more
            // than the packet holds does not read past what was received.
            name += (name.empty() ? "" : ".") +
                    std::string(reinterpret_cast<char*>(packet + i + 1),
                                std::min<size_t>(packet[i], static_cast<size_t>(n - i - 1)));
        }
        names.push_back(name);
    }
    return names;
}

// The child's half of the test below, behind the trap.
void lookUpNothingOffThisMachine(int trap) {
    addrinfo* found = nullptr;
    // This lookup proves that the trap works; without it, an empty list at the end could also mean
    // that queries never reach the socket. By the time getaddrinfo gives up, its query is waiting
    // there.
    if (::getaddrinfo("control.invalid", "80", nullptr, &found) == 0) {
        ::freeaddrinfo(found);
    }
    // Reading the control query also empties the socket, so whatever is found later was asked
    // after this point.
    const std::vector<std::string> control = queriedNames(trap);
    EXPECT_NE(std::find(control.begin(), control.end(), "control.invalid"), control.end())
        << "the trap saw no ordinary lookup";
    {
        TestServer line;
        // The core is spawned from the child and so inherits its namespaces. Any lookup it makes
        // through the system's resolver would end in the same trap.
        CoreSession core;
        ASSERT_GT(core.accept(), 0) << "the core did not connect";
        core.result("core.init", {{"home-dir", core.home().string()}, {"version", 10}});
        const uint16_t port = freePort();
        auto profile = core.writeFile(
            "named.yaml",
            "mixed-port: " + std::to_string(port) +
                "\nproxies:\n"
                "  - {name: named, type: socks5, server: line.example.invalid, port: 1080}\n"
                "  - {name: up, type: socks5, server: 127.0.0.1, port: " +
                std::to_string(line.port()) + "}\nrules:\n  - MATCH,DIRECT\n");
        core.result(
            "config.setup",
            {{"base", {{"path", profile.string()}, {"overlay", ""}, {"fallback-target", "DIRECT"}}},
             {"selected-map", Json::object()},
             {"options", Json::object()}});
        core.result("listener.start");
        // named has a server that would need a lookup, and up is on loopback with an outside test
        // URL. Together they cover both places where a delay test meets a foreign name.
        for (const char* node : {"named", "up"}) {
            core.result("proxy.testDelay", {{"proxy-name", node},
                                            {"test-url", "https://test-url.invalid/204"},
                                            {"timeout", 400}});
        }
        const int fd = connectTcp(port);
        writeAll(fd, "GET http://outside.invalid/ HTTP/1.1\r\nHost: outside.invalid\r\n\r\n");
        EXPECT_EQ(readAllFrom(fd).rfind("HTTP/1.1 502", 0), 0u);
        ::close(fd);
        // The 502 has been read by now, so the core has finished with the outside name, and a
        // query for it would already be in the socket.
        const std::vector<std::string> asked = queriedNames(trap);
        // gtest evaluates the streamed text only when the check fails, so front is not called on
        // an empty list.
        EXPECT_TRUE(asked.empty()) << "looked up: " << asked.front();
    }
}

// With the machine's resolver replaced by a trap: the trap sees an ordinary lookup, and none
// of the core's work with names off this machine (upstreams of the mixed port, delay tests of
// named nodes and outside test URLs) asks it anything.
TEST(FakeCore, NamesOffThisMachineAreNeverLookedUp) {
    base::ScopedTempDir dir("fake-core-dns");
    const fs::path conf = dir.path() / "resolv.conf";
    // The short timeout and the single attempt keep the control lookup brief, since the trap never
    // replies.
    std::ofstream(conf) << "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";
    // Differs from the child's other exit codes, 0 for success and 1 for failed checks, so the
    // parent can tell a skip from a result.
    constexpr int kNoNamespace = 77;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit in both branches, so it does not run this function's
    // destructors, which would remove the folder the parent still owns, nor go on to the remaining
    // tests. Its CoreSession lives in the called function and is cleaned up before that.
    if (child == 0) {
        const int trap = resolverTrap(conf);
        if (trap < 0) {
            ::_exit(kNoNamespace);
        }
        lookUpNothingOffThisMachine(trap);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoNamespace) {
        GTEST_SKIP() << "this system allows no user and network namespace, which the resolver "
                        "trap needs";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's failures above";
}

// Another program holds the mixed port: a plain reason with the port, which the app words.
TEST(FakeCore, AMixedPortInUseIsAPlainReasonWithThePort) {
    TestServer other;
    CoreSession core;
    ASSERT_GT(core.accept(), 0);
    core.result("core.init", {{"home-dir", core.home().string()}, {"version", 10}});
    auto profile = core.writeFile("profile.yaml", kProfile);
    // The overlay names the port that the other server already listens on. The setup itself has to
    // succeed, as the conflict is expected when the listener starts.
    const std::string overlay = "mixed-port: " + std::to_string(other.port()) + "\n";
    core.result(
        "config.setup",
        {{"base", {{"path", profile.string()}, {"overlay", overlay}, {"fallback-target", "PROXY"}}},
         {"selected-map", Json::object()},
         {"options", Json::object()}});
    Json r = core.call("listener.start");
    ASSERT_TRUE(r.contains("error")) << r.dump();
    EXPECT_EQ(r["error"]["code"], "port_in_use");
    EXPECT_EQ(r["error"]["message"], "address in use");
    EXPECT_EQ(r["error"]["details"], (Json{{"port", other.port()}}));
}

TEST(FakeCore, RejectsBadConfigurationsWithConfigRejected) {
    // Each list names the previous one nine times, so a0 holds 9 values, a1 holds 81 and a9 would
    // hold 9 to the power of 10, about 3.5 billion. a5 alone, with 531441, is already past the
    // limit of 100000.
    std::string kBillionLaughs = "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (int i = 1; i < 10; ++i) {
        kBillionLaughs += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
        for (int k = 0; k < 9; ++k) {
            kBillionLaughs += std::string(k ? ", " : "") + "*a" + std::to_string(i - 1);
        }
        kBillionLaughs += "]\n";
    }
    // 300 nested lists exceed the limit of 256 levels while staying small enough for the parser to
    // read.
    const std::string kDeep = "a: " + std::string(300, '[') + std::string(300, ']') + "\n";
    // 200 aliases are far fewer than 100000 nodes, but each names a text of 64 KiB, about 13 MB in
    // all. Expecting the same refusal shows that the length of a text counts too, not just the
    // number of nodes.
    std::string kLongTextNamedOften = "s: &s " + std::string(64 * 1024, 'x') + "\nl: [";
    for (int i = 0; i < 200; ++i) {
        kLongTextNamedOften += "*s, ";
    }
    kLongTextNamedOften += "end]\n";
    CoreSession core;
    ASSERT_GT(core.accept(), 0);
    core.result("core.init", {{"home-dir", core.home().string()}, {"version", 10}});
    struct Case {
        const char* yaml;
        // A part of the expected reason, searched for anywhere in the answer.
        const char* fragment;
    } cases[] = {
        {"proxy-groups:\n  - {name: G, type: select, proxies: [missing]}\n",
         "unknown member missing"},
        {"proxy-groups:\n  - {name: G, type: weird, proxies: [DIRECT]}\n", "unknown type weird"},
        {"mixed-port: 70000\n", "invalid mixed-port"},
        {"rules: {a: 1}\n", "rules is not a list"},
        {"proxies: [1, 2\n", "invalid YAML"},
        {"a: &a [*a]\nproxies: []\n", "an alias is inside the node it names"},
        {"m: &m {<<: *m}\n", "an alias is inside the node it names"},
        {kBillionLaughs.c_str(), "aliases expand past 100000 nodes"},
        {kLongTextNamedOften.c_str(), "aliases expand past 100000 nodes"},
        {kDeep.c_str(), "nest deeper than 256 levels"},
    };
    for (const auto& c : cases) {
        auto file = core.writeFile("bad.yaml", c.yaml);
        // The check reports its reason as an ordinary result, while config.setup below answers the
        // same file with an error. Both are tried for each case, so a file that the check refuses
        // cannot be loaded either.
        EXPECT_NE(core.result("config.validate", {{"path", file.string()}})
                      .get<std::string>()
                      .find(c.fragment),
                  std::string::npos)
            << c.yaml;
        Json r = core.call(
            "config.setup",
            {{"base", {{"path", file.string()}, {"overlay", ""}, {"fallback-target", "DIRECT"}}},
             {"selected-map", Json::object()},
             {"options", Json::object()}});
        ASSERT_TRUE(r.contains("error")) << c.yaml;
        EXPECT_EQ(r["error"]["code"], "config_rejected");
    }
    // The same session served all the refusals, so accepting a good file here shows that they left
    // the core usable.
    auto good = core.writeFile("good.yaml", kProfile);
    EXPECT_TRUE(core.result("config.validate", {{"path", good.string()}}).is_null());
    Json read = core.result("config.read", {{"path", good.string()}});
    // The profile writes "rules", but config.read hands the list back under "rule", and a caller
    // has to use that name.
    EXPECT_TRUE(read.contains("rule"));
    EXPECT_FALSE(read.contains("rules"));

    // Without a base the core loads config.yaml of its home folder.
    std::ofstream(core.home() / "config.yaml") << kProfile;
    EXPECT_TRUE(
        core.result("config.setup", {{"selected-map", Json::object()}, {"options", Json::object()}})
            .is_null());

    // An empty file (what the client writes with no profile chosen) is the defaults; a
    // document that is not a mapping is still refused.
    std::ofstream(core.home() / "config.yaml", std::ios::trunc).flush();
    EXPECT_TRUE(
        core.result("config.setup", {{"selected-map", Json::object()}, {"options", Json::object()}})
            .is_null());
    auto empty = core.writeFile("empty.yaml", "");
    EXPECT_TRUE(core.result("config.validate", {{"path", empty.string()}}).is_null());
    auto list = core.writeFile("list.yaml", "- a\n- b\n");
    // A top-level list is valid YAML, so the reason speaks of the document's shape and not of its
    // syntax.
    EXPECT_EQ(core.result("config.validate", {{"path", list.string()}}),
              "configuration is not a mapping");
}

TEST(FakeCore, SwitchesRejectSpillDieAndEmit) {
    {
        // The switches are environment variables and a process gets its environment at the start,
        // so each block runs a core of its own.
        CoreSession core(Env{{"VELQUIN_FAKE_CORE_REJECT_CONFIG", "1"}});
        ASSERT_GT(core.accept(), 0);
        core.result("core.init", {{"home-dir", core.home().string()}, {"version", 10}});
        auto good = core.writeFile("good.yaml", kProfile);
        Json r = core.call(
            "config.setup",
            {{"base", {{"path", good.string()}, {"overlay", ""}, {"fallback-target", "PROXY"}}},
             {"selected-map", Json::object()},
             {"options", Json::object()}});
        // The profile is one that the other tests load without trouble, so the refusal comes from
        // the switch.
        EXPECT_EQ(r["error"]["code"], "config_rejected");
    }
    {
        CoreSession core(Env{{"VELQUIN_FAKE_CORE_SPILL_BYTES", "100"}});
        ASSERT_GT(core.accept(), 0);
        core.result("core.init", {{"home-dir", core.home().string()}, {"version", 10}});
        auto good = core.writeFile("good.yaml", kProfile);
        Json r = core.call("config.read", {{"path", good.string()}});
        // The answer to config.read is longer than 100 bytes, so it holds the path of a file in
        // place of the result. That file contains the whole answer, with "result" inside it.
        ASSERT_TRUE(r.contains("file")) << r.dump();
        fs::path file = r["file"].get<std::string>();
        EXPECT_EQ(file.parent_path(), core.home() / "responses");
        std::ifstream in(file);
        Json spilled = Json::parse(in);
        EXPECT_TRUE(spilled["result"].contains("proxy-groups"));
    }
    {
        CoreSession core(Env{{"VELQUIN_FAKE_CORE_EMIT_ALL", "1"}});
        ASSERT_GT(core.accept(), 0);
        core.result("core.init", {{"home-dir", core.home().string()}, {"version", 10}});
        for (const char* type : {"log", "delay", "request", "requestTraffic", "dns", "loaded",
                                 "crash", "geoUpdate", "routeChanged", "dialerLoop"}) {
            // The order of the events does not matter, because waitEvent keeps those of other
            // types for the later rounds.
            EXPECT_TRUE(core.waitEvent(type, 3000)) << type;
        }
    }
    {
        CoreSession core(Env{{"VELQUIN_FAKE_CORE_DIE_AFTER", "0.3"}});
        ASSERT_GT(core.accept(), 0);
        // The core ends by itself with status 3, which tells this exit from the status 0 it gives
        // when the app closes the pipe.
        EXPECT_EQ(core.waitExit(5000), 3);
        // The process is gone and its end of the pipe closed, so the read reports the end of the
        // stream.
        EXPECT_FALSE(core.readFrame(1000));
    }
    {
        CoreSession core(Env{{"VELQUIN_FAKE_CORE_NEVER_CONNECT", "1"}});
        // The core is never accepted here, so -1 comes from the 800 ms wait. The session's
        // destructor still ends the process.
        EXPECT_EQ(core.accept(800), -1);
    }
    {
        CoreSession core(Env{{"VELQUIN_FAKE_CORE_SLOW_MS", "300"}});
        ASSERT_GT(core.accept(), 0);
        auto start = std::chrono::steady_clock::now();
        core.result("core.initialized");
        // Only the lower bound is checked, since a busy machine may add any amount of time to the
        // delay.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    }
}

TEST(FakeCore, ExitsWhenTheAppClosesThePipe) {
    CoreSession core;
    ASSERT_GT(core.accept(), 0);
    ::shutdown(core.connection(), SHUT_RDWR);
    // The connection was shut down but not closed, so the core sees the end of the stream while
    // the descriptor stays with the session, whose destructor closes it.
    EXPECT_EQ(core.waitExit(5000), 0);
}

TEST(FakeCoreYaml, TypesPlainScalarsOnlyAndRoundTrips) {
    // Quoting decides the type: a plain 1 becomes a number and '1' stays text. The quoted 'no'
    // likewise stays a string and does not turn into a boolean.
    Json j = fakecore::yamlToJson("a: 1\nb: '1'\nc: true\nd: ~\ne: 1.5\nf: text\ng: [x, 'no']\n");
    EXPECT_EQ(j["a"], 1);
    EXPECT_EQ(j["b"], "1");
    EXPECT_EQ(j["c"], true);
    EXPECT_TRUE(j["d"].is_null());
    EXPECT_EQ(j["e"], 1.5);
    EXPECT_EQ(j["g"][1], "no");
    // The way back has to quote "1" again, or the second reading would make it a number and the
    // comparison would fail.
    EXPECT_EQ(fakecore::yamlToJson(fakecore::jsonToYaml(j)), j);
    // Nesting past the parser's limit is named as such.
    try {
        // 300 levels, as in the test of bad configurations, get through the parser and are refused
        // afterwards. 2000 stop inside the parser, whose message and position are passed on.
        fakecore::yamlToJson("a: " + std::string(2000, '['));
        ADD_FAILURE() << "deep nesting was read";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("invalid YAML: error at line 1, column ", 0), 0u)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("sequences and maps nest too deeply"),
                  std::string::npos)
            << e.what();
    }
}

TEST(PipePath, OnlyPlainPipeNamesMapToTheRuntimeFolder) {
    using platform::posix::pipeFinalName;
    EXPECT_EQ(pipeFinalName(R"(\\.\pipe\BrantelCore_00ff)"), "BrantelCore_00ff");
    // The final part becomes a name inside the runtime folder, so "..", a slash and an empty name
    // are refused, because they would point elsewhere or at the folder itself. A name without the
    // pipe prefix is refused as well.
    EXPECT_FALSE(pipeFinalName(R"(\\.\pipe\..)"));
    EXPECT_FALSE(pipeFinalName(R"(\\.\pipe\a/b)"));
    EXPECT_FALSE(pipeFinalName(R"(\\.\pipe\)"));
    EXPECT_FALSE(pipeFinalName("BrantelCore_00ff"));
    // Four different bytes are used, so if the two functions disagreed about the byte order, the
    // number would come back changed.
    EXPECT_EQ(platform::posix::decodeFrameHeader(reinterpret_cast<const unsigned char*>(
                  platform::posix::encodeFrameHeader(0x01020304).data())),
              0x01020304u);
}

}  // namespace
