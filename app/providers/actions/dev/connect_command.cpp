// velquin-dev connect / disconnect: the connect road against a real core process, printing
// the wire methods in the order the app sends them. connect stays connected until
// disconnect (run with the same --home) asks it to stop, or until --hold seconds pass.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/common/dev/dev_support.h"
#include "app/providers/actions/headless_session.h"
#include "base/qt_executor.h"
#include "tools/velquin-dev/command.h"

namespace velquin {
namespace {

constexpr const char* kPortFile = "dev-connect.port";
constexpr const char* kStopFile = "dev-disconnect";

bool portAccepts(int64_t port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    return socket.waitForConnected(1000);
}

}  // namespace
}  // namespace velquin

VELQUIN_DEV_COMMAND(connect,
                    "connect --profile P.yaml [--port N] [--core PATH] [--hold SECONDS]\n"
                    "              store the profile, start the core, connect and stay "
                    "connected (until disconnect or --hold)") {
    using namespace velquin;
    std::string profilePath;
    std::string corePath = defaultCorePath();
    int64_t port = 7890;
    int holdSeconds = 600;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size()) {
            ctx.err << "connect: " << args[i] << " needs a value\n";
            return 2;
        }
        const std::string& value = args[++i];
        if (args[i - 1] == "--profile") {
            profilePath = value;
        } else if (args[i - 1] == "--core") {
            corePath = value;
        } else if (args[i - 1] == "--port") {
            port = std::stoll(value);
        } else if (args[i - 1] == "--hold") {
            holdSeconds = std::stoi(value);
        } else {
            ctx.err << "connect: unknown option " << args[i - 1] << "\n";
            return 2;
        }
    }
    if (profilePath.empty() || !ctx.home) {
        ctx.err << "usage: velquin-dev --home DIR connect --profile P.yaml [--port N]\n";
        return 2;
    }
    std::ifstream in(profilePath, std::ios::binary);
    if (!in) {
        ctx.err << "connect: cannot read " << profilePath << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();

    int argc = 1;
    char name[] = "velquin-dev";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    base::QtExecutor executor;

    HeadlessOptions options;
    options.home = *ctx.home;
    options.corePath = corePath;
    options.profileYaml = text.str();
    options.mixedPort = port;
    options.onWire = [&ctx](std::string_view method) { ctx.out << method << std::endl; };
    auto opening = HeadlessSession::open(options);
    if (!pump(opening, 10000)) {
        ctx.err << "connect: the profile could not be stored\n";
        return 1;
    }
    std::unique_ptr<HeadlessSession> session;
    try {
        session = std::move(opening.result());
    } catch (const std::exception& e) {
        ctx.err << "connect: " << e.what() << "\n";
        return 1;
    }
    auto started = session->startCore();
    if (!pump(started, 30000)) {
        ctx.err << "connect: the core did not start\n";
        return 1;
    }
    auto connecting = session->connect();
    if (!pump(connecting, 60000) || !connecting.result()) {
        ctx.err << "connect: the connection failed\n";
        auto closing = session->close();
        pump(closing, 15000);
        return 1;
    }
    const std::filesystem::path home = *ctx.home;
    std::filesystem::remove(home / kStopFile);
    std::ofstream(home / kPortFile) << port << "\n";
    ctx.out << "connected: mixed port " << port << std::endl;

    // Waits on events (no busy loop); the core's loss is told the moment it is noticed.
    QElapsedTimer held;
    held.start();
    bool lossTold = false;
    auto tellLoss = [&] {
        if (!lossTold && session->coreLoss()) {
            lossTold = true;
            ctx.out << "core stopped: " << *session->coreLoss() << std::endl;
        }
    };
    while (held.elapsed() < holdSeconds * 1000LL && !std::filesystem::exists(home / kStopFile)) {
        pumpFor(static_cast<int>(std::min<qint64>(holdSeconds * 1000LL - held.elapsed(), 200)),
                [&] { return !lossTold && session->coreLoss().has_value(); });
        tellLoss();
    }
    auto stopping = session->disconnect();
    bool stopped = false;
    try {
        stopped = pump(stopping, 30000) && stopping.result();
    } catch (const std::exception& e) {
        ctx.err << "connect: " << e.what() << "\n";
    }
    tellLoss();
    if (stopped && lossTold) {
        ctx.out << "disconnected (no core was left running)" << std::endl;
    } else {
        ctx.out << (stopped ? "disconnected" : "disconnect failed") << std::endl;
    }
    // The core keeps running while disconnect checks the port (it removes the port file).
    const bool asked = std::filesystem::exists(home / kStopFile);
    std::filesystem::remove(home / kStopFile);
    pumpFor(10000, [&] { return !asked || !std::filesystem::exists(home / kPortFile); });
    std::filesystem::remove(home / kPortFile);
    auto closing = session->close();
    pump(closing, 15000);
    return stopped ? 0 : 1;
}

VELQUIN_DEV_COMMAND(disconnect,
                    "disconnect   ask the connect session of --home to disconnect, then check "
                    "that its mixed port no longer accepts connections") {
    using namespace velquin;
    if (!ctx.home) {
        ctx.err << "usage: velquin-dev --home DIR disconnect\n";
        return 2;
    }
    const std::filesystem::path home = *ctx.home;
    std::ifstream portIn(home / kPortFile);
    int64_t port = 0;
    if (!(portIn >> port)) {
        ctx.err << "disconnect: no connect session in " << home.string() << "\n";
        return 1;
    }
    std::ofstream(home / kStopFile) << "stop\n";
    int argc = 1;
    char name[] = "velquin-dev";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    pumpFor(30000, [&] { return !std::filesystem::exists(home / kStopFile); });
    if (std::filesystem::exists(home / kStopFile)) {
        ctx.err << "disconnect: the connect session did not answer\n";
        return 1;
    }
    const bool open = portAccepts(port);
    std::filesystem::remove(home / kPortFile);
    if (open) {
        ctx.err << "disconnect: port " << port << " still accepts connections\n";
        return 1;
    }
    ctx.out << "listeners stopped: port " << port << " is closed\n";
    return 0;
}
