// The stand-in core's real process killed (SIGKILL) or stopped (SIGSTOP) under a running
// connection: the loss is noticed, no process of it is left, and the next connect starts a new
// core with a new session that carries traffic again.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "app/common/dev/dev_support.h"
#include "app/providers/actions/headless_session.h"
#include "base/qt_executor.h"
#include "base/testing/scoped_temp_dir.h"
#include "platform/process.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

uint16_t freeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A SOCKS5 greeting answered on the mixed port: the proxy itself is up, not only the socket.
bool proxyAnswers(uint16_t port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(3000)) {
        return false;
    }
    socket.write(QByteArray("\x05\x01\x00", 3));
    socket.waitForBytesWritten(3000);
    return socket.waitForReadyRead(3000) && socket.read(2) == QByteArray("\x05\x00", 2);
}

struct Case {
    int signal;
    const char* name;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class CoreRecoveryTest : public ::testing::TestWithParam<Case> {};

TEST_P(CoreRecoveryTest, TheLossIsNoticedAndTheNextConnectStartsANewCore) {
    const fs::path core = fs::path(VELQUIN_BINARY_DIR) / "tools" / "fake-core" / "fake-core";
    if (!fs::exists(core)) {
        GTEST_SKIP() << "fake-core is not built";
    }
    auto app = ensureApp();
    base::QtExecutor executor;
    const base::ScopedTempDir root("velquin-core-recovery");
    ::setenv("VELQUIN_IPC_DIR", (root.path() / "ipc").c_str(), 1);

    HeadlessOptions options;
    options.home = root.path() / "home";
    options.corePath = core.string();
    options.mixedPort = freeLoopbackPort();
    options.profileYaml =
        "proxies:\n  - {name: Tokyo 01, type: socks5, server: 127.0.0.1, port: 1}\n"
        "proxy-groups:\n  - {name: PROXY, type: select, proxies: [Tokyo 01]}\n"
        "rules:\n  - MATCH,PROXY\n";
    options.pollTraffic = true;  // the window is shown: traffic is asked for every second
    std::unique_ptr<HeadlessSession> session = runOnQt(HeadlessSession::open(options));
    runOnQt(session->startCore());
    ASSERT_TRUE(runOnQt(session->connect()));
    const auto firstPid = session->corePid();
    const auto firstSession = session->coreSession();
    ASSERT_TRUE(firstPid && firstSession);
    ASSERT_TRUE(proxyAnswers(options.mixedPort));

    ASSERT_EQ(::kill(static_cast<pid_t>(*firstPid), GetParam().signal), 0);
    QElapsedTimer noticed;
    noticed.start();
    // Bounded generously for a loaded machine; the bound of the time itself is a unit test's.
    pumpFor(60000, [&] { return session->coreLoss().has_value(); });
    ASSERT_TRUE(session->coreLoss()) << "the loss went unnoticed";
    RecordProperty("noticed_after_ms", static_cast<int>(noticed.elapsed()));
    pumpFor(15000, [&] { return !platform::isProcessAlive(static_cast<int>(*firstPid)); });
    EXPECT_FALSE(platform::isProcessAlive(static_cast<int>(*firstPid))) << "left running";

    QElapsedTimer recovered;
    recovered.start();
    ASSERT_TRUE(runOnQt(session->connect()));
    RecordProperty("reconnected_after_ms", static_cast<int>(recovered.elapsed()));
    const auto secondPid = session->corePid();
    ASSERT_TRUE(secondPid);
    EXPECT_NE(*secondPid, *firstPid);
    EXPECT_NE(session->coreSession(), firstSession);
    EXPECT_TRUE(proxyAnswers(options.mixedPort));

    EXPECT_TRUE(runOnQt(session->disconnect()));
    runOnQt(session->close());
    pumpFor(15000, [&] { return !platform::isProcessAlive(static_cast<int>(*secondPid)); });
    EXPECT_FALSE(platform::isProcessAlive(static_cast<int>(*secondPid)));
}

INSTANTIATE_TEST_SUITE_P(Signals, CoreRecoveryTest,
                         ::testing::Values(Case{SIGKILL, "Killed"}, Case{SIGSTOP, "Stopped"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velquin
