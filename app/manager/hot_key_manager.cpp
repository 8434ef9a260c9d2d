/*
 * Two kinds of keys meet here. System-wide hot keys are registered through HotKeyService and come
 * back as numeric ids, which are checked, turned into a HotAction and dispatched to action
 * notifiers. Keys inside the window are mapped in build to intents for closing and going back.
 * Changes to the bindings or to the recording flag queue a full re-registration, and the updates
 * run strictly one after another, each waiting for the completer of the one before. Failures are
 * kept per action in hotKeyFailuresProvider.
 */
#include "app/manager/hot_key_manager.h"

#include "app/common/shell/root_navigator.h"
#include "app/common/shell/shortcut_labels.h"
#include "app/common/util/print.h"
#include "app/providers/actions/common.h"
#include "app/providers/actions/profiles.h"
#include "app/providers/actions/proxies.h"
#include "app/providers/actions/setup.h"
#include "app/providers/actions/system.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/groups.h"
#include "app/state.h"
#include "bridge/native_bridge.h"
#include "engine/focus/focus_manager.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"

namespace velquin {
namespace {

// A hot key's id is the position of its action in the enum's entries, so valid ids run from 0 to
// this count minus one.
constexpr size_t kHotActionCount = EnumTraits<HotAction>::entries.size();

// Does no range check: callers compare the position with kHotActionCount first.
HotAction hotActionAt(size_t position) {
    return EnumTraits<HotAction>::entries[position].value;
}

// The innermost navigator shown inside `route` that has a route to go back from: a page's own
// navigator beside the sidebar. Pages kept off screen cannot take focus, so they are passed by.
engine::NavigatorState* shownNavigatorToPop(engine::ModalRoute& route) {
    // Descendants come before their ancestors: the first one found is the innermost.
    for (engine::FocusNode* node : route.focusScopeNode().descendants()) {
        engine::BuildContext* context = node->context();
        if (!node->isScope() || !node->canRequestFocus() || context == nullptr) {
            continue;
        }
        engine::ModalRoute* inner = engine::ModalRoute::enclosing(*context);
        engine::NavigatorState* navigator = inner ? inner->navigator() : nullptr;
        // The route itself is left out, since its own navigator is the one the caller has already
        // tried. With a page navigator holding a list and a detail route, the detail's scope is
        // found, its route is current and its navigator can pop, so that navigator is returned.
        if (inner && inner != &route && inner->isCurrent() && navigator && navigator->canPop()) {
            return navigator;
        }
    }
    return nullptr;
}

// Escape goes back only where there is a route to go back from: the nearest navigator above
// the focus that holds more than its first route (or a route's local history, such as an
// open search) asks its top route to pop, and the route may refuse; with the focus outside
// any such navigator, the page shown in the root's route goes back. On a page's root nothing
// happens: the home route's own back handling would hide the window or quit.
class EscapeBackAction final : public engine::Action {
public:
    void invoke(const engine::Intent&, engine::BuildContext& context) override {
        engine::NavigatorState* root = rootNavigatorKey()->currentState();
        engine::NavigatorState* navigator = engine::Navigator::of(context);
        if (navigator == nullptr) {
            navigator = root;
        }
        // Each step looks up from the navigator's own context and so reaches the next one further
        // out, until none is left.
        for (; navigator != nullptr; navigator = engine::Navigator::of(navigator->context())) {
            if (navigator->canPop()) {
                // The search ends here even if the route refuses, so one key press never goes on
                // to an outer navigator.
                navigator->maybePop();
                return;
            }
        }
        // Null without a root navigator or when its current route is not modal; Escape then does
        // nothing.
        auto* top = root ? dynamic_cast<engine::ModalRoute*>(root->currentRoute()) : nullptr;
        if (engine::NavigatorState* shown = top ? shownNavigatorToPop(*top) : nullptr) {
            shown->maybePop();
        }
    }
};

}  // namespace

HotKeyService HotKeyService::bridge() {
    HotKeyService service;
    service.setHotKeys = [](std::vector<platform::HotKeySpec> specs) {
        // Fully qualified because inside this struct the plain name would find the member of the
        // same name, not the free function.
        return ::velquin::setHotKeys(std::move(specs));
    };
    // The return type is written out because a lambda would otherwise deduce a plain value and not
    // a reference to the shared stream.
    service.hotKeyEvents = []() -> base::Stream<uint32_t>& { return ::velquin::hotKeyEvents(); };
    return service;
}

std::map<HotAction, std::string> hotKeyFailureMap(
    const std::vector<platform::HotKeyFailure>& failures) {
    std::map<HotAction, std::string> out;
    for (const auto& f : failures) {
        // Ids outside the enum are dropped before the look-up. If an action is reported twice, the
        // later message replaces the earlier one.
        if (f.actionId < kHotActionCount) {
            out[hotActionAt(f.actionId)] = f.message;
        }
    }
    return out;
}

namespace {

class HotKeyManagerState final : public engine::State<HotKeyManager> {
public:
    void initState() override {
        auto& c = globalState().container();
        // In safe mode no system-wide key is registered or listened for, but build still installs
        // the shortcuts inside the window.
        if (c.read(safeModeProvider)) {
            return;
        }
        subscribeHotKeyEvents();
        actions_ = c.listen<std::vector<HotKeyAction>>(
            hotKeyActionsProvider,
            [this](const std::optional<std::vector<HotKeyAction>>& previous,
                   const std::vector<HotKeyAction>& next) {
                // The listener fires at once with no previous list, and that first call does the
                // initial registration.
                if (!previous || *previous != next) {
                    scheduleUpdate();
                }
            },
            {true});
        recording_ = c.listen<bool>(hotKeyRecordingProvider,
                                    [this](const std::optional<bool>& previous, bool next) {
                                        if (!previous || *previous != next) {
                                            // Both edges matter: the start of a recording
                                            // registers an empty list, so the existing keys do not
                                            // fire while the user presses them, and its end
                                            // registers the bindings again.
                                            scheduleUpdate();
                                        }
                                    });
    }

    void dispose() override {
        events_.cancel();
        actions_.cancel();
        recording_.cancel();
    }

    engine::ViewPtr build(engine::BuildContext&) override {
        engine::ShortcutMap shortcuts = {
            {controlSingleActivator(Qt::Key_W), std::make_shared<CloseWindowIntent>()},
            {engine::SingleActivator{Qt::Key_Escape, Qt::NoModifier, true},
             std::make_shared<EscapeBackIntent>()},
        };
        engine::ActionMap actions = {
            engine::onIntent<CloseWindowIntent>([](const CloseWindowIntent&) {
                globalState()
                    .container()
                    .notifier(systemActionProvider)
                    .handleClose(false)
                    .detach();
            }),
            engine::actionFor<EscapeBackIntent>(std::make_shared<EscapeBackAction>()),
        };
        return engine::make<engine::Shortcuts>(
            std::move(shortcuts), engine::make<engine::Actions>(std::move(actions), view().child));
    }

private:
    void subscribeHotKeyEvents() {
        try {
            base::Stream<uint32_t>& stream = view().service.hotKeyEvents();
            // Holds a raw pointer to this state, so dispose has to cancel the subscription.
            events_ = stream.listen([this](uint32_t id) { handleHotKeyEvent(id); });
        } catch (const StateError& e) {
            commonPrint.log(std::string("hotkey events unavailable: ") + e.what(),
                            base::LogLevel::warning);
        }
    }

    void handleHotKeyEvent(uint32_t id) {
        // The id comes from outside the enum's control, and hotActionAt would read past the
        // entries for one that is too large.
        if (id < kHotActionCount) {
            handleHotKeyAction(hotActionAt(id));
        }
    }

    // The mode changes are awaited inside their task, the rest only started; nothing awaits
    // the handler itself, so failures are logged as detached tasks.
    static void handleHotKeyAction(HotAction action) {
        auto& c = globalState().container();
        switch (action) {
            case HotAction::start:
                c.notifier(commonActionProvider).toggleRunning();
                return;
            case HotAction::view:
                c.notifier(systemActionProvider).updateVisible().detach();
                return;
            case HotAction::mode:
                c.notifier(commonActionProvider).updateMode().detach();
                return;
            case HotAction::proxy:
                c.notifier(systemActionProvider).updateSystemProxy();
                return;
            case HotAction::tun:
                c.notifier(systemActionProvider).updateTun();
                return;
            case HotAction::ruleMode:
                c.notifier(setupActionProvider).changeMode(Mode::rule).detach();
                return;
            case HotAction::globalMode:
                c.notifier(setupActionProvider).changeMode(Mode::global).detach();
                return;
            case HotAction::directMode:
                c.notifier(setupActionProvider).changeMode(Mode::direct).detach();
                return;
            case HotAction::delayTest:
                // Tests the groups as they are at the moment of the key press.
                c.notifier(proxiesActionProvider)
                    .delayTestGroups(c.read(currentGroupsStateProvider).value)
                    .detach();
                return;
            case HotAction::updateProfiles:
                globalState()
                    .safeRunVoid(
                        [&c] { return c.notifier(profilesActionProvider).updateProfiles(); })
                    .detach();
                return;
            case HotAction::copyEnv:
                c.notifier(systemActionProvider).copyProxyEnv().detach();
                return;
            case HotAction::exit:
                c.notifier(systemActionProvider).handleExit().detach();
                return;
        }
    }

    void scheduleUpdate() {
        // Appended to the chain: one at a time, in order, each reading the providers when it
        // runs.
        base::Completer<void> previous = chain_;
        base::Completer<void> mine;
        // Copies of a completer share one completion. With three quick changes, the second update
        // waits for the first one's completer and the third for the second's.
        chain_ = mine;
        runUpdate(weak(this), previous, mine).detach();
    }

    static base::Task<void> runUpdate(engine::WeakRef<HotKeyManagerState> self,
                                      base::Completer<void> previous, base::Completer<void> mine) {
        co_await previous;
        if (self) {
            co_await self->updateHotKeys(self);
        }
        // Reached even when the state has gone; otherwise the updates queued behind this one would
        // wait forever.
        mine.complete();
    }

    base::Task<void> updateHotKeys(engine::WeakRef<HotKeyManagerState> self) {
        if (!mounted()) {
            co_return;
        }
        auto& c = globalState().container();
        // Read once and kept, so the keys sent and the decision below to store failures rest on
        // the same value, even if the flag changes during the await.
        bool recording = c.read(hotKeyRecordingProvider);
        std::vector<platform::HotKeySpec> specs;
        if (!recording) {
            for (const auto& binding : c.read(hotKeyActionsProvider)) {
                // A binding that yields no spec is left out and not treated as a failure.
                if (auto spec = toHotKeySpec(binding)) {
                    specs.push_back(*spec);
                }
            }
        }
        // Copied so that the call does not depend on the view, which can be replaced or removed
        // during the await.
        HotKeyService service = view().service;
        auto failures = co_await registerSpecs(service, std::move(specs));
        // An update made for a recording registers nothing, so storing its empty result would wipe
        // the failures found earlier. The weak reference is tested before mounted(), which needs a
        // living state.
        if (!recording && self && self->mounted()) {
            c.notifier(hotKeyFailuresProvider).setState(std::move(failures));
        }
    }

    static base::Task<std::map<HotAction, std::string>> registerSpecs(
        HotKeyService service, std::vector<platform::HotKeySpec> specs) {
        std::string error;
        try {
            // Passed as a copy, not moved, because the failure path below still needs the list.
            auto failures = co_await service.setHotKeys(specs);
            auto map = hotKeyFailureMap(failures);
            for (const auto& [action, reason] : map) {
                commonPrint.log(
                    "hotkey " + std::string(enumName(action)) + " not registered: " + reason,
                    base::LogLevel::warning);
            }
            co_return map;
        } catch (const std::exception& e) {
            error = e.what();
        }
        commonPrint.log("update hotkeys failed: " + error, base::LogLevel::warning);
        // When the whole call throws, no key counts as registered: with bindings for start and
        // view, both actions get the same error text.
        std::map<HotAction, std::string> all;
        for (const auto& spec : specs) {
            if (spec.actionId < kHotActionCount) {
                all[hotActionAt(spec.actionId)] = error;
            }
        }
        co_return all;
    }

    base::Subscription events_;
    reactive::Subscription actions_;
    reactive::Subscription recording_;
    // Starts out completed, so the first update has nothing to wait for.
    base::Completer<void> chain_ = [] {
        base::Completer<void> done;
        done.complete();
        return done;
    }();
};

}  // namespace

std::shared_ptr<engine::StateBase> HotKeyManager::createState() const {
    return std::make_shared<HotKeyManagerState>();
}

}  // namespace velquin
