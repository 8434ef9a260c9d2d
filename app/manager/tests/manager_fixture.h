#pragma once
// The lifecycle managers' test bench: the app's container on the virtual loop with a
// recording core, recording commands and a recording shell, and a view tester to mount the
// managers in.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/core_controller.h"
#include "app/l10n/tests/qstring_printer.h"
#include "app/manager/core_manager.h"
#include "app/providers/actions/command_core.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/actions/tests/recording_shell.h"
#include "app/state.h"
#include "base/completer.h"
#include "base/log.h"
#include "base/virtual_loop.h"
#include "engine/testing/view_tester.h"

namespace velquin::testing {

// Records every wire method; "provider.get" answers from `providers` (null when absent);
// methods in `failing` fail with a core error.
class RecordingCore final : public CoreHandlerInterface {
public:
    std::vector<std::string> calls;
    std::map<std::string, base::Json> providers;
    std::map<std::string, std::string> failing;  // method -> message
    int hangProviderGet = 0;                     // how many "provider.get" answers wait
    void releaseHung();
    int count(const std::string& method) const;

protected:
    base::Task<base::Json> call(CoreMethod method, base::Json arguments,
                                std::optional<base::Millis> timeout) override;

private:
    std::vector<base::Completer<void>> hung_;
};

class RecordingCommands final : public CoreManagerCommands {
public:
    std::vector<Delay> delays;
    int groupReloads = 0;
    int fullSetups = 0;
    int configUpdates = 0;
    int applyDebounces = 0;
    int silentApplies = 0;
    int globalRuleApplies = 0;
    int mitmUpdates = 0;
    std::vector<std::string> geoUpdates;
    // Failure of the silent apply, when set.
    std::optional<std::string> applyFailure;
    // What the core saw when each silent apply started (its number of calls).
    std::vector<size_t> coreCallsAtApply;
    RecordingCore* core = nullptr;

    int lostCoreConnectionEnds = 0;

    void setDelay(const Delay& delay) override { delays.push_back(delay); }
    void endConnectionOfLostCore() override { ++lostCoreConnectionEnds; }
    void updateGroupsDebounce() override { ++groupReloads; }
    base::Task<bool> fullSetup() override {
        ++fullSetups;
        co_return true;
    }
    void updateConfigDebounce() override { ++configUpdates; }
    void applyProfileDebounce() override { ++applyDebounces; }
    base::Task<bool> applyProfileSilently() override;
    void applyIfGlobalRulesUsed() override { ++globalRuleApplies; }
    base::Task<void> autoUpdateMitmModules() override {
        ++mitmUpdates;
        co_return;
    }
    void handleGeoUpdate(const std::string& type, bool updating, bool skipped,
                         const std::optional<std::string>& error) override;
};

class RecordingRouteSink final : public RouteSnapshotSink {
public:
    std::vector<RouteSnapshot> snapshots;
    void applySnapshot(const RouteSnapshot& s) override { snapshots.push_back(s); }
};

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The container is made on first use, with these overrides added.
    std::vector<reactive::Override> overrides;
    reactive::Container& c();
    // Mounts `wrap(leaf)`; the leaf is a small box.
    void mount(const std::function<engine::ViewPtr(engine::ViewPtr)>& wrap);
    void mountCoreManager();
    // Replaces the tree with a plain box, disposing the managers.
    void unmount();
    // Runs what is due now (events, tasks) and a pending frame.
    void settle();
    void advance(int ms);
    void sendEvent(const std::string& type, base::Json data);
    std::vector<QString> bannerTexts() const;

    base::VirtualLoop loop;
    engine::ViewTester tester{{200, 200}};
    std::shared_ptr<RecordingCore> core = std::make_shared<RecordingCore>();
    std::shared_ptr<RecordingCommands> commands = std::make_shared<RecordingCommands>();
    testing::RecordingShell shell;
    base::RecordingLogSink logs;

private:
    bool made_ = false;
};

}  // namespace velquin::testing
