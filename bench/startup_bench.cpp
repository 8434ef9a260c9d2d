// Start-up and the root view: a cold start to the first frame split by its steps (each on a
// fresh home), the resident memory with the root shown, a steady frame of the whole root at
// 1280 x 880 and a switch of the theme. The budgets: the steps together within 400 ms, 80 MB
// resident, a steady frame under 4 ms, a theme switch under 16 ms, all on the one UI thread.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/application.h"
#include "app/bootstrap.h"
#include "app/common/migration/migration.h"
#include "app/common/platform_config_loader.h"
#include "app/common/preferences.h"
#include "app/common/util/path.h"
#include "app/database/database.h"
#include "app/database/profile_traits.h"
#include "app/database/providers.h"
#include "app/database/schema.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/package_info.h"
#include "app/providers/config.h"
#include "base/file_ops.h"
#include "base/log.h"
#include "base/virtual_loop.h"
#include "bridge/native_bridge.h"
#include "engine/testing/view_tester.h"
#include "platform/secure_storage.h"
#include "reactive/views/consumer.h"

namespace {

namespace fs = std::filesystem;
using namespace velquin;

// A fresh home for each run, gone afterwards.
struct Home {
    fs::path dir;
    explicit Home(int n) {
        dir = fs::temp_directory_path() /
              ("velquin-start-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n));
        fs::remove_all(dir);
        fs::create_directories(dir);
        AppPath::supportDirectory = [d = dir]() -> base::Task<fs::path> { co_return d; };
        appPath().rebind();
    }
    ~Home() { fs::remove_all(dir); }
};

ApplicationHooks quietHooks() {
    ApplicationHooks h;
    h.attach = []() -> base::Task<void> { co_return; };
    h.autoUpdate = [](reactive::Container&) -> base::Task<void> { co_return; };
    h.exitProcess = [](int) {};
    h.wrapContent = [](engine::ViewPtr child, ConnectivityCallback) { return child; };
    return h;
}

// Start-up's steps as the app runs them (no window plug-in and no core: those answer on
// other processes), timed one by one into counters.
void ColdStartToFirstFrame(benchmark::State& state) {
    base::VirtualLoop loop;
    base::RecordingLogSink quiet;
    engine::ensureGuiApplication();
    loop.run(NativeBridge::init());
    int n = 0;
    double prefsMs = 0, configMs = 0, initMs = 0, frameMs = 0;
    for (auto _ : state) {
        Home home(n++);
        auto t0 = std::chrono::steady_clock::now();
        auto ms = [](auto from) {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             from)
                .count();
        };
        // Preferences.
        AtomicFilePreferencesStore store(
            base::RealFileOps::instance(),
            [d = home.dir]() -> base::Task<fs::path> { co_return d / "shared_preferences.json"; });
        Preferences::install(std::make_unique<Preferences>(
            [&store] { return SharedPreferences::open(store); }, nullptr));
        loop.run(Preferences::instance().isInit());
        auto t1 = std::chrono::steady_clock::now();
        prefsMs += ms(t0);
        // The platform configuration.
        platform::InMemorySecureStorage storage;
        PlatformConfigLoader loader(
            home.dir, []() -> base::Task<std::string> { co_return builtInPlatformConfigText(); },
            [](const std::string&) {}, storage);
        loop.run(loader.load(std::nullopt));
        auto t2 = std::chrono::steady_clock::now();
        configMs += ms(t1);
        // Bootstrap.init: migration on a new database, the container, the profiles, the locale.
        db::Database database([f = home.dir / db::kDatabaseFileName] { return f; });
        db::setAppDatabase(&database);
        BootstrapServices s = BootstrapServices::defaults();
        s.acquireDataDirectory = []() -> base::Task<bool> { co_return true; };
        s.migrate = [&database]() -> base::Task<Config> {
            AppMigrationStore m(Preferences::instance(), database);
            Migration migration(m, [] { return appPath().homeDirPath(); });
            co_return co_await migration.run();
        };
        s.joinOverrides = [] { return std::vector<reactive::Override>{}; };
        s.initWindow = [](WindowProps) -> base::Task<void> { co_return; };
        Bootstrap bootstrap(std::move(s));
        reactive::Container* container = loop.run(bootstrap.init(10));
        auto t3 = std::chrono::steady_clock::now();
        initMs += ms(t2);
        // The first frame of the root.
        {
            engine::ViewTester tester({1280, 880});
            tester.pumpView(engine::make<reactive::ProviderScope>(
                *container, engine::make<RootMediaQuery>(engine::make<Application>(quietHooks()))));
            QImage frame = tester.render();
            benchmark::DoNotOptimize(frame);
            frameMs += ms(t3);
            tester.pumpView(engine::make<engine::SizedBox>(1.0, 1.0));
        }
        loop.run(database.close());
        db::setAppDatabase(nullptr);
        globalState().setContainer(nullptr);
        loop.runUntilIdle();
    }
    const double runs = double(state.iterations());
    state.counters["preferences_ms"] = prefsMs / runs;
    state.counters["platform_config_ms"] = configMs / runs;
    state.counters["bootstrap_init_ms"] = initMs / runs;
    state.counters["first_frame_ms"] = frameMs / runs;
}
BENCHMARK(ColdStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// The mounted root, for the frame benchmarks.
struct Root {
    base::VirtualLoop loop;
    base::RecordingLogSink quiet;
    engine::ViewTester tester{{1280, 880}};
    Root() {
        AppLocalizations::load(*getLocaleForString(QStringLiteral("en")));
        globalState().setContainer(makeContainer(buildConfigOverrides(Config{})));
        tester.pumpView(engine::make<reactive::ProviderScope>(
            globalState().container(),
            engine::make<RootMediaQuery>(engine::make<Application>(quietHooks()))));
        tester.pumpAndSettle();
        tester.render();
    }
    ~Root() {
        tester.pumpView(engine::make<engine::SizedBox>(1.0, 1.0));
        loop.runUntilIdle();
        globalState().setContainer(nullptr);
        loop.runUntilIdle();
    }
    reactive::Container& c() { return globalState().container(); }
};

// The resident memory of the process with the root shown and idle (the benchmark runner's own
// share included), in MB.
double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void IdleRootResidentMemory(benchmark::State& state) {
    Root root;
    for (auto _ : state) {
        root.tester.pump();
        benchmark::DoNotOptimize(root.tester.render());
    }
    state.counters["rss_mb"] = residentMb();
}
BENCHMARK(IdleRootResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// A setting the root reads changes to an equal picture: the whole root rebuilds, lays out and
// paints; little is rasterised again.
void SteadyRootFrame(benchmark::State& state) {
    Root root;
    bool flag = false;
    for (auto _ : state) {
        flag = !flag;
        root.c().notifier(appSettingProvider).update([flag](AppSettingProps a) {
            a.onlyStatisticsProxy = flag;
            return a;
        });
        root.tester.pump();
        QImage frame = root.tester.render();
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(SteadyRootFrame)->Unit(benchmark::kMillisecond);

// Light to dark and back: the new theme is built (or taken from the cache) and the first
// frame of the cross-fade drawn.
void ThemeSwitch(benchmark::State& state) {
    Root root;
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        root.c().notifier(themeSettingProvider).update([dark](ThemeProps t) {
            t.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
            return t;
        });
        root.tester.pump();
        QImage frame = root.tester.render();
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        root.tester.pumpAndSettle();
        state.ResumeTiming();
    }
}
BENCHMARK(ThemeSwitch)->Unit(benchmark::kMillisecond);

}  // namespace
