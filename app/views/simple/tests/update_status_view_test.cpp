// The update card over the command layer: a running download shows a bar without a total
// when the size is unknown, the ready card installs through the shell and its close button
// discards the installer.

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/actions/tests/action_fixture.h"
#include "app/views/simple/update_status.h"
#include "app/views/tests/app_scopes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/linear_progress.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"
#include "reactive/views/consumer.h"

namespace velquin {
namespace {

using engine::make;
using namespace std::chrono_literals;

// The base class supplies the container, the shell double, the loop and the temporary directory;
// this one adds the card on screen.
class UpdateStatusViewTest : public testing::ActionTest {
protected:
    void show() {
        engine::ensureGuiApplication();
        t.pumpView(testing::withAppScopes(
            c(),
            make<engine::Align>(engine::Alignment::topCenter(), make<SimpleUpdateStatus>(10.0)),
            {.size = {600, 300}}));
        t.pump(100ms);
    }
    engine::Element* byKey(const char* key) { return t.find(t.findByKey(engine::valueKey(key))); }
    // Writes the download state straight into the provider, so each card can be shown without a
    // download running.
    void set(UpdateDownloadState state) {
        c().notifier(updateDownloadStateProvider).setState(std::move(state));
        t.pump(100ms);
    }

    engine::ViewTester t{{600, 300}};
};

TEST_F(UpdateStatusViewTest, DownloadWithoutATotalRunsTheBarAndShowsNoTotal) {
    show();
    // The initial state holds no update, so there is no card yet.
    EXPECT_EQ(byKey("update-status-card"), nullptr);
    set(UpdateDownloading{"v1.2.3+45", 3 << 20, 0});
    ASSERT_NE(byKey("update-status-progress"), nullptr);
    const auto& bar = static_cast<const orlith::LinearProgressIndicator&>(
        byKey("update-status-progress")->view());
    // An empty value makes the bar run without an end; 0 would draw it as standing still at the
    // start.
    EXPECT_FALSE(bar.value.has_value());
    // 3 << 20 bytes are 3 MB, and the build number after the plus is dropped.
    EXPECT_FALSE(t.findByText("v1.2.3 · 3MB").empty());
    EXPECT_EQ(byKey("update-status-install"), nullptr);

    set(UpdateDownloading{"v1.2.3+45", 20 << 20, 80 << 20});
    const auto& known = static_cast<const orlith::LinearProgressIndicator&>(
        byKey("update-status-progress")->view());
    // 20 MB of 80 MB is 0.25. The fallback of -1 turns a missing value into a plain failed
    // comparison.
    EXPECT_DOUBLE_EQ(known.value.value_or(-1), 0.25);
    EXPECT_FALSE(t.findByText("v1.2.3 · 20MB / 80MB").empty());
}

TEST_F(UpdateStatusViewTest, ReadyCardInstallsAndItsCloseButtonDiscards) {
    show();
    set(UpdateReady{"v1.2.3+45", (dir / "setup.exe").string()});
    EXPECT_FALSE(t.findByText("v1.2.3").empty());
    ASSERT_NE(byKey("update-status-install"), nullptr);
    t.tap(byKey("update-status-install"));
    t.pump(100ms);
    // The tap only starts the install task; the loop has to run before the shell sees the call.
    loop.runUntilIdle();
    ASSERT_EQ(shell.elevated.size(), 1u);
    EXPECT_EQ(shell.elevated[0], QString::fromStdString((dir / "setup.exe").string()));

    t.tap(byKey("update-status-close"));
    t.pump(100ms);
    loop.runUntilIdle();
    t.pump(100ms);
    // Discarding returns the provider to the empty state, which is what removes the card.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(c().read(updateDownloadStateProvider)));
    EXPECT_EQ(byKey("update-status-card"), nullptr);
    // The card itself also installs on tap, so the count staying at 1 shows that the close
    // button's tap did not reach it.
    EXPECT_EQ(shell.elevated.size(), 1u);
}

}  // namespace
}  // namespace velquin
