/*
 * Checks how GlobalState runs tasks, reports their failures and keeps its loading flags, all on a
 * virtual clock. The fixture puts a new provider container and a RecordingUi into the process-wide
 * state before a test and takes them out afterwards. Tests then look at three outlets: warnings in
 * the log, banners or alerts in the UI, and the flags read from the container. The last test
 * builds its own GlobalState, because it needs one with nothing set.
 */
#include "app/state.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/providers/config.h"
#include "base/delay.h"
#include "base/log.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;

class RecordingUi final : public StateUi {
public:
    void showErrorBanner(const QString& text) override { banners.push_back(text); }
    void showAlert(const QString& text, const QString& title) override {
        alerts.emplace_back(text, title);
    }
    // Rethrowing is the way to reach the message behind an exception_ptr. The "shown: " prefix
    // tells text that went through this method from the raw error text in the log.
    QString userFacingMessage(const std::exception_ptr& error) override {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return QString("shown: ") + e.what();
        }
    }
    QString tipTitle() override { return "Tip"; }

    std::vector<QString> banners;
    std::vector<std::pair<QString, QString>> alerts;
};

class StateTest : public ::testing::Test {
protected:
    StateTest() {
        previous_ = setStateUi(&ui);
        globalState().setContainer(makeContainer({}));
    }
    // Runs before the members are destroyed, so the container is released while the loop, the sink
    // and the UI still exist.
    ~StateTest() override {
        globalState().setContainer(nullptr);
        setStateUi(previous_);
    }

    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (const auto& line : logs.lines()) {
            if (line.level == base::LogLevel::warning) {
                out.push_back(line.text);
            }
        }
        return out;
    }
    bool flag(LoadingTag tag) { return globalState().container().read(loadingProvider(tag)); }

    base::VirtualLoop loop;
    base::RecordingLogSink logs;
    RecordingUi ui;
    StateUi* previous_;
};

// The unreached co_return makes this a coroutine, so the exception passes through the task instead
// of leaving the call itself.
base::Task<int> failing() {
    throw std::runtime_error("boom");
    co_return 0;
}

TEST_F(StateTest, SafeRunReportsAFailureOnceAndYieldsNothing) {
    int ends = 0;
    SafeRunOptions options;
    options.onEnd = [&] { ++ends; };
    // With default options a failure goes to a banner and not to an alert. onEnd still runs, once.
    auto result = loop.run(globalState().safeRun<int>(failing, options));
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(warnings().size(), 1u);
    // The arrow follows a title in the log line, so it must be absent when no title was given.
    EXPECT_EQ(warnings()[0].find(" ===> "), std::string::npos);
    EXPECT_NE(warnings()[0].find("boom"), std::string::npos);
    EXPECT_EQ(ui.banners, std::vector<QString>{"shown: boom"});
    EXPECT_TRUE(ui.alerts.empty());

    auto ok = loop.run(globalState().safeRun<int>([]() -> base::Task<int> { co_return 7; }));
    EXPECT_EQ(ok, 7);
}

TEST_F(StateTest, AlertsCarryTheTitleOrTip) {
    SafeRunOptions loud;
    loud.silence = false;
    // Run without a title, so the alert takes tipTitle(). The second run uses its own title, in
    // the alert and in the log.
    loop.run(globalState().safeRun<int>(failing, loud));
    loud.title = "build profile";
    loop.run(globalState().safeRun<int>(failing, loud));
    ASSERT_EQ(ui.alerts.size(), 2u);
    EXPECT_EQ(ui.alerts[0].second, "Tip");
    EXPECT_EQ(ui.alerts[1].second, "build profile");
    EXPECT_NE(warnings()[1].find("build profile ===> "), std::string::npos);
    EXPECT_TRUE(ui.banners.empty());
}

TEST_F(StateTest, LoadingFlagStaysOnAtLeastOneSecond) {
    auto shortRun = globalState().loadingRunVoid(
        []() -> base::Task<void> { co_await base::delay(200ms); }, LoadingTag::proxies);
    // Starts the run at 0 ms. The task ends at 200 ms, yet the flag stays on at 999 ms and drops
    // at 1,000 ms.
    loop.runUntilIdle();
    EXPECT_TRUE(flag(LoadingTag::proxies));
    loop.advance(999ms);
    EXPECT_TRUE(shortRun.done());
    EXPECT_TRUE(flag(LoadingTag::proxies));
    loop.advance(1ms);
    EXPECT_FALSE(flag(LoadingTag::proxies));

    // A task longer than the minimum gets no extra time: the flag drops at 3,000 ms together with
    // its end.
    auto longRun = globalState().loadingRunVoid(
        []() -> base::Task<void> { co_await base::delay(3000ms); }, LoadingTag::proxies);
    loop.advance(2999ms);
    EXPECT_TRUE(flag(LoadingTag::proxies));
    loop.advance(1ms);
    EXPECT_FALSE(flag(LoadingTag::proxies));
    EXPECT_FALSE(flag(LoadingTag::checkUpdate));
}

TEST_F(StateTest, OverlappingRunsEndAtTheFirstStopAfterTheLatestStart) {
    auto& loading = globalState().container().notifier(loadingProvider(LoadingTag::proxies));
    loading.start();
    loop.advance(500ms);
    loading.start();
    loop.advance(100ms);
    // The minimum second counts from the latest start, at 500 ms, so this stop takes effect at
    // 1,500 ms: 600 + 899 = 1,499 is still on. The second run's own stop, at 2,500 ms, finds the
    // flag already off.
    loading.stop();  // first run ends at 600 ms
    loop.advance(899ms);
    EXPECT_TRUE(flag(LoadingTag::proxies));
    loop.advance(1ms);  // 1,500 ms
    EXPECT_FALSE(flag(LoadingTag::proxies));
    loop.advance(1000ms);
    loading.stop();
    EXPECT_FALSE(flag(LoadingTag::proxies));
}

TEST_F(StateTest, LoadingRunWithoutTagTouchesNoFlag) {
    int changes = 0;
    auto sub = globalState().container().listen<bool>(loadingProvider(LoadingTag::proxies),
                                                      [&](const auto&, bool) { ++changes; });
    auto run = globalState().loadingRunVoid([]() -> base::Task<void> { co_return; });
    loop.runUntilIdle();
    EXPECT_TRUE(run.result());
    EXPECT_EQ(changes, 0);
}

TEST_F(StateTest, UserAgentPrefersANonBlankGlobalOne) {
    // The default user agent contains this version, so it has to be set before ua() is read.
    globalState().setPackageInfo(PackageInfo{"Velquin VPN", "velquin", "2.4.0", "7"});
    auto& core = globalState().container().notifier(patchClashConfigProvider);
    auto withUa = [&](std::optional<std::string> ua) {
        auto next = core.state();
        next.globalUa = std::move(ua);
        core.setState(next);
        return globalState().ua();
    };
    // An unset value and one of spaces both fall back to the default, while " X " is used with its
    // spaces trimmed.
    EXPECT_EQ(withUa(std::nullopt), "Meta/1.19.33 Velquin/v2.4.0 Platform/windows");
    EXPECT_EQ(withUa("   "), "Meta/1.19.33 Velquin/v2.4.0 Platform/windows");
    EXPECT_EQ(withUa(" X "), "X");
}

TEST(GlobalStateFacts, ReadingUnsetFactsFails) {
    GlobalState state;
    EXPECT_THROW(state.appEnv(), std::logic_error);
    EXPECT_THROW(state.packageInfo(), std::logic_error);
    EXPECT_THROW(state.measure(), std::logic_error);
    EXPECT_THROW(state.container(), std::logic_error);
    EXPECT_TRUE(state.startupPending);
    EXPECT_FALSE(state.attached);
    EXPECT_EQ(loadingProvider(LoadingTag::proxies).name(), "loadingProvider(LoadingTag.proxies)");
}

}  // namespace
}  // namespace velquin
