// The real pipe server, the real stand-in core process and the RPC client together.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>

#include "app/core/core_rpc_client.h"
#include "base/qt_executor.h"
#include "base/testing/scoped_temp_dir.h"

extern char** environ;

namespace velquin {
namespace {

namespace fs = std::filesystem;

template <class T>
decltype(auto) runFor(base::Task<T>& task, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!task.done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (!task.done()) {
        throw std::runtime_error("task did not finish in time");
    }
    return task.result();
}

void pumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

pid_t startCore(const std::string& pipeName, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& s : env) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::string exe = std::string(VELQUIN_BINARY_DIR) + "/tools/fake-core/fake-core";
    std::string arg = pipeName;
    std::vector<char*> argv = {exe.data(), arg.data(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    return pid;
}

TEST(CorePipe, TheStartedCoreConnectsAnswersAndItsDeathFailsPendingCalls) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    base::QtExecutor executor;

    const base::ScopedTempDir root("core-pipe");
    ::setenv("VELQUIN_IPC_DIR", (root / "ipc").c_str(), 1);
    fs::path home = root / "home";

    auto init = NativeBridge::init();
    runFor(init);
    auto transport = IpcCoreTransport::create(windowsPipeName());
    DesktopCoreTransportBinding binding(transport);
    std::vector<base::Json> events;
    CoreRpcClient client(binding, home, [&](const base::Json& a) { events.push_back(a); });
    auto open = binding.open();
    runFor(open);
    EXPECT_EQ(fs::status(root / "ipc").permissions() & fs::perms::all, fs::perms::owner_all);

    auto connected = binding.waitUntilConnected(base::Millis(10000));
    pid_t pid = startCore(windowsPipeName(), {"VELQUIN_FAKE_CORE_EMIT_ALL=1"});
    TransportConnected c = runFor(connected);
    EXPECT_EQ(c.peerPid, pid);
    EXPECT_EQ(c.generation, 1);

    auto before = client.invoke(nullptr, CoreMethod::coreInitialized);
    EXPECT_EQ(runFor(before), false);
    auto initCall = client.invoke(base::Json{{"home-dir", home.string()}, {"version", 10}},
                                  CoreMethod::coreInit);
    EXPECT_TRUE(runFor(initCall).is_null());
    auto after = client.invoke(nullptr, CoreMethod::coreInitialized);
    EXPECT_EQ(runFor(after), true);
    pumpFor(200);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].size(), 10u);

    std::vector<DesktopTransportEvent> transportEvents;
    auto sub = binding.events().listen(
        [&](const DesktopTransportEvent& e) { transportEvents.push_back(e); });
    ::kill(pid, SIGSTOP);  // the call below is sent but never answered
    auto slow = client.invoke(nullptr, CoreMethod::proxyList);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    try {
        runFor(slow);
        ADD_FAILURE() << "the call outlived the core";
    } catch (const CoreMethodException& e) {
        EXPECT_EQ(e.code().toStdString(), "transport_disconnected");
    }
    ASSERT_FALSE(transportEvents.empty());
    EXPECT_TRUE(std::holds_alternative<TransportDisconnected>(transportEvents.back()));

    auto closing = binding.close();
    runFor(closing);
}

}  // namespace
}  // namespace velquin
