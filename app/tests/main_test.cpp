/*
 * Runs start-up and the uncaught-error handler on a virtual clock, so waits of a minute pass at
 * once. Each start-up test points the support directory at a temporary folder, gives the joins its
 * own secure storage and installs a Bootstrap whose exitProcess only records the code. runStartup
 * then hands its root view to a RecordingHost, where the test inspects it. Bootstrap, window and
 * error handler are process-wide, so the tests end by clearing or restoring what they set.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "app/application.h"
#include "app/bootstrap.h"
#include "app/common/shell/protocol.h"
#include "app/common/shell/window.h"
#include "app/common/util/path.h"
#include "app/main.h"
#include "app/pages/error.h"
#include "app/startup_joins.h"
#include "base/completer.h"
#include "base/log.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "engine/services/fake_native_channel.h"
#include "engine/testing/view_tester.h"
#include "platform/display_info.h"
#include "platform/registry.h"
#include "platform/secure_storage.h"

namespace velquin {
namespace {

using namespace std::chrono_literals;

// Declared after the loop and the log sink, so it is destroyed first and the handler is gone
// before either of them. The destructor also covers a test body that an ASSERT leaves early.
struct GuardScope {
    GuardScope() { installErrorGuard(); }
    ~GuardScope() { base::setUncaughtErrorHandler({}); }
};

TEST(ErrorGuard, ALateTimerErrorIsOneWarningAndTheAppGoesOn) {
    base::VirtualLoop loop;
    base::RecordingLogSink logs;
    GuardScope guard;
    int later = 0;
    // Nothing in the test can catch this throw, so it reaches the handler that installErrorGuard
    // set. The second timer, one second later, shows that the loop goes on running callbacks.
    loop.postDelayed(60000ms, [] { throw std::runtime_error("timer went wrong"); });
    loop.postDelayed(61000ms, [&] { ++later; });
    loop.advance(62000ms);
    std::vector<base::RecordingLogSink::Line> warnings;
    for (const auto& l : logs.lines()) {
        if (l.level == base::LogLevel::warning) {
            warnings.push_back(l);
        }
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, "[APP] exception: timer went wrong stack: (none)");
    EXPECT_EQ(later, 1);
}

class RecordingHost final : public AppHost {
public:
    std::vector<engine::ViewPtr> roots;
    void runApp(engine::ViewPtr root) override { roots.push_back(std::move(root)); }
};

TEST(Startup, ANamedConfigurationThatIsMissingShowsTheErrorViewAndWritesNoPreferences) {
    engine::ensureGuiApplication();
    base::VirtualLoop loop;
    base::RecordingLogSink logs;
    // The process id keeps test runs that overlap apart. A folder left behind under the same id is
    // removed first, so missing.json cannot exist.
    const auto home =
        std::filesystem::temp_directory_path() / ("velquin-main-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    AppPath::supportDirectory = [home]() -> base::Task<std::filesystem::path> { co_return home; };
    appPath().rebind();
    startupJoins().useSecureStorage(std::make_shared<platform::InMemorySecureStorage>());
    std::vector<int> exits;
    BootstrapServices services = BootstrapServices::defaults();
    // Replaced before the services move into Bootstrap, since a real exit would end the test
    // process.
    services.exitProcess = [&](int code) { exits.push_back(code); };
    Bootstrap bootstrap(std::move(services));
    setBootstrapForTesting(&bootstrap);

    RecordingHost host;
    auto run = runStartup({"--platform-config", (home / "missing.json").string()}, host);
    loop.runUntilIdle();
    ASSERT_TRUE(run.done());
    ASSERT_EQ(host.roots.size(), 1u);
    // The cast gives null for another type, so these checks pin the tree: a RootMediaQuery with
    // the error view as its child.
    auto* media = dynamic_cast<const RootMediaQuery*>(host.roots[0].get());
    ASSERT_NE(media, nullptr);
    EXPECT_NE(dynamic_cast<const InitErrorApp*>(media->child.get()), nullptr);
    // Start-up must fail before it creates the preferences file or the provider container.
    EXPECT_FALSE(std::filesystem::exists(home / "shared_preferences.json"));
    EXPECT_FALSE(globalState().hasContainer());

    // The error view's exit ends the process with 0.
    auto exit = exitAfterInitFailure();
    loop.runUntilIdle();
    EXPECT_EQ(exits, (std::vector<int>{0}));

    setBootstrapForTesting(nullptr);
    base::setUncaughtErrorHandler({});
    std::filesystem::remove_all(home);
}

// A keyring that never answers.
class SilentStorage final : public platform::SecureStorage {
public:
    base::Task<std::optional<std::string>> read(std::string) override {
        // Suspends for good, as no method completes the completer. The co_return below is not
        // reached.
        co_await never;
        co_return std::nullopt;
    }
    base::Task<void> write(std::string, std::string) override { co_await never; }
    base::Task<void> remove(std::string) override { co_await never; }

private:
    base::Completer<void> never;
};

TEST(Startup, AKeyringThatNeverAnswersHoldsStartUpForTheWaitOnceAndTheSessionEndCutsItShort) {
    engine::ensureGuiApplication();
    base::VirtualLoop loop;
    base::RecordingLogSink logs;
    base::ScopedTempDir home{"velquin-main-silent"};
    AppPath::supportDirectory = [path = home.path()]() -> base::Task<std::filesystem::path> {
        co_return path;
    };
    appPath().rebind();
    startupJoins().useSecureStorage(std::make_shared<SilentStorage>());
    std::vector<int> exits;
    BootstrapServices services = BootstrapServices::defaults();
    services.exitProcess = [&](int code) { exits.push_back(code); };
    Bootstrap bootstrap(std::move(services));
    setBootstrapForTesting(&bootstrap);
    engine::ChannelMessenger messenger;
    engine::FakeNativeChannel native{messenger, "window"};
    native.answer("isVisible", false);
    DesktopWindow desktop{messenger, std::make_shared<platform::FakeDisplayInfo>()};
    Protocol protocol{std::make_shared<platform::FileRegistry>(home / "hkcu.json"), "velquin"};
    Window shell{desktop, protocol};
    // shell is a local object, so the previous window has to be put back before the test returns.
    Window* previous = setWindowForTesting(&shell);

    RecordingHost host;
    auto run = runStartup({}, host);
    // Half of the 10 s wait, so start-up is still held.
    loop.advance(5000ms);
    EXPECT_FALSE(run.done());
    // The session end arrives during the wait. runUntilIdle does not move the clock, so exit code
    // 0 is recorded at 5 s.
    native.send("onEvent", {{"name", "should-terminate"}});
    loop.runUntilIdle();
    EXPECT_EQ(exits, (std::vector<int>{0}));

    // Left running, it gives up on the keyring after the wait and shows the failure page.
    loop.advance(5000ms);
    // 5 s + 5 s reaches the limit. Start-up is still there to finish because exitProcess only
    // recorded the code. If a second storage call waited another 10 s, run would not be done yet.
    ASSERT_TRUE(run.done());
    EXPECT_TRUE(
        logs.contains("secure storage unavailable, secrets are not saved: the keyring "
                      "did not answer within 10 s"));
    ASSERT_EQ(host.roots.size(), 1u);
    auto* media = dynamic_cast<const RootMediaQuery*>(host.roots[0].get());
    ASSERT_NE(media, nullptr);
    EXPECT_NE(dynamic_cast<const InitErrorApp*>(media->child.get()), nullptr);
    EXPECT_TRUE(logs.contains("start-up failed: the keyring did not answer within 10 s"));

    setWindowForTesting(previous);
    setBootstrapForTesting(nullptr);
    base::setUncaughtErrorHandler({});
}

}  // namespace
}  // namespace velquin
