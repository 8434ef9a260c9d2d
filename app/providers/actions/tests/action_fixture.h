#pragma once
// The command objects' test bench: a scripted core behind the real command interface, a
// lifecycle and a shell that record what they are asked, the real database in a temporary
// folder with one current profile, all on the virtual loop.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/core_controller.h"
#include "app/database/database.h"
#include "app/providers/actions/command_core.h"
#include "app/providers/actions/setup.h"
#include "app/providers/actions/tests/recording_shell.h"
#include "app/providers/connect_gate.h"
#include "app/state.h"
#include "base/completer.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace velquin::testing {

// Answers each wire method from a handler or a default; records the order of calls.
class ScriptedCore final : public CoreHandlerInterface {
public:
    using Handler = std::function<base::Task<base::Json>(const base::Json& arguments)>;

    std::vector<std::string> calls;
    std::map<std::string, Handler> handlers;
    base::Json proxyList;
    int inFlight = 0;
    int maxInFlight = 0;

    ScriptedCore();
    // A handler that never answers until release().
    Handler hang();
    static Handler fail(std::string code, std::string message);
    // The answer after `ms` of virtual time.
    static Handler after(int ms, base::Json answer = nullptr);
    void release();
    int count(const std::string& method) const;

protected:
    base::Task<base::Json> call(CoreMethod method, base::Json arguments,
                                std::optional<base::Millis> timeout) override;

private:
    std::vector<base::Completer<base::Json>> hung_;
};

class RecordingLifecycle final : public CoreLifecycleControl {
public:
    int starts = 0;
    int restarts = 0;
    int closes = 0;
    bool hangClose = false;
    CoreLifecycleOutcome outcome = CoreLifecycleOutcome::applied;
    std::exception_ptr startFailure;  // thrown by start() when set
    bool lost = false;                // the session is gone until the next start
    base::Task<CoreLifecycleResult> start() override;
    bool needsStart() const override { return lost; }
    base::Task<CoreLifecycleResult> restart() override;
    base::Task<void> close() override;
    void release();

private:
    std::vector<base::Completer<void>> hung_;
};

// The guarded runners' banners land in the shell's list too.
class ForwardingStateUi final : public StateUi {
public:
    explicit ForwardingStateUi(RecordingShell& shell) : shell_(shell) {}
    void showErrorBanner(const QString& text) override {
        shell_.banners.emplace_back(BannerLevel::error, text);
    }
    void showAlert(const QString& text, const QString&) override {
        shell_.banners.emplace_back(BannerLevel::warning, text);
    }
    QString userFacingMessage(const std::exception_ptr& error) override;
    QString tipTitle() override { return QStringLiteral("Tip"); }

private:
    RecordingShell& shell_;
};

class SwitchGate final : public ConnectGate {
public:
    bool allowed = true;
    bool canConnect() override { return allowed; }
};

class ActionTest : public ::testing::Test {
protected:
    static constexpr int64_t kProfileId = 1;

    void SetUp() override;
    void TearDown() override;

    reactive::Container& c() { return globalState().container(); }
    SetupAction& setup();
    // Runs the task to its end on the loop and gives its result.
    template <class T>
    T finish(base::Task<T> task) {
        return loop.run(std::move(task));
    }
    bool started();
    std::string md5 = "digest-1";
    int builds = 0;
    bool failBuild = false;
    int buildDelayMs = 0;

    base::VirtualLoop loop;
    base::ScopedTempDir temp{"velquin-actions"};
    const std::filesystem::path dir = temp.path();
    std::unique_ptr<db::Database> database;
    std::shared_ptr<ScriptedCore> core = std::make_shared<ScriptedCore>();
    std::shared_ptr<RecordingLifecycle> lifecycle = std::make_shared<RecordingLifecycle>();
    std::shared_ptr<SwitchGate> gate = std::make_shared<SwitchGate>();
    RecordingShell shell;
    ForwardingStateUi ui{shell};

private:
    reactive::Subscription profiles_;
};

}  // namespace velquin::testing
