/*
 * Platform events and provider changes both feed this code. A lifecycle event goes through
 * updateVisible into the lifecycle and visibility providers and, on a resume, on to the installed
 * hooks. The listeners set up in initState pass changes to action notifiers or collect image URLs
 * for precacheTargetIcons. The precacher and the hooks sit in function-local statics, shared by
 * the whole process and empty until a setter fills them. The observer is registered by raw
 * pointer, so dispose has to take it off again.
 */
#include "app/manager/app_state_manager.h"

#include "app/database/providers.h"
#include "app/database/record_rows.h"
#include "app/providers/actions/proxies.h"
#include "app/providers/actions/setup.h"
#include "app/providers/actions/store_action.h"
#include "app/providers/actions/theme_action.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/connection.h"
#include "base/executor.h"
#include "reactive/views/consumer.h"

namespace velquin {

namespace {

// Returned by reference so that the setter assigns the one shared instance. As a local static it
// is built on first use, whatever the start-up order of other globals.
IconPrecacher& precacher() {
    static IconPrecacher p;
    return p;
}

ResumeHooks& resumeHooks() {
    static ResumeHooks hooks;
    return hooks;
}

class AppStateManagerState final : public reactive::ConsumerState<AppStateManager>,
                                   public engine::PlatformObserver {
public:
    void initState() override {
        events_ = engine::PlatformEvents::of(context());
        if (events_) {
            events_->addObserver(this);
        }
        // The first visibility, in a deferred task even when the platform says nothing.
        auto weak = this->weak(this);
        // Posted work can run after the view has gone, hence the weak reference and the mounted
        // check. With no state reported yet, currentLifecycle gives nothing and the app counts as
        // visible.
        base::Executor::current().post([weak] {
            if (weak && weak->mounted()) {
                weak->updateVisible(weak->currentLifecycle());
            }
        });

        auto& r = ref();
        r.listen<Config>(configProvider,
                         [this](const std::optional<Config>& previous, const Config& next) {
                             // Without a previous value there is nothing to compare with, so only
                             // a real change asks for a save.
                             if (previous && !(*previous == next)) {
                                 ref().notifier(storeActionProvider).savePreferencesDebounce();
                             }
                         });
        r.listen<std::vector<Group>>(
            groupsProvider,
            [](const std::optional<std::vector<Group>>& previous, const std::vector<Group>& next) {
                // The immediate first call has no previous list and goes on to load the icons;
                // later, an equal list stops here.
                if (previous && *previous == next) {
                    return;
                }
                std::vector<std::string> icons;
                for (const Group& g : next) {
                    icons.push_back(g.icon);
                }
                precacheTargetIcons(icons);
            },
            {.fireImmediately = true});
        r.listen<reactive::AsyncValue<std::vector<db::RawIconSet>>>(
            db::iconSetsProvider,
            [](const auto&, const reactive::AsyncValue<std::vector<db::RawIconSet>>& next) {
                // A failed or reloading value still carries the last list.
                const auto& list = next.valueOrNull();
                if (!list) {
                    return;
                }
                std::vector<std::string> covers;
                for (const auto& row : *list) {
                    covers.push_back(db::toIconSet(row).cover());
                }
                precacheTargetIcons(covers);
            },
            {.fireImmediately = true});
        r.listen<GroupsReloadTrigger>(
            needUpdateGroupsProvider, [this](const std::optional<GroupsReloadTrigger>& previous,
                                             const GroupsReloadTrigger& next) {
                if (previous && !(*previous == next)) {
                    ref().notifier(proxiesActionProvider).updateGroupsDebounce();
                }
            });
        r.listen<bool>(suspendProvider,
                       [this](const std::optional<bool>& previous, const bool& next) {
                           if (previous && *previous != next) {
                               ref().notifier(setupActionProvider).syncSuspend();
                           }
                       });
    }

    void dispose() override {
        if (events_) {
            events_->removeObserver(this);
        }
        ConsumerState::dispose();
    }

    void didChangeAppLifecycleState(engine::AppLifecycleState state) override {
        // Done for every state, not just a resume: inactive keeps the app visible yet returns
        // below without running the hooks.
        updateVisible(state);
        if (state != engine::AppLifecycleState::resumed) {
            return;
        }
        if (resumeHooks().refreshLocationPermissions) {
            resumeHooks().refreshLocationPermissions();
        }
        auto weak = this->weak(this);
        context().addPostFrameCallback([weak] {
            // The hook is looked up once the frame is done, so the one installed by then runs.
            // Calling an empty std::function would throw.
            if (weak && weak->mounted() && resumeHooks().markRouteResumed) {
                resumeHooks().markRouteResumed();
            }
        });
        // The callback waits for a frame, so one is requested in case nothing else needs drawing.
        if (auto* scheduler = context().scheduler()) {
            scheduler->scheduleFrame();
        }
    }

    void didChangePlatformBrightness() override {
        ref().notifier(themeActionProvider).updateBrightness();
    }

    engine::ViewPtr build(engine::BuildContext&, reactive::ViewRef&) override {
        return view().child;
    }

private:
    std::optional<AppLifecycleState> currentLifecycle() const {
        if (events_ && events_->lifecycleState()) {
            return *events_->lifecycleState();
        }
        return std::nullopt;
    }

    // An unknown state leaves the lifecycle provider as it was but still sets the visibility, to
    // true.
    void updateVisible(std::optional<AppLifecycleState> state) {
        auto& c = ref().container();
        if (state) {
            c.notifier(appLifecycleStateProvider).setState(state);
        }
        c.notifier(appVisibleProvider).setState(isVisibleState(state));
    }

    engine::PlatformEvents* events_ = nullptr;
};

}  // namespace

bool isVisibleState(std::optional<AppLifecycleState> state) {
    return !state || *state == AppLifecycleState::resumed || *state == AppLifecycleState::inactive;
}

void setIconPrecacher(IconPrecacher p) {
    precacher() = std::move(p);
}

void precacheTargetIcons(const std::vector<std::string>& urls) {
    if (precacher()) {
        precacher()(urls);
    }
}

void setResumeHooks(ResumeHooks hooks) {
    // Replaces both hooks together: one left empty in the new set is switched off.
    resumeHooks() = std::move(hooks);
}

std::shared_ptr<engine::StateBase> AppStateManager::createState() const {
    return std::make_shared<AppStateManagerState>();
}

}  // namespace velquin
