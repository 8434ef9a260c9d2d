// velquin-dev notifications: the operator's notification feed as the app keeps it, against a
// fresh tools/fake-operator on loopback, as the demo account (or a guest). --hidden loads once,
// publishes a new item through the double's control switch and loads again while the app is
// hidden, to show the system notifications it raises (recorded, not shown on the desktop).
// velquin-dev notify-route ROUTE: where a notification's route leads.

#include <QDateTime>
#include <QString>

#include <unistd.h>

#include "app/common/platform_notification_routing.h"
#include "app/common/util/message_exception.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/dev/demo_operator.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_notifications.h"
#include "app/state.h"
#include "base/file_ops.h"
#include "base/qt_executor.h"
#include "tools/velquin-dev/command.h"

namespace {

namespace fs = std::filesystem;
using namespace velquin;
using namespace velquin::dev;
using base::Json;

// The path is a by-value parameter, so it lives in the coroutine frame. The store's callback is a
// plain lambda that only calls this, and its capture need not last until the task finishes.
base::Task<fs::path> pathTask(fs::path p) {
    co_return p;
}

// Opens the preferences on the first call and keeps them in *prefs; later calls find it set and
// return the same object. The caller gets a plain pointer while the session stays the owner, so
// store and prefs must both outlive whoever uses the result.
base::Task<SharedPreferences*> openPrefs(AtomicFilePreferencesStore* store,
                                         std::unique_ptr<SharedPreferences>* prefs) {
    if (!*prefs)
        *prefs = co_await SharedPreferences::open(*store);
    co_return prefs->get();
}

// Joins the triggers with commas, the separator being left out while the text is still empty: two
// triggers a and b give "a,b", and an empty list is printed as "-".
std::string popupText(const PlatformNotificationPopup& p) {
    std::string triggers;
    for (auto t : p.triggers)
        triggers += std::string(triggers.empty() ? "" : ",") + toString(t);
    return std::string(p.mode == PlatformNotificationPopupMode::required ? "required" : "normal") +
           " " + toString(p.frequency) + " on " + (triggers.empty() ? "-" : triggers);
}

// The url is dereferenced only behind isUrl() and the route only behind isClient() or isWeb(). Any
// other action has nothing more to print than its type.
std::string actionText(const PlatformNotificationAction& a) {
    if (a.isUrl())
        return "url " + *a.url;
    if (a.isClient() || a.isWeb())
        return a.type + " " + *a.route;
    return a.type;
}

// The feed of the demo account (or a guest) over real HTTPS against its own double.
class NotificationSession {
public:
    // The folder is emptied while demo_ is being initialised, before the discovery cache or
    // prefs.json can be written into it. Every run therefore starts without state from an earlier
    // one.
    NotificationSession(std::ostream& out, bool guest)
        : out_(out), demo_(emptied(folder()) / "platform-discovery") {
        store_ = std::make_unique<AtomicFilePreferencesStore>(
            base::RealFileOps::instance(), [p = folder() / "prefs.json"] { return pathTask(p); });
        toasts_ = std::make_unique<LocalNotificationService>(facility_);
        // The function captures this and opens the store only when it is called. The container
        // holding it must be gone before store_ and prefs_ are, which the destructor and the
        // member order both ensure.
        auto prefs = std::make_shared<const std::function<base::Task<SharedPreferences*>()>>(
            [this] { return openPrefs(store_.get(), &prefs_); });
        LocalNotificationService* toasts = toasts_.get();
        container_ =
            demo_.container({platformNotificationPreferencesProvider.overrideWithValue(prefs),
                             localNotificationServiceProvider.overrideWithValue(toasts)});
        container_->notifier(appVisibleProvider).setState(true);
        // Reading the provider creates the feed before anyone signs in, so it already exists when
        // the account changes. A guest run stops here and keeps the feed without an account.
        container_->read(platformNotificationsProvider);
        if (!guest)
            signInDemoAccount(*container_);
    }
    // Takes things down from the user to the used: the subscription into the container first, then
    // the container with its notifiers, and the service last, since the notifiers work through it.
    ~NotificationSession() {
        settings_ = {};
        container_.reset();
        demo_.close();
    }

    PlatformAccount& account() { return container_->notifier(platformAccountProvider); }
    PlatformNotifications& notifications() {
        return container_->notifier(platformNotificationsProvider);
    }
    const PlatformNotificationState& state() {
        return container_->read(platformNotificationsProvider);
    }

    // A failed refresh is read from the state's error and thrown on as an exception, so the
    // command's handlers print it and the exit code becomes 1.
    void load() {
        runOnQt(notifications().refresh());
        if (state().error)
            throw MessageException(*state().error);
    }

    // Loads, publishes an item on the double and loads again while hidden.
    void loadHidden() {
        // The app keeps its settings alive by listening; so does this run.
        settings_ = container_->listen<AppSettingProps>(appSettingProvider,
                                                        [](const auto&, const auto&) {});
        // Takes the current settings, changes one field and writes the whole value back, so the
        // other settings keep what they had.
        AppSettingProps props = container_->read(appSettingProvider);
        props.showSystemNotifications = true;
        container_->notifier(appSettingProvider).setState(props);
        // Visibility is switched off before the first load, so both loads run hidden. What this
        // method changes between them is the one item it posts.
        container_->notifier(appVisibleProvider).setState(false);
        load();
        net::HttpRequest r;
        r.method = "POST";
        r.url = demo_.fake().origin("api-a") + "/__control/notifications";
        r.headers = {{"Content-Type", "application/json"}};
        // The summary carries angle brackets and an ampersand, so the "raised" line shows how a
        // notification body treats such characters. The time lies one second ahead, which makes
        // the item newer than any stamped up to now.
        r.body = base::dumpCompact(Json{{"id", "release-3-3"},
                                        {"title", "Velquin VPN 3.3 is out"},
                                        {"summary", "Split tunnelling <per app> & faster start."},
                                        {"published_at", QDateTime::currentSecsSinceEpoch() + 1}});
        runOnQt(demo_.http()->send(std::move(r)));
        load();
    }

    void print() {
        const PlatformNotificationState& s = state();
        for (const auto& i : s.items) {
            out_ << "item " << i.id << (i.read ? " read" : " unread")
                 << (i.acknowledged ? " acknowledged" : "")
                 << (i.source == PlatformNotificationSource::system ? " system" : "") << " ["
                 << i.kind << ", " << i.severity << "] " << i.title;
            if (!i.summary.empty())
                out_ << ": " << i.summary;
            out_ << "\n  action " << actionText(i.action);
            if (i.popup)
                out_ << "; popup " << popupText(*i.popup);
            out_ << "\n";
        }
        for (const auto& b : s.banners)
            out_ << "banner " << b.id << " " << b.title << " -> " << actionText(b.action) << "\n";
        out_ << "unread " << s.unreadCount << "\n";
        // The raised notifications are read from the recording facility, not from the feed's
        // state, so this part shows what really went out through the notification service.
        const auto raised = facility_->shown();
        if (raised.empty())
            out_ << "raised none\n";
        for (const auto& n : raised)
            out_ << "raised " << n.payload << ": " << n.title << " - " << n.body << "\n";
    }

    // Asks the feed which item is due for the trigger, which may be none. The item's popup is
    // dereferenced directly, so nextPopup() has to return items that carry one. The item is
    // reported back as shown only after it has been printed.
    void popup(PlatformNotificationTrigger trigger) {
        const auto item = runOnQt(notifications().nextPopup(trigger));
        if (!item) {
            out_ << "no pop-up for " << toString(trigger) << "\n";
            return;
        }
        out_ << "popup " << item->id << " (" << popupText(*item->popup) << ", priority "
             << item->priority << "): " << item->title << "\n";
        runOnQt(notifications().markPopupShown(*item));
    }

private:
    // One folder per process: runs side by side (the tests) must not empty each other's.
    static fs::path folder() {
        // The name depends only on the process id, so the constructor, the preferences path and
        // the cleanup all arrive at the same folder without storing it. Process 4242 uses
        // "velquin-dev-notifications-4242" under the temporary directory.
        return fs::temp_directory_path() /
               ("velquin-dev-notifications-" + std::to_string(::getpid()));
    }
    static fs::path emptied(const fs::path& dir) {
        // The throwing overloads are used here, so a folder that can't be cleared or created ends
        // the command before anything is started.
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }

    // Declared first, so it goes last: the folder outlives what writes into it.
    struct FolderCleanup {
        ~FolderCleanup() {
            // The error code overload keeps a failed removal from throwing, as an exception
            // leaving a destructor would end the process.
            std::error_code ec;
            fs::remove_all(folder(), ec);
        }
    } cleanup_;
    std::ostream& out_;
    DemoOperator demo_;
    std::unique_ptr<AtomicFilePreferencesStore> store_;
    std::unique_ptr<SharedPreferences> prefs_;
    // The session keeps its own share of the facility next to the one given to the notification
    // service, because print() reads the record from it.
    std::shared_ptr<platform::FakeLocalNotifications> facility_ =
        std::make_shared<platform::FakeLocalNotifications>();
    std::unique_ptr<LocalNotificationService> toasts_;
    std::unique_ptr<reactive::Container> container_;
    reactive::Subscription settings_;
};

}  // namespace

VELQUIN_DEV_COMMAND(notifications,
                    "notifications [--guest] [--hidden] | notifications popup "
                    "launch|login|connect [--guest]   the notification feed of the demo account "
                    "of tools/fake-operator (or a guest's): items with their marks, banners, the "
                    "unread count, the system notifications raised; or the pop-up due") {
    bool guest = false;
    bool hidden = false;
    std::optional<PlatformNotificationTrigger> trigger;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--guest") {
            guest = true;
        } else if (args[i] == "--hidden") {
            hidden = true;
        } else if (args[i] == "popup" && i + 1 < args.size()) {
            // The index moves on to the trigger word, so the loop doesn't see it as an option of
            // its own. With "popup login --guest" the loop goes on at "--guest"; a "popup" at the
            // very end has no word after it and falls through to the usage text.
            trigger = platformNotificationTriggerOf(args[++i]);
            if (!trigger) {
                ctx.err << "notifications: the trigger is launch, login or connect\n";
                return 2;
            }
        } else {
            ctx.err << "usage: notifications [--guest] [--hidden] | popup TRIGGER [--guest]\n";
            return 2;
        }
    }
    // Arguments are checked first, so a usage mistake returns 2 without starting the double. The
    // app and the executor are made outside the try block and so outlive the session, whose work
    // and teardown run on them.
    auto app = ensureApp();
    base::QtExecutor executor;
    try {
        NotificationSession session(ctx.out, guest);
        // A trigger takes precedence: the feed is loaded the normal way and --hidden has no
        // effect.
        if (trigger) {
            session.load();
            session.popup(*trigger);
            return 0;
        }
        if (hidden)
            session.loadHidden();
        else
            session.load();
        session.print();
        return 0;
    } catch (const PlatformApiException& e) {
        // These two exception types print their own message alone; the last handler adds the
        // command name because what() may say little by itself. All three continue to the return
        // of 1.
        ctx.err << e.message().toStdString() << "\n";
    } catch (const MessageException& e) {
        ctx.err << e.message().toStdString() << "\n";
    } catch (const std::exception& e) {
        ctx.err << "notifications: " << e.what() << "\n";
    }
    return 1;
}

VELQUIN_DEV_COMMAND_NAMED(notify_route, "notify-route",
                          "notify-route ROUTE   where a notification's route leads: the client "
                          "or website destination, whether it is a campaign and whether it needs "
                          "a signed-in session") {
    if (args.size() != 1) {
        ctx.err << "usage: notify-route ROUTE\n";
        return 2;
    }
    const std::string& route = args[0];
    const auto client = platformNotificationClientDestination(route);
    const auto website = platformNotificationWebsiteDestination(route);
    const bool campaign = isPlatformCampaignRoute(route);
    ctx.out << "client " << (client ? toString(*client) : "none") << "\n";
    ctx.out << "website " << (website ? toString(*website) : "none") << "\n";
    ctx.out << "campaign " << (campaign ? "yes" : "no") << "\n";
    // The sign-in question only has a meaning for a website or campaign page. A route that leads
    // just to a client destination, or nowhere, gets "-".
    if (website || campaign) {
        // Campaign pages always open through a signed-in session.
        const bool login = campaign || platformWebsiteActionRequiresLogin(website, std::nullopt);
        ctx.out << "sign-in " << (login ? "yes" : "no") << "\n";
    } else {
        ctx.out << "sign-in -\n";
    }
    // The conditional binds looser than ||, so the exit code is 0 when at least one of the three
    // matched and 1 when the route leads nowhere.
    return client || website || campaign ? 0 : 1;
}
