// velquin-dev core-session: starts the proxy core through the real lifecycle, pipe and RPC
// client, and reports what happens.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <iostream>

#include "app/common/dev/dev_support.h"
#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "app/core/core_rpc_client.h"
#include "app/core/desktop/desktop_core_lifecycle.h"
#include "app/core/single_instance_lock.h"
#include "base/qt_executor.h"
#include "tools/velquin-dev/command.h"

namespace velquin {
namespace {

const char* phaseName(DesktopCorePhase p) {
    // There is no default case, so a compiler can warn about a phase that has no name here. The
    // question mark covers a value outside the listed phases.
    switch (p) {
        case DesktopCorePhase::idle:
            return "Idle";
        case DesktopCorePhase::starting:
            return "Starting";
        case DesktopCorePhase::running:
            return "Running";
        case DesktopCorePhase::stopping:
            return "Stopping";
        case DesktopCorePhase::failed:
            return "Failed";
        case DesktopCorePhase::closed:
            return "Closed";
    }
    return "?";
}

}  // namespace
}  // namespace velquin

// Exit codes: 0 when the session ran or another instance holds the lock, 1 when the start fails or
// takes over 30 s, 2 for bad arguments or an unknown method, and 3 when the core reported a
// failure. A method call that fails is printed but leaves the exit code alone.
VELQUIN_DEV_COMMAND_NAMED(core_session, "core-session",
                          "core-session [--core PATH] [--method NAME] [--wait SECONDS]  start the "
                          "core, call a method (default core.initialized), then watch it") {
    using namespace velquin;
    std::string corePath = defaultCorePath();
    std::string method = "core.initialized";
    int waitSeconds = 0;
    // Options come in pairs. The bound i + 1 keeps a lone last argument out of the loop, so
    // "--wait" without a number ends in the parity check below.
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--core") {
            corePath = args[i + 1];
        } else if (args[i] == "--method") {
            method = args[i + 1];
        } else if (args[i] == "--wait") {
            waitSeconds = std::stoi(args[i + 1]);
        } else {
            ctx.err << "core-session: unknown option " << args[i] << "\n";
            return 2;
        }
    }
    if (args.size() % 2 != 0) {
        ctx.err << "core-session: " << args.back() << " needs a value\n";
        return 2;
    }
    // QCoreApplication keeps a reference to argc and uses argv while it lives, so both are locals
    // that outlast app.
    int argc = 1;
    char name[] = "velquin-dev";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    base::QtExecutor executor;
    if (ctx.home) {
        std::filesystem::path home = *ctx.home;
        // The lambda stays in supportDirectory after this block ends, so it holds its own copy of
        // the path. It has to be set before the home directory is asked for below.
        AppPath::supportDirectory = [home]() -> base::Task<std::filesystem::path> {
            co_return home;
        };
        appPath().rebind();
    }
    auto homeTask = appPath().homeDirPath();
    pump(homeTask, 5000);
    std::string home = homeTask.result();

    // Taken before the bridge and the core are started, so a second instance on the same data
    // directory stops here.
    auto locked = SingleInstanceLock::instance().acquire();
    pump(locked, 5000);
    if (!locked.result()) {
        commonPrint.log("another instance owns the data directory, exiting");
        ctx.out << "another instance owns the data directory, exiting\n";
        return 0;
    }

    auto init = NativeBridge::init();
    pump(init, 5000);
    auto direct = std::make_shared<DirectCoreLauncher>(corePath);
    // Both remaining arguments are null, which leaves the resolver with the direct launcher alone.
    auto resolver = std::make_shared<HelperLauncherResolver>(direct, nullptr, nullptr);
    // The lambda makes a new transport when the lifecycle asks for one. The pipe name stays the
    // same within the process.
    DesktopCoreLifecycle lifecycle(resolver,
                                   [] { return IpcCoreTransport::create(windowsPipeName()); });
    CoreRpcClient client(lifecycle.binding(), home, [&ctx](const base::Json& events) {
        ctx.out << "event " << base::dumpCompact(events) << "\n";
    });
    // Both subscriptions are made before the start, so its first phases and failures are printed
    // too.
    auto states = lifecycle.states().listen([&ctx](const DesktopCoreState& s) {
        ctx.out << phaseName(s.phase);
        if (s.session) {
            ctx.out << " owner " << toString(s.session->owner()).toStdString() << " pid "
                    << s.session->pid();
        }
        ctx.out << std::endl;
    });
    bool lost = false;
    auto failures =
        lifecycle.failures().listen([&](const std::shared_ptr<const DesktopCoreFailure>& f) {
            ctx.out << "failure " << f->code().toStdString() << ": " << f->what() << std::endl;
            // Remembered for two later uses: it cuts the watch short and decides the exit code.
            lost = true;
        });

    auto started = lifecycle.start();
    if (!pump(started, 30000)) {
        ctx.err << "core-session: the start did not finish\n";
        return 1;
    }
    try {
        // pump only tells that the task has finished; a start that failed throws here.
        started.result();
    } catch (const std::exception& e) {
        ctx.err << "core-session: " << e.what() << "\n";
        return 1;
    }
    CoreMethod wire;
    try {
        wire = coreMethodFromWireName(method);
    } catch (const std::exception& e) {
        ctx.err << "core-session: " << e.what() << "\n";
        return 2;
    }
    auto call = client.invoke(nullptr, wire);
    pump(call, 15000);
    try {
        ctx.out << method << " -> " << base::dumpCompact(call.result()) << std::endl;
    } catch (const std::exception& e) {
        ctx.out << method << " failed: " << e.what() << std::endl;
    }
    if (waitSeconds > 0) {
        // With --wait 10 the loop runs for up to 10000 ms and stops early once a failure is seen.
        pumpFor(waitSeconds * 1000, [&] { return lost; });
    }
    auto closing = lifecycle.close();
    pump(closing, 15000);
    auto clientClosed = client.close();
    pump(clientClosed, 1000);
    // Read after closing, so a failure reported during the shutdown also gives 3.
    return lost ? 3 : 0;
}
