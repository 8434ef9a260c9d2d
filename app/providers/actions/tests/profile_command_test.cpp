// The velquin-dev "profile add" command on a subscription that cannot be reached, and on one
// that the core never answers for.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "base/testing/run_command.h"
#include "base/testing/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ProfileCommand, ANetworkFailureSaysWhatFailedAndWhy) {
    const fs::path tools = fs::path(VELQUIN_BINARY_DIR) / "tools";
    const fs::path tool = tools / "velquin-dev" / "velquin-dev";
    if (!fs::exists(tool) || !fs::exists(tools / "fake-core" / "fake-core"))
        GTEST_SKIP() << "velquin-dev or fake-core is not built";
    const base::ScopedTempDir home("velquin-profile-cmd");
    // Nothing listens on port 1 of the loopback: the connection is refused at once.
    const std::string out = base::runCommand(tool.string() + " --home " + home.path().string() +
                                             " profile add http://127.0.0.1:1/sub.yaml 2>/dev/null")
                                .text;
    const std::string failed =
        "failed: Couldn't connect to the server. Check your network connection or proxy "
        "settings (";
    const auto at = out.find(failed);
    ASSERT_NE(at, std::string::npos) << out;
    const auto end = out.find(")\n", at);
    ASSERT_NE(end, std::string::npos) << out;
    EXPECT_GT(end, at + failed.size()) << "the transport's reason is empty: " << out;
}

// Serves one small profile to every request on a loopback port until it is destroyed.
class ProfileServer {
public:
    ProfileServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ProfileServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/sub.yaml"; }

private:
    void serve() {
        const std::string body =
            "proxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 1}\n";
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            char buf[4096];
            std::string request;
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0)
                    break;
                request.append(buf, static_cast<size_t>(n));
            }
            ssize_t ignored = ::write(c, answer.data(), answer.size());
            (void)ignored;
            ::close(c);
        }
    }

    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The core takes the check of the downloaded profile and never answers: the command gives up
// after its wait, says so, stores no row and ends with a failure.
TEST(ProfileCommand, AProfileTheCoreNeverChecksIsNotAdded) {
    const fs::path tools = fs::path(VELQUIN_BINARY_DIR) / "tools";
    const fs::path core = tools / "fake-core" / "fake-core";
    if (!fs::exists(base::devToolPath()) || !fs::exists(core))
        GTEST_SKIP() << "velquin-dev or fake-core is not built";
    ProfileServer server;
    const base::ScopedTempDir home("velquin-profile-hang");
    ::setenv("VELQUIN_FAKE_CORE_HANG_METHOD", "config.validate", 1);
    const base::CommandOutput out =
        base::runDev("--home " + home.path().string() + " profile --core " + core.string() +
                     " --wait 2 add " + server.url() + " 2>/dev/null");
    ::unsetenv("VELQUIN_FAKE_CORE_HANG_METHOD");
    EXPECT_EQ(out.status, 1) << out.text;
    EXPECT_EQ(out.text.find("added "), std::string::npos) << out.text;
    EXPECT_EQ(out.text.find("row "), std::string::npos) << "a row was stored: " << out.text;
    EXPECT_NE(out.text.find("failed: "), std::string::npos) << out.text;

    // The same command with a core that answers adds the profile and its row.
    const base::CommandOutput added =
        base::runDev("--home " + home.path().string() + " profile --core " + core.string() +
                     " add " + server.url() + " 2>/dev/null");
    EXPECT_EQ(added.status, 0) << added.text;
    EXPECT_NE(added.text.find("added "), std::string::npos) << added.text;
    EXPECT_NE(added.text.find("row "), std::string::npos) << added.text;
}

}  // namespace
