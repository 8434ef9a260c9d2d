// From a connect request to the core's listeners started, against the stand-in core: the
// whole road and its steps (build, write, "config.setup", "listener.start") for a small
// profile and for one of 5,000 proxies, 500 groups and 30,000 rules.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <filesystem>
#include <random>

#include "app/common/util/yaml_writer.h"
#include "app/providers/actions/headless_session.h"
#include "app/providers/actions/setup.h"
#include "base/json.h"
#include "base/qt_executor.h"

namespace {

using base::Json;
using namespace velquin;

// Needs at least one proxy if there are groups, and at least one group, since the last rule names
// group 0. With 3 proxies the ten members of a group wrap round as node 0, 1, 2, 0 and so on; with
// 5,000 proxies and 500 groups each node appears once.
Json profileOf(int proxies, int groups, int rules) {
    Json nodes = Json::array();
    for (int i = 0; i < proxies; ++i)
        nodes.push_back({{"name", "node " + std::to_string(i)},
                         {"type", "vmess"},
                         {"server", "s" + std::to_string(i) + ".example.com"},
                         {"port", 443},
                         {"uuid", "2a9c1f5e-1234-4f00-9a00-" + std::to_string(100000 + i)},
                         {"alterId", 0},
                         {"cipher", "auto"},
                         {"tls", true},
                         {"network", "ws"}});
    Json list = Json::array();
    for (int g = 0; g < groups; ++g) {
        Json members = Json::array();
        for (int k = 0; k < 10; ++k)
            members.push_back("node " + std::to_string((g * 10 + k) % proxies));
        list.push_back({{"name", "group " + std::to_string(g)},
                        {"type", g % 2 ? "url-test" : "select"},
                        {"proxies", members},
                        {"url", "https://www.gstatic.com/generate_204"},
                        {"interval", 300}});
    }
    Json lines = Json::array();
    for (int r = 0; r < rules; ++r)
        lines.push_back("DOMAIN-SUFFIX,site" + std::to_string(r) + ".example,group " +
                        std::to_string(r % groups));
    lines.push_back("MATCH,group 0");
    return {{"mixed-port", 7890}, {"proxies", nodes}, {"proxy-groups", list}, {"rules", lines}};
}

// Found relative to the program, not the working directory: a program at build/bench/connect_bench
// looks for build/tools/fake-core/fake-core. The two have to keep this layout.
std::string fakeCorePath() {
    auto exe = std::filesystem::canonical("/proc/self/exe").parent_path();
    return (exe.parent_path() / "tools" / "fake-core" / "fake-core").string();
}

// Runs the Qt event loop on this thread until the task is done, since the task's continuations
// arrive as events. Each pass handles pending events for at most 5 ms and then checks again. It
// needs a live QCoreApplication and has no time limit.
template <class T>
T pump(base::Task<T> task) {
    while (!task.done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return std::move(task.result());
}

void pumpVoid(base::Task<void> task) {
    while (!task.done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    task.result();
}

void BM_ConnectToListeners(benchmark::State& state) {
    const bool big = state.range(0) != 0;
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are locals declared ahead of it.
    int argc = 1;
    char name[] = "connect_bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    base::QtExecutor executor;
    std::random_device random;
    HeadlessOptions options;
    // A random folder name and a port from 17890 to 19889 make it unlikely that two runs get in
    // each other's way.
    options.home = std::filesystem::temp_directory_path() /
                   ("velquin-connect-bench-" + std::to_string(random()));
    options.corePath = fakeCorePath();
    options.profileYaml =
        big ? writeYaml(profileOf(5000, 500, 30000)) : writeYaml(profileOf(3, 1, 10));
    options.mixedPort = 17890 + static_cast<int>(random() % 2000);
    // Opening the session and starting the core happen once, before the loop, so neither is part
    // of a connect time.
    auto session = pump(HeadlessSession::open(options));
    pumpVoid(session->startCore());
    // The notifier belongs to the session's container, so this reference must not be used after
    // the session is reset.
    auto& setup = session->container().notifier(setupActionProvider);
    std::chrono::microseconds build{0}, write{0}, setupCall{0}, listener{0};
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!pump(session->connect())) {
            state.SkipWithError("the connection failed");
            // Leaves the loop and not the function, so the session is still closed and its folder
            // removed.
            break;
        }
        // Only the connect counts; the disconnect below falls outside it. The benchmark expects
        // seconds, so 250,000,000 ns are reported as 0.25.
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        const ApplyTimings timings = setup.lastTimings();  // before the stop's listener time
        build += timings.build;
        write += timings.write;
        setupCall += timings.setup;
        listener += timings.listener;
        pump(session->disconnect());
    }
    // At least 1, so the averages don't divide by zero. The sums are in microseconds: 50,000 over
    // 5 iterations gives 10 ms.
    const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["build_ms"] = static_cast<double>(build.count()) / 1000.0 / n;
    state.counters["write_ms"] = static_cast<double>(write.count()) / 1000.0 / n;
    state.counters["config_setup_ms"] = static_cast<double>(setupCall.count()) / 1000.0 / n;
    state.counters["listener_start_ms"] = static_cast<double>(listener.count()) / 1000.0 / n;
    // The session is closed and released before its home folder is deleted, so nothing of it still
    // works in there.
    pumpVoid(session->close());
    session.reset();
    std::filesystem::remove_all(options.home);
}
// Argument 0 selects the small profile and 1 the large one. UseManualTime makes the benchmark take
// the times set in the loop instead of its own clock.
BENCHMARK(BM_ConnectToListeners)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"proxies5000"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
