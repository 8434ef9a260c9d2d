#include "app/views/tests/peer_world.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "app/application.h"
#include "app/common/net/downloads.h"
#include "app/common/request/http_overrides.h"
#include "app/common/request/request.h"
#include "app/common/util/cidr.h"
#include "app/common/util/path.h"
#include "app/core/core_service.h"
#include "app/core/desktop/core_launchers.h"
#include "app/core/desktop/desktop_core_failure.h"
#include "app/core/desktop/desktop_core_lifecycle.h"
#include "app/core/desktop/ipc_core_transport.h"
#include "app/database/database.h"
#include "app/database/providers.h"
#include "app/database/schema.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/actions/action_hooks.h"
#include "app/providers/actions/command_core.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/actions/core.h"
#include "app/providers/actions/platform_account_store.h"
#include "app/providers/actions/setup.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/platform.h"
#include "app/providers/platform_memory_profiles.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/database_queries.h"
#include "app/providers/state/groups.h"
#include "app/state.h"
#include "app/views/tests/app_scopes.h"
#include "bridge/native_bridge.h"
#include "engine/views/basic.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/theme.h"

namespace velquin::testing {

using engine::make;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// A loopback port nothing listens on now.
int64_t freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    // The port stays zero from the initializer, which makes bind pick a free one; getsockname then
    // tells which.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    // The kernel reports the port in network byte order.
    return ntohs(a.sin_port);
}

// Client and request are taken by value, so both live in the coroutine's frame until the response
// is there, whatever the caller does with its own.
base::Task<net::HttpResponse> send(std::shared_ptr<net::HttpClient> http, net::HttpRequest r) {
    co_return co_await http->send(std::move(r));
}

}  // namespace

// The final 0 leaves a path already set in the environment alone, so a run can name another
// operator double from outside.
bool PeerWorld::locatePeers() {
    ::setenv("VELQUIN_FAKE_OPERATOR", VELQUIN_BINARY_DIR "/tools/fake-operator/fake-operator", 0);
    return true;
}

// The HTTP client is made from the double's options, so `double_` has to be constructed before
// `http_`.
PeerWorld::PeerWorld() : http_(net::makeCurlHttpClient(double_.clientOptions())) {
    // The double took real time to start: its clock is where virtual time starts from.
    loop.setWallMillis(QDateTime::currentMSecsSinceEpoch());
    engine::ensureGuiApplication();
    AppLocalizations::load(*getLocaleForString("en"));
}

PeerWorld::~PeerWorld() {
    // Work still queued runs here, while the members it may refer to exist.
    loop.runUntilIdle();
}

// Makes a client without database or core: its own storage and container, with profiles handled by
// MemoryProfileActions. Give it back through drop(), which ends its parts in the right order.
std::unique_ptr<PeerClient> PeerWorld::client(std::vector<reactive::Override> extra) {
    auto c = std::make_unique<PeerClient>();
    PlatformConfig config = PlatformConfig::decode(double_.builtIn());
    // Without sources and keys for discovery, the client is left with what the double's built-in
    // configuration says.
    config.discoverySources.clear();
    config.discoveryKeys.clear();
    config.decryptionKeys.clear();
    auto http = net::makeCurlHttpClient(double_.clientOptions());
    c->service = std::make_shared<PlatformService>(
        std::make_shared<PlatformConfig>(std::move(config)),
        double_.dir() / ("discovery-" + std::to_string(++clients_)), *c->storage, http, http);
    auto download = [http](std::string url) -> base::Task<std::string> {
        net::HttpRequest r;
        r.url = std::move(url);
        co_return (co_await http->send(r)).body;
    };
    extra.push_back(platformStorageProvider.overrideWithValue(c->storage));
    extra.push_back(platformApiProvider.overrideWithValue(c->service));
    extra.push_back(platformProfileActionsProvider.overrideWith(
        [download](reactive::Ref& ref) -> std::shared_ptr<PlatformProfileActions> {
            return std::make_shared<MemoryProfileActions>(ref.container(), download);
        }));
    c->owned = std::make_unique<reactive::Container>(std::move(extra));
    // Code using a client goes through this plain pointer, because the container is not owned by
    // the client in every case: PeerApp points it at the global one and leaves `owned` empty.
    c->container = c->owned.get();
    c->container->notifier(appVisibleProvider).setState(true);
    // Read for its effect, so the profile actions exist before anyone gets the client.
    c->container->read(platformProfileActionsProvider);
    return c;
}

// Takes a client apart from the outside in: the view that uses the container, then the container,
// then the service its providers used. The loop is drained between the steps so that leftover work
// finds its objects alive. Afterwards `container` is null and the client cannot be shown again.
void PeerWorld::drop(PeerClient& client, engine::ViewTester& tester) {
    tester.pumpView(make<engine::SizedBox>(1.0, 1.0));
    tester.pumpAndSettle();
    loop.runUntilIdle();
    client.owned.reset();
    client.container = nullptr;
    loop.runUntilIdle();
    client.service->close();
}

// Shows `home` inside the app's scopes; a null `home` gives a small empty box, for tests that need
// just a context. The client must have a container and must outlive the view, which keeps a
// pointer to it.
void PeerWorld::show(PeerClient& client, engine::ViewTester& tester, engine::Size size,
                     engine::ViewPtr home) {
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
    orlith::ThemeData::Options theme;
    theme.colorScheme =
        orlith::seededColorScheme(orlith::Brightness::light, orlith::Color::fromArgb32(0xFFF47735));
    orlith::OrlithApp::Options o;
    o.theme = orlith::ThemeData::create(theme);
    o.navigatorKey = client.navigatorKey;
    o.locale = QStringLiteral("en");
    o.localizationsDelegates = appLocalizationsDelegates();
    o.supportedLocales = Application::supportedLocales();
    // The size is captured by value, since the builder runs after this function's arguments are
    // gone.
    o.builder = [size](engine::BuildContext&, engine::ViewPtr navigator) -> engine::ViewPtr {
        return make<orlith::ViewScope>(size, false, engine::Size(0, 0), std::move(navigator));
    };
    PeerClient* c = &client;
    o.home =
        make<reactive::Consumer>([c, home](engine::BuildContext& context, reactive::ViewRef& ref) {
            // Stored anew on each build, so tests use the context and ref that belong to the
            // current tree.
            c->context = &context;
            c->ref = &ref;
            return home ? home : make<engine::SizedBox>(10.0, 10.0);
        });
    // Set before the view is pumped, so that the first layout already has the final size.
    tester.setSize(size);
    tester.pumpView(make<reactive::ProviderScope>(
        *client.container,
        make<ScreenLinksScope>(
            client.links ? client.links : appLinks(),
            make<AppLocalizationsScope>(l10n, make<orlith::OrlithApp>(std::move(o))))));
    tester.pump(100ms);
}

// Signs in with the demo account. With `real` set the tasks go through await() instead of being
// run on the loop directly.
void PeerWorld::signInDemo(PeerClient& client, bool real) {
    auto run = [&](base::Task<void> task) {
        if (real)
            await(std::move(task));
        else
            loop.run(std::move(task));
    };
    run(client.account().login("demo@velquin.test", "demo-password"));
    // A login can stop at a device limit instead of giving a token; replacing a device then
    // completes the sign-in, and the check below covers both ways.
    if (const auto limit = client.state().loginLimit) {
        run(client.account().replaceDevices({102}));
    }
    // A failed ASSERT leaves only this function; the caller carries on with the test already
    // marked as failed.
    ASSERT_TRUE(client.account().token());
}

// Posts a JSON command to the double and returns the HTTP status for the test to check.
int PeerWorld::control(const std::string& path, base::Json body) {
    net::HttpRequest r;
    r.method = "POST";
    r.url = double_.origin("api-a") + path;
    r.headers = {{"Content-Type", "application/json"}};
    r.body = base::dumpCompact(body);
    return loop.run(send(http_, std::move(r))).statusCode;
}

int PeerWorld::received(const std::string& call) {
    net::HttpRequest r;
    r.url = double_.origin("api-a") + "/__control/requests";
    const auto log = base::parseJson(loop.run(send(http_, std::move(r))).body);
    int n = 0;
    for (const auto& line : log["data"]) {
        // Adds 1 for each logged line that contains `call` anywhere. Looking for "/a" counts a
        // line with "/ab" too, and a line with two matches counts once.
        n += line.get<std::string>().find(call) != std::string::npos;
    }
    return n;
}

// Waits for `done` with frames being drawn; `limit` is real time, not virtual.
bool PeerWorld::pumpUntil(engine::ViewTester& tester, const std::function<bool()>& done,
                          std::chrono::milliseconds limit) {
    const bool met =
        follow([&tester](std::chrono::milliseconds d) { tester.pump(d); }, done, limit);
    // One more frame, so the tree reflects the state that `done` has just seen.
    tester.pump();
    return met;
}

// The same wait without a view: only the loop's time moves.
bool PeerWorld::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return follow([this](std::chrono::milliseconds d) { loop.advance(d); }, done, limit);
}

bool PeerWorld::follow(const std::function<void(std::chrono::milliseconds)>& step,
                       const std::function<bool()>& done, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto last = start;
    // The condition is tested before the limit, so one that already holds returns true without any
    // step.
    while (!done()) {
        const auto now = Clock::now();
        if (now - start > limit) {
            return false;
        }
        // Virtual time follows the real time since the last round, within 1 to 50 ms: 0.4 ms
        // becomes 1, 7 stays 7, and a stall of 300 ms becomes 50. The rest of a stall is dropped,
        // so it cannot fire the app's timeouts in one jump.
        step(std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(now - last), 1ms,
                        50ms));
        // Taken from before the step, so the time the step itself needed counts in the next round.
        last = now;
        loop.runUntilIdle();
        // Lets the peer processes get on with their answers instead of spinning.
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Moves virtual time only, without waiting for the peers. For 250 ms it pumps 100, 100 and 50,
// then a last 10 ms frame.
void PeerWorld::settle(engine::ViewTester& tester, std::chrono::milliseconds d) {
    for (auto left = d; left > 0ms; left -= 100ms) {
        tester.pump(std::min(left, std::chrono::milliseconds(100)));
        loop.runUntilIdle();
    }
    tester.pump(10ms);
}

// The guarded runners' errors land among the shell's banners.
class PeerApp::Ui final : public StateUi {
public:
    explicit Ui(RecordingShell& shell) : shell_(shell) {}
    void showErrorBanner(const QString& text) override {
        shell_.banners.emplace_back(BannerLevel::error, text);
    }
    // Recorded as a warning and without its title, which keeps alerts apart from the error banners
    // in the same list.
    void showAlert(const QString& text, const QString&) override {
        shell_.banners.emplace_back(BannerLevel::warning, text);
    }
    QString userFacingMessage(const std::exception_ptr& error) override { return errorText(error); }
    QString tipTitle() override { return QStringLiteral("Tip"); }

private:
    RecordingShell& shell_;
};

// Builds from the bottom up: files, database, network, core, then the container whose overrides
// hold them, and last the hooks that need the container.
PeerApp::PeerApp(PeerWorld& world, std::vector<reactive::Override> extra)
    : world_(world), ui_(std::make_unique<Ui>(shell)) {
    // The process id keeps test programs running side by side out of each other's directory; what
    // an earlier process with the same id left behind is removed first.
    home_ = fs::temp_directory_path() / ("velquin-peer-app-" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    // The stand-in core reads no geo data; empty files stand in for it.
    for (const char* geo : {"GEOIP.metadb", "GEOIP.dat", "GEOSITE.dat", "ASN.mmdb"}) {
        std::ofstream(home_ / geo).flush();
    }
    AppPath::supportDirectory = [h = home_]() -> base::Task<fs::path> { co_return h; };
    appPath().rebind();
    world.loop.run(NativeBridge::init());
    database_ = std::make_unique<db::Database>([f = home_ / db::kDatabaseFileName] { return f; });
    db::setAppDatabase(database_.get());
    setCidrSubtractor(subtractCidrs);
    setSetupStateQueries(databaseSetupQueries(*database_));

    const net::CurlClientOptions options = world.double_.clientOptions();
    PlatformConfig decoded = PlatformConfig::decode(world.double_.builtIn());
    decoded.discoverySources.clear();
    decoded.discoveryKeys.clear();
    decoded.decryptionKeys.clear();
    auto config = std::make_shared<PlatformConfig>(std::move(decoded));
    auto http = net::makeCurlHttpClient(options);
    client.service = std::make_shared<PlatformService>(config, home_ / "platform-discovery",
                                                       *client.storage, http, http);
    Request::Options o;
    o.factory = curlClientFactory(options);
    o.platformApi = std::make_shared<PlatformApi>(net::makeCurlHttpClient(options), config);
    downloads_ = std::make_unique<Request>(std::move(o));
    // The download hook holds this plain pointer, so the destructor clears the hook before it
    // closes the helper.
    Request* helper = downloads_.get();
    seam::setDownloads(
        {[helper](std::string url) { return helper->getFileResponseForUrl(std::move(url)); }, {}});

    ::setenv("VELQUIN_FAKE_CORE_FAIL_SETUP_FILE", failSetupFile().c_str(), 1);
    // The variable set above must be in place before this launcher starts the core, as a child
    // process gets its environment at launch.
    auto direct =
        std::make_shared<DirectCoreLauncher>(VELQUIN_BINARY_DIR "/tools/fake-core/fake-core");
    auto resolver = std::make_shared<HelperLauncherResolver>(direct, nullptr, nullptr);
    auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
        resolver, [] { return IpcCoreTransport::create(windowsPipeName()); });
    core_ = std::make_shared<CoreService>(std::move(lifecycle), home_);
    // `wire` thus lists the core calls by wire name, in the order they were made.
    core_->setCallObserver([this](CoreMethod m) { wire.emplace_back(wireName(m)); });
    actionHooks().core = [core = core_.get()]() -> CoreHandlerInterface* { return core; };
    setCommandShell(&shell);
    setStateUi(ui_.get());

    extra.push_back(platformStorageProvider.overrideWithValue(client.storage));
    extra.push_back(platformApiProvider.overrideWithValue(client.service));
    extra.push_back(platformHomeDirProvider.overrideWithValue(home_));
    extra.push_back(commandCoreProvider.overrideWithValue(core_));
    extra.push_back(
        coreLifecycleProvider.overrideWithValue(std::make_shared<CoreServiceLifecycle>(core_)));
    globalState().setContainer(makeContainer(std::move(extra)));
    client.container = &globalState().container();
    reactive::Container& c = *client.container;
    c.notifier(appVisibleProvider).setState(true);
    downloads_->setReader(&c);
    joins_ = std::make_unique<PlatformAccountJoins>(c, *downloads_);
    // `c` is a reference, so the capture refers to the container itself and stays valid after the
    // constructor returns. It ends with the container, which is why the destructor clears the
    // hooks first.
    actionHooks().applyProfileDebounce = [&c](bool force) {
        c.notifier(setupActionProvider).applyProfileDebounce(force);
    };
    actionHooks().setRunning = [&c](bool running) {
        // The hook returns nothing to wait on, so the task is left to finish on the loop.
        c.notifier(setupActionProvider).setRunning(running).detach();
    };
    // The callbacks do nothing; the subscriptions themselves keep the profile list and the
    // configuration alive while the app exists.
    profiles_ = c.listen<db::ProfileList>(db::profilesProvider, [](const auto&, const auto&) {});
    settings_ = c.listen<Config>(configProvider, [](const auto&, const auto&) {});
    mixedPort = freePort();
    // Read, changed and written back, so the other settings keep their values.
    PatchClashConfig settings = c.read(patchClashConfigProvider);
    settings.mixedPort = mixedPort;
    c.notifier(patchClashConfigProvider).setState(settings);
    world.loop.runUntilIdle();
}

PeerApp::~PeerApp() {
    world_.loop.runUntilIdle();
    // Everything that refers to the container goes before the container does: subscriptions,
    // account joins, the downloads' reader and the hooks.
    profiles_ = {};
    settings_ = {};
    joins_.reset();
    downloads_->setReader(nullptr);
    actionHooks() = {};
    globalState().setContainer(nullptr);
    client.container = nullptr;
    base::Task<CoreLifecycleResult> closing = core_->close();
    // Closing the core involves a real process, so virtual time has to follow the clock here.
    // `closing` stays in scope until the wait is over.
    world_.runUntil([&closing] { return closing.done(); });
    world_.loop.runUntilIdle();
    seam::setDownloads({});
    downloads_->close();
    client.service->close();
    setSetupStateQueries(nullptr);
    setStateUi(nullptr);
    setCommandShell(nullptr);
    // The global pointer is cleared before the database it points to is destroyed.
    db::setAppDatabase(nullptr);
    database_.reset();
    std::error_code ec;
    // The overload with an error code reports a failed removal instead of throwing, and an
    // exception leaving a destructor would end the program.
    fs::remove_all(home_, ec);
}

void PeerApp::startCore() {
    world_.await(container().notifier(coreActionProvider).startCore());
}

void PeerApp::finishLaunch() {
    world_.await(container().notifier(setupActionProvider).initStatus());
    // Set only after the status setup has finished, so whoever watches this flag finds it done.
    container().notifier(initProvider).setState(true);
}

// Returns true once there is a current group with a proxy selected in it, false when the wait runs
// out. Start the core first, as the keyboard test does.
bool PeerApp::signInWithLine() {
    world_.signInDemo(client, true);
    finishLaunch();
    auto& c = container();
    return world_.runUntil([&c] {
        auto group = c.read(simpleCurrentGroupProvider);
        // The group is tested first, because its name is needed to look up the selection.
        return group && c.read(selectedProxyNameProvider(group->name));
    });
}

// Tells whether something accepts TCP connections on the app's port by making one and closing it
// without sending data.
bool PeerApp::mixedPortOpen() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(mixedPort));
    const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return open;
}

}  // namespace velquin::testing
