/*
 * Listens to the tray state, the loaded language and the tray's own events, and turns them into
 * renders, a shown window or an opened menu. Both kinds of state change end in requestUpdate,
 * which lets one drain loop run at a time and folds later requests into a single flag. Tasks are
 * detached, so failures of renders and of the menu end in the log.
 */
#include "app/manager/tray_manager.h"

#include "app/common/shell/window.h"
#include "app/common/util/print.h"
#include "app/providers/actions/system.h"
#include "app/providers/app.h"
#include "app/providers/state/view.h"
#include "app/state.h"
#include "tray/tray.h"

namespace velquin {
namespace {

void reportFailure(const std::exception_ptr& error) {
    commonPrint.log("Tray operation failed: " + compactError(error), base::LogLevel::error);
}

// Wraps a task that nobody awaits: its result is dropped and its exception is logged, so nothing
// is thrown out of the detached task.
template <class T>
base::Task<void> reported(base::Task<T> task) {
    std::exception_ptr error;
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        reportFailure(error);
    }
}

class TrayManagerState final : public engine::State<TrayManager> {
public:
    void initState() override {
        tray_ = view().tray ? view().tray : &Tray::instance();
        events_ = tray_->events().listen([this](const TrayEvent& e) { handleTrayEvent(e); });
        auto& c = globalState().container();
        states_ = c.listen<TrayState>(
            trayStateProvider,
            [this](const std::optional<TrayState>& previous, const TrayState& next) {
                if (!previous || *previous != next) {
                    requestUpdate();
                }
            });
        // The outer optional says whether there was a previous value, the inner one whether a
        // language was loaded. None to en is ignored; en to fr renders.
        locales_ = c.listen<std::optional<Locale>>(
            loadedLocaleProvider, [this](const std::optional<std::optional<Locale>>& previous,
                                         const std::optional<Locale>& next) {
                // The first language loaded at start-up does not count.
                if (previous && *previous && *previous != next) {
                    requestUpdate();
                }
            });
    }

    // The callbacks capture this, so all three subscriptions must end before the state does. A
    // render already running is not stopped; drain copes with that.
    void dispose() override {
        events_.cancel();
        states_.cancel();
        locales_.cancel();
    }

    engine::ViewPtr build(engine::BuildContext&) override { return view().child; }

private:
    void handleTrayEvent(const TrayEvent& event) {
        if (std::holds_alternative<TrayIconActivated>(event)) {
            if (Window* w = window()) {
                w->show().detach();
            }
        } else if (std::holds_alternative<TrayMenuRequested>(event)) {
            reported(tray_->openMenu()).detach();
        }
    }

    void requestUpdate() {
        if (updating_) {
            pending_ = true;
            return;
        }
        updating_ = true;
        reported(drain(weak(this))).detach();
    }

    // Static with a weak reference, so that a render in progress does not keep the state alive.
    // After the await, self has to be checked before any member is used.
    static base::Task<void> drain(engine::WeakRef<TrayManagerState> self) {
        for (;;) {
            // Cleared before the render reads the state: a change during the render sets it again
            // and earns another pass. Clearing it afterwards would lose that change.
            self->pending_ = false;
            std::exception_ptr failure;
            try {
                co_await globalState().container().notifier(systemActionProvider).updateTray();
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self) {
                if (failure) {
                    std::rethrow_exception(failure);
                }
                co_return;
            }
            if (failure) {
                // Must be false before requestUpdate, which would otherwise only set pending_ with
                // no loop left to act on it. The error still goes on to reported.
                self->updating_ = false;
                if (self->pending_ && self->mounted()) {
                    self->requestUpdate();
                }
                std::rethrow_exception(failure);
            }
            if (!(self->pending_ && self->mounted())) {
                break;
            }
        }
        self->updating_ = false;
    }

    Tray* tray_ = nullptr;
    base::Subscription events_;
    reactive::Subscription states_;
    reactive::Subscription locales_;
    bool updating_ = false;
    bool pending_ = false;
};

}  // namespace

std::shared_ptr<engine::StateBase> TrayManager::createState() const {
    return std::make_shared<TrayManagerState>();
}

}  // namespace velquin
