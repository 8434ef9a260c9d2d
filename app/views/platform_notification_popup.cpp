// GCC 12 reports the optional members of views made with make<> as maybe-uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "app/views/platform_notification_popup.h"

#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "app/common/local_notification_service.h"
#include "app/common/shell/dialog.h"
#include "app/common/shell/root_navigator.h"
#include "app/common/util/function.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/app.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_notifications.h"
#include "app/view_pieces/network_image.h"
#include "app/views/platform_notification_actions.h"
#include "app/views/platform_notifications.h"
#include "app/views/screen_links.h"
#include "base/delay.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/dialog.h"
#include "orlith_ui/page_transition.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;
using Trigger = PlatformNotificationTrigger;

namespace {

// Shows notification pop-ups over the running app and opens the notifications page for tapped
// local notifications. HostState turns launch, login and connect events into calls of runCheck,
// which lets one check run at a time and hands later triggers to a queue. checkSteps waits for
// start-up and sign-in, picks an item, marks it shown and opens the dialog, whose DialogState
// looks the item up again by id. The coroutines can outlive these states, so dispose clears a
// shared flag that they test after a wait before touching the state.
bool hasSubscriptionEmail(const PlatformAccountState& state) {
    return state.subscription && !state.subscription->email.empty();
}

// The result points into the given state's list, so it holds only as long as that list; build
// copies the item before it hands it to callbacks.
const PlatformNotificationItem* findItem(const PlatformNotificationState& state,
                                         const std::string& id) {
    for (const auto& item : state.items) {
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

class HostState final : public reactive::ConsumerState<PlatformNotificationPopupHost> {
public:
    void initState() override {
        LocalNotificationService* toasts = ref().read(localNotificationServiceProvider);
        if (toasts) {
            // The detached task gets its own copy of the flag, since the host may be disposed
            // while the page it pushed is still open.
            taps_ = toasts->taps().listen(
                [this](const std::string& id) { openFromNotification(alive_, this, id).detach(); });
        }
        ref().listen<PlatformAccountState>(
            platformAccountProvider, [this](const std::optional<PlatformAccountState>& before,
                                            const PlatformAccountState& now) {
                // Fires only on the step from no e-mail to an e-mail. A first report that already
                // has one counts, because `before` is empty then; a change from one address to
                // another does not.
                if (!(before && hasSubscriptionEmail(*before)) && hasSubscriptionEmail(now)) {
                    check(Trigger::login);
                }
            });
        ref().listen<CoreStatus>(coreStatusProvider, [this](const std::optional<CoreStatus>& before,
                                                            const CoreStatus& now) {
            // An empty `before` differs from connected, so a first report of connected also
            // triggers a check.
            if (now == CoreStatus::connected && before != CoreStatus::connected) {
                check(Trigger::connect);
            }
        });
        runAfterFrame([alive = alive_, this] {
            // The callback can run after dispose, so the copied flag is tested before mounted()
            // touches this object.
            if (*alive && mounted()) {
                start(alive, this).detach();
            }
        });
    }
    void dispose() override {
        *alive_ = false;
        // Cancelled before the base class is disposed, so that no tap reaches a state that is
        // being torn down.
        taps_.cancel();
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext&, reactive::ViewRef&) override { return view().child; }

private:
    // Static, with the flag passed by value: after a wait `self` may be gone, and only the copy in
    // this frame can tell.
    static base::Task<void> start(std::shared_ptr<bool> alive, HostState* self) {
        LocalNotificationService* toasts = self->ref().read(localNotificationServiceProvider);
        if (toasts) {
            co_await toasts->initialize();
            const std::optional<std::string> payload = co_await toasts->initialPayload();
            if (!*alive) {
                co_return;
            }
            if (payload) {
                // Detached so that the launch check doesn't wait for the opened page to close. If
                // that page is already up when the check runs, nothingIsOpen is false and the
                // check ends.
                openFromNotification(alive, self, *payload).detach();
            }
        }
        if (*alive) {
            co_await runCheck(alive, self, Trigger::launch);
        }
    }

    void check(Trigger trigger) { runCheck(alive_, this, trigger).detach(); }

    // No page, sheet or dialog is open above the home page. On a wide window a page opens in
    // its own area beside the sidebar, on that page's navigator below the root one, so every
    // navigator counts: a payment or sign-in opened there is as much in the way.
    static bool nothingIsOpen() {
        engine::NavigatorState* root = rootNavigatorKey()->currentState();
        if (root == nullptr) {
            return true;
        }
        // The cheap test comes first; the tree is walked only when the root navigator has nothing
        // to pop.
        if (root->canPop()) {
            return false;
        }
        bool open = false;
        // A depth-first walk that stops at the first navigator with something to pop. With only
        // the home page on the root but two pages on a nested navigator, the root passes the test
        // above and the nested one sets `open`. It is a std::function so that it can pass itself
        // on to the children.
        std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
            if (open) {
                return;
            }
            if (auto* s = dynamic_cast<engine::StatefulElement*>(&e)) {
                if (auto* n = dynamic_cast<engine::NavigatorState*>(&s->state());
                    n != nullptr && n != root && n->canPop()) {
                    open = true;
                    return;
                }
            }
            e.visitChildren(visit);
        };
        root->context().visitChildren(visit);
        return !open;
    }

    // A sign-in, a session restore or a sync runs: its overlay is on screen.
    bool signingIn() { return ref().read(platformAccountProvider).busy; }

    // Decides whether a trigger runs now, is queued or is dropped, and clears the flags again
    // afterwards.
    static base::Task<void> runCheck(std::shared_ptr<bool> alive, HostState* self,
                                     Trigger trigger) {
        if (!*alive || !self->mounted()) {
            co_return;
        }
        // While a check or its dialog is active, the trigger is left with the queue and comes back
        // through complete() below. If connect arrives during the launch check, it is requested
        // here and can run once the launch check has ended.
        if (self->checking_ || self->showing_) {
            self->queue_.request(trigger);
            co_return;
        }
        // These cases return before the queue sees the trigger, so it is dropped, not kept for
        // later.
        if (!self->ref().read(platformConfiguredProvider) ||
            !self->ref().read(appVisibleProvider) || !nothingIsOpen()) {
            co_return;
        }
        if (!self->queue_.request(trigger)) {
            co_return;
        }
        self->checking_ = true;
        // The exception is stored so that the flags and the queue are reset on failure too;
        // otherwise checking_ would stay true and block each later check.
        std::exception_ptr failure;
        try {
            co_await checkSteps(alive, self, trigger);
        } catch (...) {
            failure = std::current_exception();
        }
        // After dispose the fields must not be touched, so the task ends here and a stored failure
        // is dropped with it.
        if (!*alive) {
            co_return;
        }
        self->checking_ = false;
        self->showing_ = false;
        const std::optional<Trigger> next = self->queue_.complete();
        if (next && self->mounted()) {
            // Started after both flags are cleared, or it would only queue itself again. It is
            // detached so that a failure of this run can still be rethrown below without waiting
            // for the next one.
            runCheck(alive, self, *next).detach();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

    static base::Task<void> checkSteps(std::shared_ptr<bool> alive, HostState* self,
                                       Trigger trigger) {
        if (trigger == Trigger::launch) {
            // Polls for at most kInitWaits rounds, then goes on even if initialization hasn't
            // finished. The flag is tested before ref() so that a disposed host is not touched.
            for (int i = 0; i < PlatformNotificationPopupHost::kInitWaits && *alive &&
                            !self->ref().read(initProvider);
                 ++i) {
                co_await base::delay(base::Millis(PlatformNotificationPopupHost::kInitWaitMs));
            }
        }
        // This pause applies to login and connect as well as launch.
        co_await base::delay(base::Millis(PlatformNotificationPopupHost::kSettleMs));
        // A pop-up comes after the sign-in (the launch's session restore included), never over
        // its overlay.
        for (int i = 0;
             i < PlatformNotificationPopupHost::kSignInWaits && *alive && self->signingIn(); ++i) {
            // Uses the same interval as the start-up wait but its own count, so the longest wait
            // is kSignInWaits times kInitWaitMs.
            co_await base::delay(base::Millis(PlatformNotificationPopupHost::kInitWaitMs));
        }
        // If a sign-in still runs after the last round, the check gives up without asking for an
        // item.
        if (!*alive || self->signingIn()) {
            co_return;
        }
        // The shared pointer keeps the notifier alive across both calls below, even if the host is
        // disposed meanwhile.
        std::shared_ptr<PlatformNotifications> notifications =
            self->ref().notifier(platformNotificationsProvider).shared_from_this();
        const std::optional<PlatformNotificationItem> item =
            co_await notifications->nextPopup(trigger);
        // The waits above leave time for start-up's own dialogs (the update offer), a sign-in
        // or a payment to open; a pop-up over them hides what the user is doing. The item is
        // not marked shown, so a later trigger offers it again.
        if (!item || !*alive || self->signingIn() || !nothingIsOpen()) {
            co_return;
        }
        self->showing_ = true;
        // Marked before the dialog opens, so an item counts as shown even if the app closes while
        // it is on screen. If marking throws, no dialog opens and runCheck receives the exception.
        co_await notifications->markPopupShown(*item);
        if (!*alive) {
            co_return;
        }
        // An item without pop-up settings counts as not required.
        const bool required =
            item->popup && item->popup->mode == PlatformNotificationPopupMode::required;
        const std::string id = item->id;
        engine::BuildContext* root = platformRootContext();
        // Captures just the id; the dialog reads the current item from the provider, so later
        // changes to it appear there.
        std::function<ViewPtr(engine::BuildContext&)> dialog =
            [id](engine::BuildContext&) -> ViewPtr {
            return make<PlatformNotificationPopupDialog>(id);
        };
        // A required item passes false here, matching the PopScope in the dialog's build. The wait
        // keeps checking_ and showing_ set until this call completes.
        co_await dialogs().showCommonDialog(std::move(dialog), root, !required);
    }

    static base::Task<void> openFromNotification(std::shared_ptr<bool> alive, HostState* self,
                                                 std::string id) {
        if (!*alive || !self->mounted()) {
            co_return;
        }
        // The window is brought up before the page is pushed, and also when there is no root
        // navigator to push on.
        ScreenLinks::of(self->context()).notifications.showWindow();
        engine::BuildContext* root = platformRootContext();
        if (root == nullptr) {
            co_return;
        }
        ViewPtr page = make<PlatformNotificationsPage>(id);
        co_await orlith::BaseNavigator::push(*root, std::move(page));
    }

    // Set once the queue has accepted a trigger and cleared when checkSteps ends, whether it
    // succeeded or threw.
    bool checking_ = false;
    // Set when an item has been chosen, just before it is marked shown; cleared together with
    // checking_.
    bool showing_ = false;
    PlatformNotificationCheckQueue queue_;
    base::Subscription taps_;
    // Shared rather than a plain bool, because suspended tasks read it after this object may have
    // been destroyed.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class DialogState final : public reactive::ConsumerState<PlatformNotificationPopupDialog> {
public:
    void dispose() override {
        *alive_ = false;
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        // Watching rebuilds the dialog when the notifications change, which can also remove the
        // item it shows.
        const PlatformNotificationState& state = ref.watch(platformNotificationsProvider);
        const PlatformNotificationItem* found = findItem(state, view().id);
        auto button = [](QString label, std::function<void()> onTap, const char* key) -> ViewPtr {
            orlith::LabelButtonOptions b;
            b.onTap = std::move(onTap);
            return make<orlith::TextButton>(b, make<engine::Text>(std::move(label)),
                                            engine::valueKey(QString::fromLatin1(key)));
        };
        auto close = [this] {
            if (engine::NavigatorState* n = engine::Navigator::of(this->context())) {
                n->pop();
            }
        };
        // When the item is no longer in the list, the dialog turns into an empty one with a close
        // button. It has no PopScope, so a formerly required item doesn't hold the user here.
        if (found == nullptr) {
            return make<orlith::AlertDialog>(
                l10n.platformNotificationCenter(), make<engine::SizedBox>(0.0, 0.0),
                std::vector<ViewPtr>{button(l10n.close(), close, "popup-close")});
        }
        // Copied because the button callbacks run later, when the watched list may have been
        // replaced.
        const PlatformNotificationItem item = *found;
        const bool required =
            item.popup && item.popup->mode == PlatformNotificationPopupMode::required;
        std::vector<ViewPtr> content;
        if (item.imageUrl) {
            content.push_back(make<NetworkImage>(QString::fromStdString(*item.imageUrl), 520, 20));
        }
        engine::Text::Options o;
        content.push_back(make<engine::Text>(engine::TextSpan{notificationBodyText(item), {}, {}},
                                             o, engine::valueKey(QStringLiteral("popup-text"))));
        // The width is capped at 520 and the height is unbounded; the column takes its minimum
        // size, so a short text gives a small dialog.
        ViewPtr body = make<engine::ConstrainedBox>(
            engine::BoxConstraints(0, 520, 0, std::numeric_limits<double>::infinity()),
            engine::column(std::move(content),
                           engine::columnConfig(engine::MainAxisAlignment::start,
                                                engine::CrossAxisAlignment::start,
                                                engine::MainAxisSize::min, 12)));
        // The order of the pushes is the order of the buttons. An optional item with text and an
        // action gets close, details, action; a required one gets details, action, acknowledge.
        std::vector<ViewPtr> actions;
        if (!required) {
            actions.push_back(button(l10n.close(), close, "popup-close"));
        }
        // Details are offered only when there is a text or an image to show.
        if (!item.contentText.empty() || item.imageUrl) {
            // Passing !required leaves a required dialog open beneath the detail page, so it still
            // has to be acknowledged.
            actions.push_back(button(
                l10n.platformNotificationViewDetails(),
                [this, item, required] { openDetails(item, !required); }, "popup-details"));
        }
        if (hasNotificationAction(item)) {
            // An empty label is treated like a missing one.
            const QString label = item.action.label && !item.action.label->empty()
                                      ? QString::fromStdString(*item.action.label)
                                      : l10n.platformNotificationViewDetails();
            actions.push_back(button(
                label, [this, item, required] { runAction(item, !required); }, "popup-action"));
        }
        if (required) {
            // While a request runs the button gets an empty handler, so a second tap sends
            // nothing.
            actions.push_back(
                button(l10n.platformNotificationAcknowledge(),
                       busy_ ? std::function<void()>{} : std::function<void()>([this, item] {
                           acknowledge(alive_, this, item).detach();
                       }),
                       "popup-acknowledge"));
        }
        ViewPtr dialog =
            make<orlith::AlertDialog>(QString::fromStdString(item.title), body, std::move(actions));
        // A required dialog refuses to be popped by back; acknowledge closes it by calling pop()
        // itself.
        return make<engine::PopScope>(dialog, !required);
    }

private:
    void closeFirst(bool close) {
        if (close) {
            if (engine::NavigatorState* n = engine::Navigator::of(context())) {
                n->pop();
            }
        }
    }
    void openDetails(const PlatformNotificationItem& item, bool close) {
        engine::BuildContext* root = platformRootContext();
        // The dialog is popped before the page is pushed. In the other order the pop would take
        // the new page off the same navigator and leave the dialog.
        closeFirst(close);
        if (root) {
            orlith::BaseNavigator::push(*root, make<PlatformNotificationDetailPage>(item.id))
                .detach();
        }
    }
    void runAction(const PlatformNotificationItem& item, bool close) {
        engine::BuildContext* root = platformRootContext();
        closeFirst(close);
        if (root) {
            // Runs from the root context because the dialog's own context goes away with the pop.
            openPlatformNotificationAction(*root, item.action).detach();
        }
    }

    static base::Task<void> acknowledge(std::shared_ptr<bool> alive, DialogState* self,
                                        PlatformNotificationItem item) {
        // Guards against a tap that arrives before the rebuild has taken the handler away.
        if (self->busy_) {
            co_return;
        }
        self->setState([self] { self->busy_ = true; });
        std::shared_ptr<PlatformNotifications> notifications =
            self->ref().notifier(platformNotificationsProvider).shared_from_this();
        bool ok = false;
        try {
            ok = co_await notifications->acknowledge(item);
        } catch (const std::exception&) {
            // A thrown error is treated like a refusal: the dialog stays open and can be tried
            // again.
            ok = false;
        }
        if (!*alive || !self->mounted()) {
            co_return;
        }
        // On success busy_ stays true, so the button remains inactive while the dialog closes.
        if (ok) {
            if (engine::NavigatorState* n = engine::Navigator::of(self->context())) {
                n->pop();
            }
            co_return;
        }
        // Gives the button its handler back before the banner reports the failure.
        self->setState([self] { self->busy_ = false; });
        dialogs().showBanner(currentAppLocalizations().platformRequestFailed(), BannerLevel::error);
    }

    bool busy_ = false;
    // Copied into acknowledge's frame, so the answer to a request can arrive after the dialog is
    // gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::shared_ptr<engine::StateBase> PlatformNotificationPopupHost::createState() const {
    return std::make_shared<HostState>();
}

std::shared_ptr<engine::StateBase> PlatformNotificationPopupDialog::createState() const {
    return std::make_shared<DialogState>();
}

}  // namespace velquin
