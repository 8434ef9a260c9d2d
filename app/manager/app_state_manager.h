#pragma once
// AppStateManager: the manager view that turns the app's lifecycle events into the
// app-visible flag and a few state changes into work: the settings saved after each change,
// group and icon-set images pre-loaded, the groups reloaded when their sort inputs change and
// the core's listeners kept in step with the suspension. It shows its child unchanged.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/manager/app_lifecycle.h"
#include "engine/views/framework.h"
#include "engine/views/platform_events.h"

namespace velquin {

// The visibility of a lifecycle state: visible for none, resumed and inactive.
bool isVisibleState(std::optional<AppLifecycleState> state);

// Pre-loads images by URL into the image cache (none until the app has an image cache;
// tests record).
using IconPrecacher = std::function<void(const std::vector<std::string>& urls)>;
void setIconPrecacher(IconPrecacher precacher);
void precacheTargetIcons(const std::vector<std::string>& urls);

// What a resume starts besides the visibility: the location permission is read again at
// once, and the route tracker told after the next frame. Installed by start-up.
struct ResumeHooks {
    std::function<void()> refreshLocationPermissions;
    std::function<void()> markRouteResumed;
};
void setResumeHooks(ResumeHooks hooks);

class AppStateManager final : public engine::StatefulView {
public:
    explicit AppStateManager(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
