// The velquin-dev "connect" command: once it says "connected", traffic flows through the mixed
// port, also for a request sent the moment the line is printed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/spawn.h"
#include "base/testing/run_command.h"
#include "base/testing/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    // End of stream and socket errors also make poll return a positive count, so the caller's next
    // read reports them. False means that nothing happened within ms.
    return ::poll(&p, 1, ms) > 0;
}

int listenOnLoopback(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0 in the zeroed address, so the kernel picks a free one; getsockname then
    // reads it back, and port receives it in host byte order. The caller owns the descriptor.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// A page on loopback that answers every request "200 page".
class Origin {
public:
    Origin() {
        fd_ = listenOnLoopback(port_);
        thread_ = std::thread([this] {
            while (!stop_) {
                // Waits in slices of 100 ms, so the loop sees stop_ soon after it is set even when
                // no client comes.
                if (!readable(fd_, 100))
                    continue;
                const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0)
                    continue;
                std::string head;
                char buf[1024];
                // Reads up to the blank line that ends the request head. A client that closes, or
                // stays silent for 5 s, ends the loop too, so one bad connection cannot hold up
                // the next.
                while (head.find("\r\n\r\n") == std::string::npos && readable(c, 5000)) {
                    const ssize_t n = ::read(c, buf, sizeof buf);
                    if (n <= 0)
                        break;
                    head.append(buf, static_cast<size_t>(n));
                }
                const std::string answer =
                    "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\npage";
                ssize_t ignored = ::write(c, answer.data(), answer.size());
                (void)ignored;
                ::close(c);
            }
        });
    }
    ~Origin() {
        // The thread is joined before the descriptor is closed, so it never polls a closed or
        // reused descriptor.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// What the proxy on `port` answered to `request`, to its end.
std::string throughProxy(uint16_t port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        char buf[4096];
        // Reads until the other side closes or stays silent for 10 s. When the connect or the
        // write fails, the answer is the empty string, which no expectation below accepts.
        while (readable(fd, 10000)) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            answer.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return answer;
}

TEST(ConnectCommand, ARequestSentTheMomentItSaysConnectedGoesThrough) {
    const fs::path core = fs::path(VELQUIN_BINARY_DIR) / "tools" / "fake-core" / "fake-core";
    if (!fs::exists(base::devToolPath()) || !fs::exists(core))
        GTEST_SKIP() << "velquin-dev or fake-core is not built";
    Origin origin;
    // Binding and closing at once yields a port number that was free a moment ago, for the command
    // to listen on.
    uint16_t mixedPort = 0;
    ::close(listenOnLoopback(mixedPort));
    const base::ScopedTempDir home("velquin-connect-cmd");
    // A line of the double's kind and the app's own test URL, which is never dialled.
    const fs::path profile = home.path() / "line.yaml";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the command reads it.
    std::ofstream(profile) << "proxies:\n"
                              "  - {name: Tokyo 01, type: socks5, server: 127.0.0.1, port: "
                           << origin.port()
                           << "}\n"
                              "proxy-groups:\n"
                              "  - {name: PROXY, type: select, proxies: [Tokyo 01], url: "
                              "'https://test-url.invalid/generate_204'}\n"
                              "rules:\n  - MATCH,PROXY\n";

    int out[2];
    // Both ends close on exec, but the copy that dup2 makes as stdout does not carry the flag. The
    // command thus holds the only write end once the parent closes its own, and its exit shows as
    // end of stream.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    // The strings are built before the fork: the Origin thread is already running, and a child
    // forked from a threaded process may deadlock if it allocates memory.
    const std::string tool = base::devToolPath().string();
    const std::string homeArg = home.path().string();
    const std::string profileArg = profile.string();
    const std::string coreArg = core.string();
    const std::string portArg = std::to_string(mixedPort);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child leaves with _exit on failure, so it runs no test teardown or exit handlers
        // inherited from the parent.
        if (!base::tieToParent(parent))
            ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        ::execl(tool.c_str(), tool.c_str(), "--home", homeArg.c_str(), "connect", "--profile",
                profileArg.c_str(), "--core", coreArg.c_str(), "--port", portArg.c_str(), "--hold",
                "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string printed;
    char buf[512];
    // Each wait may take 60 s. If the command ends early, read returns 0 and the assertion below
    // shows what it printed.
    while (printed.find("connected: mixed port") == std::string::npos && readable(out[0], 60000)) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        printed.append(buf, static_cast<size_t>(n));
    }
    ASSERT_NE(printed.find("connected: mixed port " + portArg), std::string::npos) << printed;

    const std::string page = "127.0.0.1:" + std::to_string(origin.port());
    // Sent without a pause or a retry, because the port must carry traffic as soon as the line is
    // out.
    const std::string first =
        throughProxy(mixedPort, "GET http://" + page + "/ HTTP/1.1\r\nHost: " + page + "\r\n\r\n");
    EXPECT_EQ(first.rfind("HTTP/1.1 200", 0), 0u) << first;
    // The CONNECT and the request for the page go out in one write, so the proxy must pass on
    // bytes that arrive before it has answered the CONNECT. The match includes the page's
    // Content-Length to tell its answer from the proxy's own 200.
    const std::string tunnel =
        throughProxy(mixedPort, "CONNECT " + page + " HTTP/1.1\r\nHost: " + page +
                                    "\r\n\r\nGET / HTTP/1.1\r\nHost: " + page + "\r\n\r\n");
    EXPECT_NE(tunnel.find("HTTP/1.1 200 OK\r\nContent-Length: 4"), std::string::npos) << tunnel;

    // A second process with the same home ends the connection; the holding process must then exit
    // by itself with 0, which waitpid checks.
    const base::CommandOutput stopped = base::runDev("--home " + homeArg + " disconnect");
    EXPECT_EQ(stopped.status, 0) << stopped.text;
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
