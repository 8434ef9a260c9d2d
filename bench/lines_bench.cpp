// The Locations tab with 2,000 lines in 120 countries and 500 groups: the list's model after a
// batch of delay results (ordering and entries), the page's rebuild after that batch (split
// into build, layout, paint and raster) when new lines come to the top and when the lines on
// screen only change places, and one scroll frame of the list. 1280 × 880.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <QAccessible>
#include <QLocale>
#include <QWindow>

#include <chrono>
#include <functional>
#include <set>

#include "app/common/util/string.h"
#include "app/database/database.h"
#include "app/database/providers.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/actions/command_core.h"
#include "app/providers/actions/tests/action_fixture.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/platform_purchase.h"
#include "app/providers/state/groups.h"
#include "app/providers/tests/account_fixture.h"
#include "app/state.h"
#include "app/views/simple/lines.h"
#include "app/views/tests/app_scopes.h"
#include "base/testing/scoped_temp_dir.h"
#include "engine/embedding/accessibility_bridge.h"
#include "engine/navigation/navigator.h"
#include "engine/testing/frame_clock.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/localizations.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/theme.h"
#include "reactive/views/consumer.h"

namespace {

using namespace velquin;
using engine::make;
using namespace std::chrono_literals;

constexpr int kLines = 2000;
constexpr int kCountries = 120;
constexpr int kGroups = 500;

std::vector<std::string> countryCodes() {
    std::vector<std::string> codes;
    for (int t = 1; codes.size() < kCountries && t < 400; ++t) {
        const QString code = QLocale::territoryToCode(static_cast<QLocale::Territory>(t));
        if (code.size() == 2)
            codes.push_back(code.toStdString());
    }
    return codes;
}

std::string lineName(int i) {
    return "Line " + std::to_string(i);
}

Proxy member(std::string name, std::string type = "Socks5") {
    Proxy p;
    p.name = std::move(name);
    p.type = std::move(type);
    return p;
}

PlatformLineCatalog bigCatalog(int lines = kLines) {
    const std::vector<std::string> codes = countryCodes();
    PlatformLineCatalog catalog;
    for (int i = 0; i < lines; ++i) {
        PlatformLine l;
        l.key = "k" + std::to_string(i);
        l.name = lineName(i);
        l.countryCode = codes[i % codes.size()];
        l.rank = i % 7;
        catalog.lines.push_back(std::move(l));
    }
    return catalog;
}

std::vector<Group> bigGroups(const std::string& testUrl, int lines = kLines) {
    std::vector<Group> groups;
    Group proxy;
    proxy.name = "Proxy";
    proxy.hidden = false;
    proxy.testUrl = testUrl;
    proxy.now = lineName(0);
    proxy.all.push_back(member("Auto", "URLTest"));
    for (int i = 0; i < lines; ++i)
        proxy.all.push_back(member(lineName(i)));
    groups.push_back(proxy);
    Group autoGroup;
    autoGroup.type = GroupType::URLTest;
    autoGroup.name = "Auto";
    autoGroup.now = lineName(1);
    for (int i = 0; i < 20; ++i)
        autoGroup.all.push_back(member(lineName(i)));
    groups.push_back(autoGroup);
    for (int g = 2; g < kGroups; ++g) {
        Group other;
        other.name = "Group " + std::to_string(g);
        for (int i = 0; i < 4; ++i)
            other.all.push_back(member(lineName((g * 4 + i) % lines)));
        groups.push_back(std::move(other));
    }
    return groups;
}

// A batch of results for every line, different each round so the order changes.
std::vector<Delay> delayBatch(const std::string& url, int round) {
    std::vector<Delay> batch;
    batch.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        batch.push_back({lineName(i), url, 20 + (i * 37 + round * 101) % 900});
    return batch;
}

void BM_LinesModelAfterDelays(benchmark::State& state) {
    const std::vector<Group> groups = bigGroups("https://t.test/");
    const PlatformLineCatalog catalog = bigCatalog();
    int round = 0;
    for (auto _ : state) {
        SimpleDelaySnapshot delays;
        for (const Delay& d : delayBatch("https://t.test/", ++round))
            delays[d.name] = d.value;
        SimpleLinesInput in;
        in.status = SimpleAccountStatus::paid;
        in.active = true;
        in.currentGroup = groups.front();
        in.groups = &groups;
        in.catalog = catalog;
        in.initialized = true;
        in.delays = &delays;
        in.columns = 2;
        auto model = buildSimpleLinesModel(std::move(in));
        benchmark::DoNotOptimize(model->entries(2));
    }
}
BENCHMARK(BM_LinesModelAfterDelays)->Unit(benchmark::kMillisecond);

// The page over the account tests' world, the real database and a scripted core.
class LinesWorld {
public:
    // Without `show`, the page is left for show(): the world holds the catalogue and the groups.
    explicit LinesWorld(int lines = kLines, bool show = true) {
        engine::ensureGuiApplication();
        AppLocalizations::load(*getLocaleForString(QStringLiteral("en")));
        database_ = std::make_unique<db::Database>(
            [f = temp_.path() / db::kDatabaseFileName] { return f; });
        db::setAppDatabase(database_.get());
        setCommandShell(&shell_);
        setStateUi(&ui_);
        w = std::make_unique<velquin::testing::AccountWorld>(
            true, std::vector<reactive::Override>{commandCoreProvider.overrideWithValue(core_),
                                                  initProvider.overrideWithValue(true)});
        c().read(db::profilesProvider);
        w->loop.runUntilIdle();
        w->run(w->account().login("demo@velquin.test", "pass"));
        w->loop.runUntilIdle();
        Profile profile = w->actions->profiles().front();
        c().notifier(db::profilesProvider).put(profile);
        w->loop.runUntilIdle();
        c().notifier(platformLinesProvider).set(bigCatalog(lines));
        url = c().read(realTestUrlProvider(std::string("https://t.test/")));
        c().notifier(groupsProvider).setState(bigGroups("https://t.test/", lines));
        w->loop.runUntilIdle();

        tester = std::make_unique<engine::ViewTester>(kSize);
        if (show)
            this->show();
    }
    void show() {
        engine::Navigator::Options o;
        o.onGenerateRoute = [](const engine::RouteSettings& s) -> engine::RoutePtr {
            return std::make_shared<orlith::CardPageRoute>(
                [](engine::BuildContext&) { return make<SimpleLinesView>(); }, true, s);
        };
        tester->pumpView(
            velquin::testing::withAppScopes(c(), make<engine::Navigator>(o), {.size = kSize}));
        settle();
    }
    ~LinesWorld() {
        tester.reset();
        w.reset();
        db::setAppDatabase(nullptr);
        setCommandShell(nullptr);
        setStateUi(nullptr);
    }
    void settle() {
        tester->pump(100ms);
        w->loop.runUntilIdle();
        tester->pump(100ms);
        tester->render();
    }
    reactive::Container& c() { return *w->container; }

    static constexpr engine::Size kSize{1280, 880};
    std::unique_ptr<velquin::testing::AccountWorld> w;
    std::unique_ptr<engine::ViewTester> tester;
    std::string url;

private:
    base::ScopedTempDir temp_{"velquin-lines-bench"};
    std::unique_ptr<db::Database> database_;
    std::shared_ptr<velquin::testing::ScriptedCore> core_ =
        std::make_shared<velquin::testing::ScriptedCore>();
    velquin::testing::RecordingShell shell_;
    velquin::testing::ForwardingStateUi ui_{shell_};
};

// Twelve lines of the first country (six rows of two, all on screen at 1280 × 880 under the
// automatic line and the section's title) are the fastest and swap places among themselves each
// round: the rows on screen stay the same lines in another order.
std::vector<Delay> onScreenReorder(const std::string& url, int round) {
    constexpr int kOnScreen = 12;
    std::vector<Delay> batch;
    batch.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        const int rank = i % kCountries == 0 ? i / kCountries : kOnScreen;
        batch.push_back(
            {lineName(i), url,
             rank < kOnScreen ? 20 + (round % 2 ? rank : kOnScreen - 1 - rank) : 500 + i % 400});
    }
    return batch;
}

// The frame's phases over the benchmark's iterations, from the host's totals before and after.
void countPhases(benchmark::State& state, const engine::FrameTimings& before,
                 const engine::FrameTimings& after) {
    const double n = static_cast<double>(state.iterations());
    state.counters["build_ms"] = (after.buildMs - before.buildMs) / n;
    state.counters["layout_ms"] = (after.layoutMs - before.layoutMs) / n;
    state.counters["paint_ms"] = (after.paintMs - before.paintMs) / n;
    state.counters["raster_ms"] = (after.rasterMs - before.rasterMs) / n;
}

void rebuildAfter(benchmark::State& state,
                  std::vector<Delay> (*batchOf)(const std::string& url, int round)) {
    LinesWorld world;
    engine::FrameHost& host = world.tester->host();
    const engine::FrameTimings before = host.totalTimings();
    double results = 0;
    int round = 0;
    for (auto _ : state) {
        const std::vector<Delay> batch = batchOf(world.url, ++round);
        const auto start = std::chrono::steady_clock::now();
        world.c().notifier(delayDataSourceProvider).setDelays(batch);
        results +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        world.tester->pump();
        benchmark::DoNotOptimize(world.tester->render());
    }
    // Taking the results in (the delay map and its watchers), then the frame's phases.
    state.counters["results_ms"] = results / static_cast<double>(state.iterations());
    countPhases(state, before, host.totalTimings());
}
void BM_LinesPageRebuildAfterDelays(benchmark::State& state) {
    rebuildAfter(state, delayBatch);
}
BENCHMARK(BM_LinesPageRebuildAfterDelays)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_LinesPageReorderOnScreen(benchmark::State& state) {
    rebuildAfter(state, onScreenReorder);
}
BENCHMARK(BM_LinesPageReorderOnScreen)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_LinesScrollFrame(benchmark::State& state) {
    LinesWorld world;
    const engine::Offset at{640, 500};
    engine::FrameHost& host = world.tester->host();
    const engine::FrameTimings before = host.totalTimings();
    double slowest = 0;
    double rasterArea = 0;
    int step = 0;
    for (auto _ : state) {
        const engine::FrameClock clock;
        // Down the list and back, a wheel notch per frame.
        world.tester->scroll(at, {0, (step++ / 100) % 2 == 0 ? 40.0 : -40.0});
        world.tester->pump(16ms);
        benchmark::DoNotOptimize(world.tester->render());
        // The frame's own CPU time: a busy machine is not the frame's.
        slowest = std::max(slowest, clock.cpuMs());
        const QRect area = host.lastRasterArea();
        rasterArea += double(area.width()) * area.height();
    }
    state.counters["slowest_ms"] = slowest;
    // The frame's phases, and the share of the window rastered again.
    countPhases(state, before, host.totalTimings());
    state.counters["raster_share"] =
        rasterArea / static_cast<double>(state.iterations()) / (1280.0 * 880.0);
}
BENCHMARK(BM_LinesScrollFrame)->Iterations(200)->Unit(benchmark::kMillisecond);

// The heap in use, in bytes.
double heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// What the page holds and costs per line of its own, beyond the catalogue and the groups the
// world already holds: the page set up over 100,000 lines against the same over 1,000, so that
// what any page costs (fonts, icons, the window) falls out.
void BM_LinesPageSetUpPerLine(benchmark::State& state) {
    constexpr int kFew = 1000;
    const int lines = static_cast<int>(state.range(0));
    struct Cost {
        double bytes = 0;
        double ms = 0;
    };
    const auto setUp = [](int n) {
        LinesWorld world(n, false);
        const double before = heapInUse();
        const auto start = std::chrono::steady_clock::now();
        world.show();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        return Cost{heapInUse() - before, took.count()};
    };
    Cost few, many;
    for (auto _ : state) {
        few = setUp(kFew);
        many = setUp(lines);
    }
    state.counters["bytes_per_line"] = (many.bytes - few.bytes) / (lines - kFew);
    state.counters["us_per_line"] = (many.ms - few.ms) * 1000 / (lines - kFew);
    state.counters["page_MB"] = many.bytes / 1e6;
}
BENCHMARK(BM_LinesPageSetUpPerLine)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// What the bridge to assistive tools costs on the same page with 500 lines: building the
// whole accessible tree when a tool turns up, the events after one row changes, and the frames
// while no tool is attached.
constexpr int kAccessibleLines = 500;

// Delays ten apart, so that a line moving by one keeps its place.
std::vector<Delay> spacedDelays(const std::string& url, int lines, int first) {
    std::vector<Delay> batch;
    for (int i = 0; i < lines; ++i)
        batch.push_back({lineName(i), url, i == 0 ? first : 20 + 10 * i});
    return batch;
}

using Item = engine::AccessibilityBridge::Item;

// The row (the nearest button) holding the text `label`.
const Item* rowOf(const std::vector<std::unique_ptr<Item>>& items, const QString& label) {
    for (const auto& i : items) {
        // A line's name keeps its direction to itself between isolates.
        if (i->config.label == label || i->config.label == velquin::isolatedText(label)) {
            const Item* r = i.get();
            while (r->parent && !r->config.isButton)
                r = r->parent;
            return r;
        }
        if (const Item* r = rowOf(i->children, label))
            return r;
    }
    return nullptr;
}

void addAll(const Item& item, std::set<QAccessibleInterface*>& into) {
    into.insert(item.iface);
    for (const auto& c : item.children)
        addAll(*c, into);
}

struct AccessibleLines {
    LinesWorld world{kAccessibleLines};
    QWindow window;
    engine::AccessibilityBridge bridge{window, world.tester->host().pipeline()};
    std::vector<QAccessibleInterface*> touched;

    AccessibleLines() {
        world.c()
            .notifier(delayDataSourceProvider)
            .setDelays(spacedDelays(world.url, kAccessibleLines, 20));
        world.settle();
        bridge.onEvent = [this](QAccessibleEvent& e) {
            touched.push_back(e.accessibleInterface());
        };
    }
    void frame() {
        world.tester->pump();
        bridge.frameDone();
    }
    int nodes() const {
        std::set<QAccessibleInterface*> all;
        for (const auto& i : bridge.topItems())
            addAll(*i, all);
        return int(all.size());
    }
};

void BM_LinesAccessibleTreeBuild(benchmark::State& state) {
    AccessibleLines a;
    int nodes = 0;
    for (auto _ : state) {
        // The tool turns up: the semantics tree is built, then one object per node.
        a.bridge.setActive(true);
        a.frame();
        state.PauseTiming();
        nodes = a.nodes();
        if (nodes == 0)
            state.SkipWithError("no accessible tree");
        a.bridge.setActive(false);
        a.frame();
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_LinesAccessibleTreeBuild)->Iterations(30)->Unit(benchmark::kMillisecond);

// One line's delay changes by a millisecond: only its row's objects hear of it.
void BM_LinesAccessibleRowUpdate(benchmark::State& state) {
    AccessibleLines a;
    a.bridge.setActive(true);
    a.frame();
    int round = 0;
    double events = 0, outside = 0;
    for (auto _ : state) {
        a.touched.clear();
        a.world.c()
            .notifier(delayDataSourceProvider)
            .setDelays(spacedDelays(a.world.url, kAccessibleLines, 20 + ++round % 2));
        a.frame();
        state.PauseTiming();
        // The objects of the row that shows line 0, and the events sent elsewhere.
        std::set<QAccessibleInterface*> row;
        if (const Item* r = rowOf(a.bridge.topItems(), QStringLiteral("Line 0")))
            addAll(*r, row);
        if (row.empty()) {
            state.SkipWithError("no row for line 0");
            break;
        }
        events += double(a.touched.size());
        for (QAccessibleInterface* t : a.touched)
            outside += row.count(t) ? 0 : 1;
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["events_per_update"] = events / n;
    state.counters["events_outside_row"] = outside / n;
}
BENCHMARK(BM_LinesAccessibleRowUpdate)->Iterations(30)->Unit(benchmark::kMillisecond);

// The same row change per frame with no tool attached: the semantics tree is not built and the
// bridge's part of a frame is one test.
void BM_LinesFrameNoAssistiveTool(benchmark::State& state) {
    LinesWorld world(kAccessibleLines);
    QWindow window;
    engine::AccessibilityBridge bridge(window, world.tester->host().pipeline());
    engine::PipelineOwner& pipeline = world.tester->host().pipeline();
    const int builds = pipeline.stats().semanticsBuilds;
    int round = 0;
    double bridgeUs = 0;
    for (auto _ : state) {
        world.c()
            .notifier(delayDataSourceProvider)
            .setDelays(spacedDelays(world.url, kAccessibleLines, 20 + ++round % 2));
        world.tester->pump();
        // A flag test is shorter than a read of the thread's CPU clock (a system call, slower
        // still with cold caches after a frame), so this span is timed by the wall clock.
        const auto start = std::chrono::steady_clock::now();
        bridge.frameDone();
        bridgeUs +=
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count();
        benchmark::DoNotOptimize(world.tester->render());
    }
    const double n = double(state.iterations());
    state.counters["semantics_builds_per_frame"] =
        double(pipeline.stats().semanticsBuilds - builds) / n;
    state.counters["bridge_us_per_frame"] = bridgeUs / n;
}
BENCHMARK(BM_LinesFrameNoAssistiveTool)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
