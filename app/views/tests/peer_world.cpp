#include "app/views/tests/peer_world.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "app/application.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/app.h"
#include "app/providers/platform.h"
#include "app/providers/platform_memory_profiles.h"
#include "engine/views/basic.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/theme.h"

namespace velquin::testing {

using engine::make;
using namespace std::chrono_literals;

namespace {

base::Task<net::HttpResponse> send(std::shared_ptr<net::HttpClient> http, net::HttpRequest r) {
    co_return co_await http->send(std::move(r));
}

}  // namespace

bool PeerWorld::locatePeers() {
    ::setenv("VELQUIN_FAKE_OPERATOR", VELQUIN_BINARY_DIR "/tools/fake-operator/fake-operator", 0);
    return true;
}

PeerWorld::PeerWorld() : http_(net::makeCurlHttpClient(double_.clientOptions())) {
    // The double took real time to start: its clock is where virtual time starts from.
    loop.setWallMillis(QDateTime::currentMSecsSinceEpoch());
    engine::ensureGuiApplication();
    AppLocalizations::load(*getLocaleForString("en"));
}

PeerWorld::~PeerWorld() {
    loop.runUntilIdle();
}

std::unique_ptr<PeerClient> PeerWorld::client(std::vector<reactive::Override> extra) {
    auto c = std::make_unique<PeerClient>();
    PlatformConfig config = PlatformConfig::decode(double_.builtIn());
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
    c->container = std::make_unique<reactive::Container>(std::move(extra));
    c->container->notifier(appVisibleProvider).setState(true);
    c->container->read(platformProfileActionsProvider);
    return c;
}

void PeerWorld::drop(PeerClient& client, engine::ViewTester& tester) {
    tester.pumpView(make<engine::SizedBox>(1.0, 1.0));
    tester.pumpAndSettle();
    loop.runUntilIdle();
    client.container.reset();
    loop.runUntilIdle();
    client.service->close();
}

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
    o.builder = [size](engine::BuildContext&, engine::ViewPtr navigator) -> engine::ViewPtr {
        return make<orlith::ViewScope>(size, false, engine::Size(0, 0), std::move(navigator));
    };
    PeerClient* c = &client;
    o.home =
        make<reactive::Consumer>([c, home](engine::BuildContext& context, reactive::ViewRef& ref) {
            c->context = &context;
            c->ref = &ref;
            return home ? home : make<engine::SizedBox>(10.0, 10.0);
        });
    tester.setSize(size);
    tester.pumpView(make<reactive::ProviderScope>(
        *client.container,
        make<AppLocalizationsScope>(l10n, make<orlith::OrlithApp>(std::move(o)))));
    tester.pump(100ms);
}

void PeerWorld::signInDemo(PeerClient& client) {
    loop.run(client.account().login("demo@velquin.test", "demo-password"));
    if (const auto limit = client.state().loginLimit) {
        loop.run(client.account().replaceDevices({102}));
    }
    ASSERT_TRUE(client.account().token());
}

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
        n += line.get<std::string>().find(call) != std::string::npos;
    }
    return n;
}

bool PeerWorld::pumpUntil(engine::ViewTester& tester, const std::function<bool()>& done,
                          std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto last = start;
    while (!done()) {
        const auto now = Clock::now();
        if (now - start > limit) {
            return false;
        }
        const auto step = std::clamp(
            std::chrono::duration_cast<std::chrono::milliseconds>(now - last), 1ms, 50ms);
        last = now;
        tester.pump(step);
        loop.runUntilIdle();
        std::this_thread::sleep_for(2ms);
    }
    tester.pump();
    return true;
}

void PeerWorld::settle(engine::ViewTester& tester, std::chrono::milliseconds d) {
    for (auto left = d; left > 0ms; left -= 100ms) {
        tester.pump(std::min(left, std::chrono::milliseconds(100)));
        loop.runUntilIdle();
    }
    tester.pump(10ms);
}

}  // namespace velquin::testing
