/*
 * Implements the recording doubles and the set-up, mounting and tear-down shared by the manager
 * tests. Calls from the managers end up in the recording core and commands, which the container is
 * given as overrides, while time and tasks run on the virtual loop. The container is made once, on
 * the first c(), and mounting a view triggers that too. Tests then alternate between causing
 * something and calling settle() or advance() to let it take effect.
 */
#include "app/manager/tests/manager_fixture.h"

#include <algorithm>

#include "app/common/util/function.h"
#include "app/core/core_event.h"
#include "app/core/core_method.h"
#include "app/core/core_method_exception.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "base/completer.h"
#include "engine/views/basic.h"

namespace velquin::testing {

// The list is moved out first, so a resumed call that hangs again goes into a fresh list and does
// not disturb the loop.
void RecordingCore::releaseHung() {
    auto hung = std::move(hung_);
    for (auto& h : hung) {
        h.complete();
    }
}

int RecordingCore::count(const std::string& method) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), method));
}

base::Task<base::Json> RecordingCore::call(CoreMethod method, base::Json arguments,
                                           std::optional<base::Millis>) {
    std::string name(wireName(method));
    // Recorded before the failure check, so failing calls are counted as well.
    calls.push_back(name);
    if (auto it = failing.find(name); it != failing.end()) {
        throw CoreMethodException(QStringLiteral("core_error"), QString::fromStdString(it->second));
    }
    if (name == "provider.get") {
        // Counts down per call: with 2, the first two calls wait and the third is answered at
        // once.
        if (hangProviderGet > 0) {
            --hangProviderGet;
            base::Completer<void> wait;
            hung_.push_back(wait);
            co_await wait.task();
        }
        // Looked up after the wait, so a change made to `providers` while the call hung shows in
        // its answer.
        auto it = providers.find(arguments.value("name", ""));
        co_return it == providers.end() ? base::Json(nullptr) : it->second;
    }
    co_return nullptr;
}

base::Task<bool> RecordingCommands::applyProfileSilently() {
    ++silentApplies;
    coreCallsAtApply.push_back(core ? core->calls.size() : 0);
    // The outcome comes only after 100 ms of virtual time, so a test has to advance the clock to
    // see it; the two records above are made at the start.
    co_await base::delay(base::Millis{100});
    if (applyFailure) {
        throw std::runtime_error(*applyFailure);
    }
    co_return true;
}

// Flattens the arguments into one line: ("x", false, true, "e") becomes "x done skipped error e".
void RecordingCommands::handleGeoUpdate(const std::string& type, bool updating, bool skipped,
                                        const std::optional<std::string>& error) {
    geoUpdates.push_back(type + (updating ? " updating" : " done") + (skipped ? " skipped" : "") +
                         (error ? " error " + *error : ""));
}

void ManagerTest::SetUp() {
    AppLocalizations::load(*getLocaleForString(QStringLiteral("en")));
    commands->core = core.get();
    setCommandShell(&shell);
}

// The order matters: views go while the container still exists, then hung calls and timers are
// ended and the loop drained. Dropping the container may queue more work, hence the second run,
// and the shell is cleared after that.
void ManagerTest::TearDown() {
    unmount();
    core->releaseHung();
    debouncer().cancelAll();
    throttler().cancelAll();
    loop.runUntilIdle();
    globalState().setContainer(nullptr);
    loop.runUntilIdle();
    setCommandShell(nullptr);
}

reactive::Container& ManagerTest::c() {
    if (!made_) {
        made_ = true;
        std::vector<reactive::Override> all = {
            commandCoreProvider.overrideWithValue(core),
            coreManagerCommandsProvider.overrideWithValue(commands),
        };
        // Overrides added after this point have no effect, because the container is not built
        // again.
        all.insert(all.end(), overrides.begin(), overrides.end());
        globalState().setContainer(makeContainer(std::move(all)));
    }
    return globalState().container();
}

void ManagerTest::mount(const std::function<engine::ViewPtr(engine::ViewPtr)>& wrap) {
    c();
    tester.pumpView(wrap(engine::make<engine::SizedBox>(10.0, 10.0)));
    settle();
}

void ManagerTest::mountCoreManager() {
    mount([](engine::ViewPtr leaf) { return engine::make<CoreManager>(std::move(leaf)); });
}

void ManagerTest::unmount() {
    tester.pumpView(engine::make<engine::SizedBox>(10.0, 10.0));
}

// The first run delivers events that may change views, the pump rebuilds them, and the second run
// handles work the rebuild has queued.
void ManagerTest::settle() {
    loop.runUntilIdle();
    tester.pump();
    loop.runUntilIdle();
}

void ManagerTest::advance(int ms) {
    tester.pump(std::chrono::milliseconds(ms));
    loop.runUntilIdle();
}

void ManagerTest::sendEvent(const std::string& type, base::Json data) {
    coreEventManager().sendEvent(CoreEvent::fromJson(base::Json{{"type", type}, {"data", data}}));
}

std::vector<QString> ManagerTest::bannerTexts() const {
    std::vector<QString> out;
    for (const auto& [level, text] : shell.banners) {
        // A banner of another level fails the test, yet its text is still returned.
        EXPECT_EQ(level, BannerLevel::error) << text.toStdString();
        out.push_back(text);
    }
    return out;
}

}  // namespace velquin::testing
