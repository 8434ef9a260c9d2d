#pragma once
// CoreManager: the lifecycle manager that turns the proxy core's events into state, commands
// and banners, and re-applies, hot-updates or switches the core's log stream when the
// settings that matter to a running core change. It shows its child unchanged.

#include <memory>
#include <optional>
#include <string>

#include "app/models/core_payload.h"
#include "app/models/core_records.h"
#include "base/clock.h"
#include "base/task.h"
#include "engine/views/framework.h"
#include "reactive/reactive.h"

namespace velquin {

// The commands the core manager drives. The default (none installed) reaches the command
// objects of the container; tests install a fake.
class CoreManagerCommands {
public:
    virtual ~CoreManagerCommands() = default;
    virtual void setDelay(const Delay& delay) = 0;
    virtual void updateGroupsDebounce() = 0;
    virtual base::Task<bool> fullSetup() = 0;
    virtual void updateConfigDebounce() = 0;
    virtual void applyProfileDebounce() = 0;
    // The current profile applied again without the loading indicator.
    virtual base::Task<bool> applyProfileSilently() = 0;
    virtual void applyIfGlobalRulesUsed() = 0;
    virtual base::Task<void> autoUpdateMitmModules() = 0;
    virtual void handleGeoUpdate(const std::string& type, bool updating, bool skipped,
                                 const std::optional<std::string>& error) = 0;
    // The core went away under a running connection: the connection is over, so the system
    // proxy no longer points at a port nobody serves.
    virtual void endConnectionOfLostCore() {}
};
extern const reactive::StateProvider<std::shared_ptr<CoreManagerCommands>>
    coreManagerCommandsProvider;
// The command objects of `container`.
std::shared_ptr<CoreManagerCommands> containerCommands(reactive::Container& container);

// Where the core's route snapshots go: the container's route tracker unless another sink is
// installed. Without a sink the snapshot is only logged.
class RouteSnapshotSink {
public:
    virtual ~RouteSnapshotSink() = default;
    virtual void applySnapshot(const RouteSnapshot& snapshot) = 0;
};
class RouteSnapshotSinkNotifier : public reactive::Notifier<std::shared_ptr<RouteSnapshotSink>> {
protected:
    std::shared_ptr<RouteSnapshotSink> build(reactive::Ref& ref) override;
};
extern const reactive::NotifierProvider<RouteSnapshotSinkNotifier> routeSnapshotSinkProvider;

class CoreManager final : public engine::StatefulView {
public:
    static constexpr base::Millis kGroupReloadDelay{5000};

    explicit CoreManager(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
