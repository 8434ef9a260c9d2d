// velquin-dev commands of the operator account, against a fresh tools/fake-operator on
// loopback: e-mail sign-in with the device-limit replacement, restore, sign-out, QR sign-in
// approved by a second client, Google sign-in with a stand-in browser. Secure storage is in
// memory unless --keychain; "--then STEP" runs further steps (restore, logout) in the same run,
// restore as after a restart of the app (each run starts its own double). With --home the
// account keeps its subscription profile in the app's database there, through the profile
// commands, with the stand-in core validating downloads; otherwise in a list in memory.

#include <QUrl>
#include <QUrlQuery>

#include "app/common/dev/dev_support.h"
#include "app/common/dev/operator_process.h"
#include "app/common/net/downloads.h"
#include "app/common/platform_google_auth.h"
#include "app/common/platform_service.h"
#include "app/common/util/cidr.h"
#include "app/common/util/path.h"
#include "app/core/core_service.h"
#include "app/core/desktop/core_launchers.h"
#include "app/core/desktop/ipc_core_transport.h"
#include "app/database/database.h"
#include "app/database/providers.h"
#include "app/database/schema.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/l10n/locale.h"
#include "app/providers/actions/command_core.h"
#include "app/providers/actions/platform_account_store.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_memory_profiles.h"
#include "app/providers/platform_qr_login.h"
#include "app/providers/state/connection.h"
#include "app/state.h"
#include "base/delay.h"
#include "base/qt_executor.h"
#include "bridge/native_bridge.h"
#include "platform/secure_storage.h"
#include "tools/velquin-dev/command.h"

namespace {

namespace fs = std::filesystem;
using namespace velquin;
using namespace velquin::dev;

// Gives the approving client an identity of its own, so the operator sees it as a device separate
// from the desktop session.
class FixedInstallation final : public PlatformInstallationSource {
public:
    FixedInstallation(std::string id, std::string model) : id_(std::move(id)), model_(model) {}
    base::Task<PlatformInstallation> installation() override {
        co_return PlatformInstallation{id_, "key-" + id_, std::nullopt};
    }
    // Id and key have to agree with installation(): the id "a" gives the key "key-a" in both.
    base::Task<base::Json> fields() override {
        co_return base::Json{{"installation_id", id_},
                             {"installation_key", "key-" + id_},
                             {"platform", "android"},
                             {"model", model_}};
    }

private:
    std::string id_;
    std::string model_;
};

// The parameters are taken by value because the coroutine suspends at send(); references to a
// caller's temporaries could be gone when it resumes. A status other than 200 becomes an
// exception, so callers never receive an error page as a profile.
base::Task<std::string> download(std::shared_ptr<net::HttpClient> http, std::string url) {
    net::HttpRequest request;
    request.url = url;
    const net::HttpResponse response = co_await http->send(request);
    if (response.statusCode != 200)
        throw std::runtime_error("download failed: HTTP " + std::to_string(response.statusCode));
    co_return response.body;
}

// The app's profile store in a home folder: its database, the stand-in core that validates
// downloads and answers the connection's calls, and the download helper trusting the double.
class StoreHome {
public:
    // Builds the store from the bottom up: paths, database, download helper, then core. The
    // support directory is redirected before rebind() and before the parts that may look up paths,
    // and the lambda copies the path so it does not depend on this object.
    StoreHome(fs::path home, const net::CurlClientOptions& options, PlatformConfigPtr config)
        : home_(std::move(home)) {
        fs::create_directories(home_);
        AppPath::supportDirectory = [h = home_]() -> base::Task<fs::path> { co_return h; };
        appPath().rebind();
        database_ =
            std::make_unique<db::Database>([f = home_ / db::kDatabaseFileName] { return f; });
        // Registers a plain pointer; database_ keeps the ownership, so the destructor has to clear
        // the registration before the database goes.
        db::setAppDatabase(database_.get());
        setCidrSubtractor(subtractCidrs);
        Request::Options o;
        o.factory = curlClientFactory(options);
        o.platformApi = std::make_shared<PlatformApi>(net::makeCurlHttpClient(options), config);
        downloads_ = std::make_unique<Request>(std::move(o));
        // The two download functions capture this raw pointer, so they may stay installed only
        // while downloads_ lives.
        Request* helper = downloads_.get();
        seam::setDownloads(
            {[helper](std::string url) { return helper->getFileResponseForUrl(std::move(url)); },
             [helper](std::string url) { return helper->getTextResponseForUrl(std::move(url)); }});
        runOnQt(NativeBridge::init());
        auto direct = std::make_shared<DirectCoreLauncher>(defaultCorePath());
        auto resolver = std::make_shared<HelperLauncherResolver>(direct, nullptr, nullptr);
        core_ = std::make_shared<CoreService>(
            std::make_unique<DesktopCoreLifecycle>(
                resolver, [] { return IpcCoreTransport::create(windowsPipeName()); }),
            home_);
        runOnQt(core_->start());
    }
    // Global access is withdrawn before the object behind it closes: the download functions go
    // before the helper, and the app database pointer before the database. The core is closed in
    // between, while the database is still open. Containers must have been detached and destroyed
    // by then.
    ~StoreHome() {
        seam::setDownloads({});
        downloads_->close();
        runOnQt(core_->close());
        db::setAppDatabase(nullptr);
        runOnQt(database_->close());
    }

    // Has to go into the container when it is created, whereas attach() needs a container that
    // already exists; hence the two separate steps in Session::open().
    std::vector<reactive::Override> overrides() const {
        return {commandCoreProvider.overrideWithValue(core_)};
    }
    // Joins a new container to the store: the account's hooks and the helper's reader.
    void attach(reactive::Container& container) {
        // The hook holds a raw pointer to the core. That works because Session destroys the
        // container before it resets the store that owns core_.
        updateActionHooks(container, [core = core_.get()](ActionHooks& hooks) {
            hooks.core = [core]() -> CoreHandlerInterface* { return core; };
        });
        downloads_->setReader(&container);
        joins_ = std::make_unique<PlatformAccountJoins>(container, *downloads_);
        // The callback is empty on purpose: the subscription is there to keep the profile list
        // alive between reads.
        profiles_ = container.listen<db::ProfileList>(db::profilesProvider,
                                                      [](const auto&, const auto&) {});
        // The app's settings stay alive while its configuration is saved from them.
        settings_ = container.listen<Config>(configProvider, [](const auto&, const auto&) {});
    }
    void detach() {
        // Lets the optimistic writes of the profile list reach the database.
        pumpFor(300);
        // Listeners, joins and the helper's reader all refer to the container, so they are
        // released here, while it still exists. The pause above comes first because the list must
        // still be listened to while its writes finish.
        profiles_ = {};
        settings_ = {};
        joins_.reset();
        downloads_->setReader(nullptr);
    }

private:
    fs::path home_;
    std::unique_ptr<db::Database> database_;
    std::unique_ptr<Request> downloads_;
    std::shared_ptr<CoreService> core_;
    // Made anew by attach() and dropped by detach(), as are the two subscriptions below, while the
    // database, helper and core last through a reopen().
    std::unique_ptr<PlatformAccountJoins> joins_;
    reactive::Subscription profiles_;
    reactive::Subscription settings_;
};

// One run of the app's account code over one double and one secure storage.
class Session {
public:
    // Prepares what outlasts a restart (double, storage, HTTP client, service and optional store),
    // then calls open() for the part that does not. The double has to run first, since the client
    // options and the configuration are taken from it.
    Session(const std::vector<std::string>& args, const dev::DevContext& ctx)
        : out_(ctx.out), home_(ctx.home) {
        AppLocalizations::load(*getLocaleForString(QStringLiteral("en_US")));
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--keychain")
                keychain_ = true;
            else if (args[i] == "--then" && i + 1 < args.size())
                then_.push_back(args[++i]);
            else
                positional_.push_back(args[i]);
        }
        fake_ = std::make_unique<OperatorProcess>(std::vector<std::string>{});
        options_ = fake_->clientOptions();
        config_ = std::make_shared<PlatformConfig>(PlatformConfig::decode(fake_->builtIn()));
        if (keychain_)
            storage_ = platform::makeKeychainSecureStorage("Velquin VPN");
        else
            storage_ = std::make_shared<platform::InMemorySecureStorage>();
        http_ = net::makeCurlHttpClient(options_);
        // The service receives the storage by dereference, not as a shared pointer, so storage_ is
        // declared before service_ and is destroyed after it.
        service_ = std::make_shared<PlatformService>(
            config_, fs::temp_directory_path() / "velquin-dev-account" / "platform-discovery",
            *storage_, http_, net::makeCurlHttpClient(options_));
        if (home_)
            store_ = std::make_unique<StoreHome>(*home_, options_, config_);
        open();
    }
    // Takes down the users before what they use: the container first, then the store it was
    // attached to, then the service. The double is a member declared before all of these and goes
    // after them.
    ~Session() {
        close();
        store_.reset();
        service_->close();
    }

    const std::vector<std::string>& positional() const { return positional_; }
    const std::vector<std::string>& then() const { return then_; }
    reactive::Container& container() { return *container_; }
    // Looked up on each call, because reopen() replaces the container and a reference kept from
    // before would point into the old one.
    PlatformAccount& account() { return container_->notifier(platformAccountProvider); }
    std::shared_ptr<PlatformService> service() { return service_; }

    // A new container over the same storage and service: the app as after a restart.
    void reopen() {
        // Storage and service are kept, so whatever the new container knows about the session must
        // come from storage, as it would after a real restart.
        close();
        open();
    }

    // Shows the account as the container sees it now. It goes through the profile actions
    // provider, so the same code serves the database and the in-memory list.
    void report() {
        const PlatformAccountState& s = container_->read(platformAccountProvider);
        out_ << "signed in: " << (account().token() ? "yes" : "no") << "\n";
        if (s.subscription) {
            // Whole seconds, rounded down: 1999 ms becomes 1.
            const int64_t now = base::Executor::current().clock().wallMillis() / 1000;
            out_ << "subscription: " << s.subscription->email << ", "
                 << s.subscription->planName.value_or("-") << ", " << s.subscription->status(now)
                 << "\n";
        }
        auto actions = container_->read(platformProfileActionsProvider);
        for (const auto& p : actions->profiles()) {
            out_ << "profile: " << p.id << " \"" << p.label << "\" " << maskedUrl(p.url)
                 << (actions->currentProfileId() == p.id ? " (current)" : "") << "\n";
        }
        if (const auto& lines = container_->read(platformLinesProvider)) {
            for (const auto& l : lines->lines)
                out_ << "line: " << l.key << " " << l.name << "\n";
        }
        if (auto error = s.error())
            out_ << "error: " << error->toStdString() << "\n";
        out_ << "canConnect: " << (account().canConnect() ? "true" : "false") << "\n";
    }

    // The reopen has to come before restore(); otherwise the account would still hold its state in
    // memory and the step would not show that storage is enough.
    void restoreStep() {
        out_ << "restore (a new run of the app over the same secure storage)\n";
        reopen();
        runOnQt(account().restore());
        report();
    }

    void logoutStep() {
        out_ << "logout\n";
        // Taken before the logout, so that the check below looks under the name the session was
        // stored with.
        const std::string key = account().storageKey();
        runOnQt(account().logout());
        report();
        int left = 0;
        // Asks the storage directly instead of the account. With the key "k" it looks for "k",
        // "k.profiles" and "k.lines"; a count of 0 means that all three are gone.
        for (const std::string suffix : {"", ".profiles", ".lines"}) {
            if (runOnQt(storage_->read(key + suffix)))
                ++left;
        }
        out_ << "stored session keys left: " << left << "\n";
    }

    // Runs the steps in the order given and checks each name only when its turn comes: "--then
    // restore --then x" restores first and then throws, which guarded() turns into exit code 1.
    int runThen() {
        for (const auto& step : then_) {
            if (step == "restore")
                restoreStep();
            else if (step == "logout")
                logoutStep();
            else
                throw std::runtime_error("unknown step " + step);
        }
        return 0;
    }

    // Tests the condition before each 50 ms pause, 20 times a second, so 30 seconds allow up to
    // 600 pauses. Running out of time is not reported; callers have to look at the state
    // afterwards.
    void waitFor(const std::function<bool()>& done, int seconds) {
        for (int i = 0; i < seconds * 20 && !done(); ++i)
            runOnQt(base::delay(base::Millis(50)));
    }

private:
    // Overrides are collected before the container is made, and the store is attached before the
    // account is first used. Without a store, the profile actions are replaced by a list in memory
    // that downloads through the session's own HTTP client.
    void open() {
        std::vector<reactive::Override> overrides = {
            platformStorageProvider.overrideWithValue(storage_),
            platformApiProvider.overrideWithValue(service_)};
        if (store_) {
            for (auto& o : store_->overrides())
                overrides.push_back(std::move(o));
        } else {
            // Copying the shared pointer into the function keeps the client alive for as long as
            // the provider may call it.
            auto http = http_;
            auto fetch = [http](std::string url) { return download(http, std::move(url)); };
            overrides.push_back(platformProfileActionsProvider.overrideWith(
                [fetch](reactive::Ref& ref) -> std::shared_ptr<PlatformProfileActions> {
                    return std::make_shared<MemoryProfileActions>(ref.container(), fetch);
                }));
        }
        container_ = makeContainer(std::move(overrides));
        if (store_)
            store_->attach(*container_);
        container_->notifier(appVisibleProvider).setState(true);
        // The value is not needed here; the read creates the profile actions before any account
        // step runs.
        container_->read(platformProfileActionsProvider);
        // Prints a sync step when it differs from the last one. Going idle clears the memory, so
        // the sequence A, A, B, idle, A prints A, B, A.
        steps_ = container_->listen<PlatformAccountState>(
            platformAccountProvider,
            [this](const std::optional<PlatformAccountState>&, const PlatformAccountState& s) {
                if (s.busy && s.step && s.step != lastStep_)
                    out_ << "step: " << PlatformSyncStepL10n::label(*s.step).toStdString() << "\n";
                lastStep_ = s.busy ? s.step : std::nullopt;
            });
    }

    void close() {
        // Lets the destructor and reopen() call this whether or not a container is there.
        if (!container_)
            return;
        // The listener captures this session, so it goes first; the store then detaches while the
        // container still exists, and the container goes last.
        steps_ = {};
        if (store_)
            store_->detach();
        container_.reset();
    }

    std::ostream& out_;
    std::optional<fs::path> home_;
    bool keychain_ = false;
    std::vector<std::string> then_;
    std::vector<std::string> positional_;
    // Declared before the clients and the service that talk to the double, so that it is destroyed
    // after them.
    std::unique_ptr<OperatorProcess> fake_;
    net::CurlClientOptions options_;
    PlatformConfigPtr config_;
    std::shared_ptr<platform::SecureStorage> storage_;
    std::shared_ptr<net::HttpClient> http_;
    std::shared_ptr<PlatformService> service_;
    std::unique_ptr<StoreHome> store_;
    std::unique_ptr<reactive::Container> container_;
    reactive::Subscription steps_;
    std::optional<PlatformSyncStep> lastStep_;
};

void printLimit(std::ostream& out, const PlatformLoginLimit& limit) {
    out << "device limit reached: " << limit.used << " of " << limit.limit << " devices\n";
    for (const auto& d : limit.devices)
        out << "  device " << d.id << " " << d.model << " (" << d.platform << ")\n";
}

// Turns exceptions into exit codes: 2 when the secure storage is unavailable, 1 for the rest. A
// code returned by the body passes through unchanged. Handlers are tried in order, so
// std::exception has to stay last, or it would catch any type above that derives from it.
template <class Body>
int guarded(const char* name, std::ostream& err, Body body) {
    try {
        return body();
    } catch (const platform::SecureStorageUnavailable& e) {
        err << name << ": " << e.what() << ", or leave out --keychain\n";
        return 2;
    } catch (const PlatformApiException& e) {
        err << name << ": " << e.message().toStdString() << "\n";
    } catch (const MessageException& e) {
        err << name << ": " << e.message().toStdString() << "\n";
    } catch (const std::exception& e) {
        err << name << ": " << e.what() << "\n";
    }
    return 1;
}

// Signs in, resolves a device limit once if there is one, reports, and then runs the --then steps.
// Wrong arguments give exit code 2, a failed sign-in or account read gives 1.
VELQUIN_DEV_COMMAND(login,
                    "[--home DIR] login EMAIL PASSWORD [--keychain] [--then restore|logout]"
                    "...   sign in to the operator account (tools/fake-operator) and import its "
                    "subscription; a device limit is resolved by signing out the oldest device") {
    auto app = ensureApp();
    // Declared outside the guarded body so that it outlives the Session, whose destructor still
    // runs asynchronous work.
    base::QtExecutor executor;
    return guarded("login", ctx.err, [&] {
        Session s(args, ctx);
        if (s.positional().size() != 2) {
            ctx.err << "usage: login EMAIL PASSWORD\n";
            return 2;
        }
        runOnQt(s.account().login(s.positional()[0], s.positional()[1]));
        // A copy, not a reference: the device list used below points into it while
        // replaceDevices() changes the account's state.
        const PlatformAccountState state = s.container().read(platformAccountProvider);
        if (state.loginLimit) {
            printLimit(ctx.out, *state.loginLimit);
            const auto& devices = state.loginLimit->devices;
            // front() on an empty list is undefined, so the case is turned into an error first.
            if (devices.empty())
                throw std::runtime_error("no device to replace");
            ctx.out << "replacing device " << devices.front().id << " " << devices.front().model
                    << "\n";
            runOnQt(s.account().replaceDevices({devices.front().id}));
        }
        s.report();
        // Signed in with an account that could not be read is a failure too.
        if (!s.account().token() || s.container().read(platformAccountProvider).error())
            return 1;
        return s.runThen();
    });
}

// Calls restore() directly instead of restoreStep(), because the Session has just opened a new
// container. The in-memory storage starts empty in every run, so there is a stored session to find
// only with --keychain.
VELQUIN_DEV_COMMAND(restore,
                    "[--home DIR] restore [--keychain]   bring the session back from "
                    "secure storage and sync the account") {
    auto app = ensureApp();
    base::QtExecutor executor;
    return guarded("restore", ctx.err, [&] {
        Session s(args, ctx);
        runOnQt(s.account().restore());
        s.report();
        return s.runThen();
    });
}

VELQUIN_DEV_COMMAND(logout,
                    "[--home DIR] logout [--keychain]   restore the stored session, then "
                    "sign out: revoke it and remove the account's profiles and keys") {
    // The session is restored first because a new container starts without one, and the logout is
    // meant to act on the stored session.
    auto app = ensureApp();
    base::QtExecutor executor;
    return guarded("logout", ctx.err, [&] {
        Session s(args, ctx);
        runOnQt(s.account().restore());
        s.logoutStep();
        return 0;
    });
}

// The approving device: signs in as the demo account on its own installation, scans the code
// and confirms, signing out a device when the account is full.
base::Task<void> approve(std::shared_ptr<PlatformService> service, std::string payloadText,
                         std::string email, std::string password, std::ostream* out) {
    // Works straight on the operator's API with its own session and never touches the desktop's
    // container, so the desktop learns of the approval only through its own QR login.
    auto api = std::make_shared<PlatformAccountApi>(service->api(), service);
    FixedInstallation phone("approver-installation", "Pixel 8");
    const base::Json fields = co_await phone.fields();
    // Filled by either the plain login or the device replacement; one of them has succeeded, or an
    // exception has left the coroutine, before it is used.
    std::optional<PlatformAuthSession> session;
    std::optional<PlatformLoginLimit> limit;
    try {
        session = co_await api->login(email, password, fields);
    } catch (const PlatformApiException& e) {
        // A refusal other than the device limit, or one without data, is passed on as it came.
        if (e.code() != u"DEVICE_LIMIT_EXCEEDED" || !e.data())
            throw;
        // The limit is only stored here, because C++ does not allow co_await inside a catch
        // handler; the replacement call has to wait until the handler has ended.
        limit = PlatformLoginLimit::fromJson(base::Json::parse(e.data()->dump()));
    }
    if (limit) {
        *out << "approver: device limit, signing out device " << limit->devices.front().id << "\n";
        std::vector<int64_t> ids = {limit->devices.front().id};
        // The ticket from the refused login stands for the credentials, which are not sent again.
        session = co_await api->replaceDevices(limit->loginTicket, ids);
    }
    *out << "approver: signed in on Pixel 8\n";
    const auto payload = PlatformQrPayload::tryParse(payloadText);
    if (!payload)
        throw std::runtime_error("unreadable QR payload");
    const PlatformQrScan scan = co_await api->scanQr(session->authData, *payload);
    *out << "approver: desktop asking is " << scan.model << " (" << scan.platform << ")\n";
    // Stays empty while there is room, for example 2 of 3 devices used. At 3 of 3 the confirmation
    // has to free a place for the desktop.
    std::vector<int64_t> revoke;
    if (scan.deviceSummary && scan.deviceSummary->used >= scan.deviceSummary->limit) {
        for (const auto& d : scan.deviceSummary->devices) {
            // Passes over the device flagged as current and stops at the first other one: flags
            // true, false, false select the second device.
            if (!d.isCurrent) {
                revoke.push_back(d.id);
                break;
            }
        }
        *out << "approver: account full, signing out device " << revoke.front() << "\n";
    }
    const PlatformQrStatus status =
        co_await api->confirmQr(session->authData, *payload, revoke, false);
    *out << "approver: confirmed (" << status.state << ")\n";
}

// Plays both sides in one process: the session shows a code, approve() scans and confirms it, and
// the session is then watched until its login settles.
VELQUIN_DEV_COMMAND_NAMED(qr_login, "qr-login",
                          "qr-login [--keychain] [--then STEP]...   sign in "
                          "by QR code; a second client (demo account) scans and approves it") {
    auto app = ensureApp();
    base::QtExecutor executor;
    return guarded("qr-login", ctx.err, [&] {
        Session s(args, ctx);
        auto& qr = s.container().notifier(platformQrLoginProvider);
        // Empty at first, so the first phase reported is printed whichever it is. Later
        // notifications with the same phase, such as a change of message alone, print nothing.
        std::optional<PlatformQrPhase> last;
        // Subscribed before start(), so that the phases start() goes through are printed as well.
        reactive::Subscription phases = s.container().listen<PlatformQrState>(
            platformQrLoginProvider,
            [&](const std::optional<PlatformQrState>&, const PlatformQrState& st) {
                if (st.phase != last)
                    ctx.out << "qr: " << toString(st.phase)
                            << (st.message ? " (" + st.message->toStdString() + ")" : "") << "\n";
                last = st.phase;
            });
        runOnQt(qr.start());
        // The code is expected as soon as start() completes; without it there is nothing to hand
        // to the approver.
        const PlatformQrState shown = s.container().read(platformQrLoginProvider);
        if (!shown.code)
            throw std::runtime_error("no QR code");
        ctx.out << "qr code " << shown.code->qrId << " shown, polling every "
                << shown.code->pollSeconds << " s\n";
        runOnQt(approve(s.service(), shown.code->payload(), "demo@velquin.test", "demo-password",
                        &ctx.out));
        s.waitFor(
            [&] {
                const auto p = s.container().read(platformQrLoginProvider).phase;
                // These three are the phases still in progress. Any other phase ends the wait,
                // failures included.
                return p != PlatformQrPhase::waiting && p != PlatformQrPhase::scanned &&
                       p != PlatformQrPhase::exchanging;
            },
            30);
        // The QR login can be finished while the account is still busy, so the report waits for
        // the account as well.
        s.waitFor([&] { return !s.container().read(platformAccountProvider).busy; }, 30);
        s.report();
        // Also covers a wait that ran out of time: the phase is then still one of those in
        // progress, and the result is 1.
        if (s.container().read(platformQrLoginProvider).phase != PlatformQrPhase::success)
            return 1;
        return s.runThen();
    });
}

// Stands in for the user's browser: "signs in at Google" and follows the redirect.
base::Task<bool> fakeBrowser(std::shared_ptr<net::HttpClient> http, std::string url,
                             std::ostream* out) {
    const QUrl auth(QString::fromStdString(url));
    const QUrlQuery q(auth);
    *out << "browser: opened " << auth.host().toStdString() << auth.path().toStdString() << "\n";
    // The callback address comes from the request itself. It is decoded here and encoded again as
    // a whole when the request is sent.
    QUrl back(q.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    QUrlQuery answer;
    // Returned unchanged, as OAuth asks, so that the waiting side can match the callback to its
    // own request.
    answer.addQueryItem("state", q.queryItemValue("state", QUrl::FullyDecoded));
    answer.addQueryItem("code", "demo-google-code");
    // Replaces the whole query, so any parameters the redirect address already carried are
    // dropped.
    back.setQuery(answer);
    net::HttpRequest request;
    request.url = back.toString(QUrl::FullyEncoded).toStdString();
    // The status is printed, not judged; an HTTP error from the callback page does not make this
    // function fail.
    const net::HttpResponse page = co_await http->send(request);
    *out << "browser: callback page HTTP " << page.statusCode
         << (page.body.find("data-state=\"received\"") != std::string::npos ? " (received)" : "")
         << "\n";
    co_return true;
}

base::Task<void> googleSignIn(PlatformAccount* account, std::shared_ptr<PlatformService> service,
                              std::shared_ptr<PlatformInstallationSource> installation,
                              std::shared_ptr<net::HttpClient> browserHttp, std::ostream* out) {
    auto api = std::make_shared<PlatformAccountApi>(service->api(), service);
    // This lambda is not a coroutine itself: it passes its captures to fakeBrowser() by value, so
    // the task does not depend on the lambda staying alive.
    PlatformGoogleAuth::OpenBrowser open = [browserHttp, out](std::string url) {
        return fakeBrowser(browserHttp, std::move(url), out);
    };
    PlatformGoogleAuth::ShowClient show = []() -> base::Task<void> { co_return; };
    PlatformGoogleAuth google(open, show);
    const base::Json fields = co_await installation->fields();
    const base::CancellationToken none;
    base::Json body = co_await google.authorize(api, fields, none, true, false);
    // The installation's fields are added last and win over equal keys already in the body.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        body[it.key()] = it.value();
    *out << "google: authorization code received, signing in\n";
    try {
        const PlatformAuthSession session = co_await api->googleLogin(body);
        co_await account->adoptSession(session);
    } catch (const PlatformApiException& e) {
        // A device limit is recorded in the account's state, where the command finds it as
        // loginLimit, and counts as handled. Other refusals go on to guarded(). The call is
        // synchronous, so it may stand inside the handler.
        if (!account->acceptLoginLimit(e))
            throw;
    }
}

VELQUIN_DEV_COMMAND_NAMED(google_login, "google-login",
                          "google-login [--then STEP]...   sign in with "
                          "Google through the loopback callback; a stand-in browser answers") {
    auto app = ensureApp();
    base::QtExecutor executor;
    return guarded("google-login", ctx.err, [&] {
        Session s(args, ctx);
        auto installation = s.container().read(platformInstallationSourceProvider);
        // The browser gets a client of its own with default options, apart from the session's
        // client, which is set up for the double.
        runOnQt(googleSignIn(&s.account(), s.service(), installation, net::makeCurlHttpClient(),
                             &ctx.out));
        // Read after the sign-in task has ended, since a device limit shows up here and not as an
        // exception.
        const PlatformAccountState state = s.container().read(platformAccountProvider);
        if (state.loginLimit) {
            printLimit(ctx.out, *state.loginLimit);
            ctx.out << "replacing device " << state.loginLimit->devices.front().id << "\n";
            runOnQt(s.account().replaceDevices({state.loginLimit->devices.front().id}));
        }
        s.report();
        // Without a token the --then steps are skipped, as they build on a signed-in session.
        return s.account().token() ? s.runThen() : 1;
    });
}

}  // namespace
