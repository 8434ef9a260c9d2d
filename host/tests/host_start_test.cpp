/*
 * Checks how a start reads its arguments, hands itself over to a running instance and ends on a
 * signal. The argument tests call the functions directly, and the hand-over test runs a real
 * server on this thread's event loop against a client on another thread. The stopped-instance test
 * replaces the server with a bare listening socket that nothing accepts from, then launches the
 * real program against it. Folders carry the process id, so that test processes running at once do
 * not share a socket.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QProcess>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/qt_executor.h"
#include "engine/testing/view_tester.h"
#include "host/host_start.h"
#include "host/native_plugins.h"
#include "platform/deep_links.h"
#include "platform/plugins/hand_over.h"

namespace {

using velquin::host::hasClearStaleProxySwitch;
using velquin::host::startLink;
using Args = std::vector<std::string>;

TEST(HostStart, TheStaleProxySwitchIsAWholeArgumentAnywhere) {
    struct Case {
        Args args;
        bool matches;
    };
    const Case cases[] = {
        {{"--clear-stale-proxy"}, true},
        {{"velquin://activate", "--clear-stale-proxy", "x"}, true},
        {{"a", "b", "--clear-stale-proxy"}, true},
        {{"--clear-stale-proxy=1"}, false},
        {{"--clear-stale-proxyx"}, false},
        {{"--Clear-Stale-Proxy"}, false},
        {{"clear-stale-proxy"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        // The failure text names just the first argument of the case.
        EXPECT_EQ(hasClearStaleProxySwitch(c.args), c.matches)
            << (c.args.empty() ? std::string("(none)") : c.args.front());
    }
}

TEST(HostStart, TheStartLinkIsTheFirstArgumentOfTheAppsSchemes) {
    // Argument order decides, not scheme order: "clash" is tried first on each argument, yet the
    // velquin link stands earlier and wins.
    EXPECT_EQ(startLink({"--platform-config", "p.json", "velquin://activate", "clash://x"}),
              "velquin://activate");
    // The scheme is compared in lower case but the argument comes back unchanged. "clash" does not
    // match here, since the character after its five letters is "M" and not a colon.
    EXPECT_EQ(startLink({"CLASHMETA://install-config?url=x"}), "CLASHMETA://install-config?url=x");
    // "velquinx" has an "x" where the colon must follow "velquin", and a bare "clash" has no colon
    // at all.
    EXPECT_EQ(startLink({"https://example.com", "velquinx://a", "clash"}), std::nullopt);
}

TEST(HostStart, AStartHandsItsLinkAndAnActivationToTheRunningInstance) {
    engine::ensureGuiApplication();
    base::QtExecutor executor;
    const auto dir =
        std::filesystem::temp_directory_path() / ("velquin-host-" + std::to_string(::getpid()));
    // The folder must be absent for the first call below: it then fails the private-folder check
    // and returns firstInstance without trying the socket.
    std::filesystem::remove_all(dir);
    const auto socket = dir / "hand-over";

    // No instance: the start carries on as the first.
    EXPECT_EQ(velquin::host::handOverToRunningInstance({"velquin://activate"}, socket),
              velquin::host::StartHandOver::firstInstance);

    platform::DeepLinks links;
    int activations = 0;
    platform::HandOverServer server(
        links, [&] { ++activations; }, socket);
    // Nothing in the test creates the folder, so listen() has to leave one that passes the
    // private-folder check, or the hand-over below would return firstInstance.
    ASSERT_TRUE(server.listen());
    std::vector<std::string> seen;
    auto sub = links.listen([&](const std::string& l) { seen.push_back(l); });

    // The call blocks until it is answered or its default 2000 ms run out, so it runs on another
    // thread while this one processes the server's events.
    auto sent = std::async(std::launch::async, [&] {
        return velquin::host::handOverToRunningInstance({"-x", "velquin://activate"}, socket);
    });
    QElapsedTimer clock;
    clock.start();
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_EQ(sent.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
    EXPECT_EQ(sent.get(), velquin::host::StartHandOver::handedOver);
    // The sender's result may be ready before both callbacks have run, so events are processed
    // further, within the same 5000 ms.
    while ((activations == 0 || seen.empty()) && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"velquin://activate"}));
    std::filesystem::remove_all(dir);
}

// A first instance that is stopped holds the socket but never accepts. A second start of the
// real program, queue free or full, says so and ends instead of waiting for ever or starting.
TEST(HostStart, AStartAgainstAStoppedInstanceSaysSoAndEnds) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("velquin-host-stuck-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // Mode 0700 is set explicitly because the umask may leave group or other bits, and the result
    // would then be firstInstance instead of notTaken.
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0700);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The launched program is told just the folder, so this file name must be the one it looks for
    // there.
    std::strcpy(addr.sun_path, (dir / "velquin-handover").c_str());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(::listen(listener, 0), 0);

    // The unanswered link already ends the call, so no activate request follows it.
    EXPECT_EQ(velquin::host::handOverToRunningInstance(
                  {"velquin://activate"}, dir / "velquin-handover", std::chrono::milliseconds(200)),
              velquin::host::StartHandOver::notTaken);

    std::vector<int> queued;
    for (const bool full : {false, true}) {
        // The first pass adds no connections. The second adds them until connect fails, which a
        // non-blocking socket does at once when the queue is full; 64 merely bounds the loop.
        while (full && queued.size() < 64) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
                ::close(fd);
                break;
            }
            // Kept open so that the connections hold their places for the starts below.
            queued.push_back(fd);
        }
        // Without a display there is nothing to show it on: standard error says it.
        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELQUIN_IPC_DIR"), QString::fromStdString(dir.string()));
        // These are the variables the program looks at to find a display; with one left set it
        // would go on to the error page and not end by itself.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
            env.remove(QString::fromLatin1(name));
        }
        start.setProcessEnvironment(env);
        start.start(QStringLiteral(VELQUIN_HOST_EXE), {QStringLiteral("velquin://activate")});
        ASSERT_TRUE(start.waitForFinished(20000)) << "queue full: " << full;
        EXPECT_EQ(start.exitCode(), 1) << "queue full: " << full;
        // The exit code is not enough: a start that took itself for the first instance would also
        // end with 1 here, but with the message about a missing display.
        EXPECT_NE(start.readAllStandardError().toStdString().find(
                      "another instance is running but did not answer"),
                  std::string::npos)
            << "queue full: " << full;
    }

    // With one, as from a launcher that shows no standard error: the start-up error page with
    // the app's sentence, until the user closes it.
    QProcess shown;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELQUIN_IPC_DIR"), QString::fromStdString(dir.string()));
    // Counts as a display for the program's check, yet needs no screen.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The expected sentence is English, so the language is fixed whatever the machine uses.
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    shown.setProcessEnvironment(env);
    // Without a link, the activate request itself is what goes unanswered.
    shown.start(QStringLiteral(VELQUIN_HOST_EXE), {});
    ASSERT_TRUE(shown.waitForStarted(20000));
    const std::string page =
        "start-up failed: Velquin VPN is already running but does not answer. Close it, or end it "
        "in the task manager if it is stuck, then start Velquin VPN again.";
    std::string err;
    QElapsedTimer waited;
    waited.start();
    // The text may arrive in pieces, so it is gathered until the sentence is whole, the program
    // ends or a minute passes.
    while (err.find(page) == std::string::npos && shown.state() == QProcess::Running &&
           waited.elapsed() < 60000) {
        // This waits on standard output, the default read channel, so text on standard error may
        // be picked up only after the full second.
        shown.waitForReadyRead(1000);
        err += shown.readAllStandardError().toStdString();
    }
    EXPECT_NE(err.find(page), std::string::npos) << err;
    EXPECT_EQ(shown.state(), QProcess::Running) << "the page stays until it is closed";
    // Sends SIGTERM, which the program holds and routes to its event loop; kill is the fallback
    // after 20 seconds.
    shown.terminate();
    if (!shown.waitForFinished(20000)) {
        shown.kill();
        shown.waitForFinished(5000);
    }
    for (int fd : queued) {
        ::close(fd);
    }
    ::close(listener);
    std::filesystem::remove_all(dir);
}

}  // namespace

// SIGTERM that comes while the window is still being set up does not end the process there: it
// is held and taken through the ordered exit once the event loop runs (with no app to hear it,
// the process ends with code 0).
TEST(HostStartDeathTest, ATerminationBeforeTheEventLoopRunsEndsThroughTheOrderedExit) {
    // This style runs the statement in a freshly executed copy of the test program, so threads
    // left by earlier tests do not matter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without the held signal, raise would kill the child by SIGTERM, which does not count as an
    // exit with code 0.
    EXPECT_EXIT(
        {
            velquin::host::holdTermination();
            ::raise(SIGTERM);
            engine::ensureGuiApplication();
            base::QtExecutor executor;
            velquin::host::routeTerminationToTheApp(QCoreApplication::instance());
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 5000) {
                // The byte written by raise is still in the pipe, so the notifier fires here and
                // the process ends with 0; code 3 marks five seconds without that.
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}
