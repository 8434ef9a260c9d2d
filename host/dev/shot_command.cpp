// velquin-dev shot: the app's real root, offscreen, on the embedded default (the operator
// double and the stand-in core), after its start-up has attached; one frame saved as PNG.
// Needs a build on the embedded default and velquin-dev beside VelquinCore and manifest.json: the
// run folder has that layout, and the build stages the stand-in core beside velquin-dev too.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/velquin-dev/command.h"

#ifdef VELQUIN_EMBEDDED_DEFAULT

#include "app/application.h"
#include "app/common/dev/dev_support.h"
#include "app/common/dev/operator_process.h"
#include "app/common/net/http_client.h"
#include "app/common/preferences.h"
#include "app/common/shell/app_shell.h"
#include "app/common/shell/root_navigator.h"
#include "app/l10n/current_localizations.h"
#include "app/main.h"
#include "app/pages/dev/page_shots.h"
#include "app/pages/home.h"
#include "app/providers/actions/setup.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/dev/demo_operator.h"
#include "app/providers/platform_account.h"
#include "app/startup_joins.h"
#include "app/state.h"
#include "app/view_pieces/dev/sheets.h"
#include "app/views/dev/account_pages_shot.h"
#include "app/views/dev/login_shot.h"
#include "app/views/dev/notice_shots.h"
#include "app/views/dev/sign_in_shots.h"
#include "app/views/dev/support_shot.h"
#include "app/views/simple/agent/dev/agent_shots.h"
#include "app/views/simple/dev/connection_shot.h"
#include "app/views/simple/dev/lines_sheet.h"
#include "app/views/simple/dev/me_shots.h"
#include "app/views/store/dev/payment_shot.h"
#include "app/views/store/dev/store_shots.h"
#include "base/json.h"
#include "base/qt_executor.h"
#include "engine/embedding/window_host.h"
#include "engine/views/basic.h"
#include "host/native_plugins.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/surface.h"
#include "platform/secure_storage.h"

namespace {

namespace fs = std::filesystem;

// Turns the arguments into a ShotOptions and those into one picture. parse checks screen, state
// and file name before anything is started; runShot then sets the environment, makes the Qt
// application, writes the settings and starts the app through ShotHost. For screens that start
// home it brings the account into the wanted state, then the shot's page is pushed over the
// running app, the window settles and is drawn. Steps share the environment, the throwaway folders
// and the app's global container, so their order matters. A failure returns a code, while success
// ends the process from inside runShot.
struct ShotOptions {
    std::string screen;
    std::string png;
    bool dark = false;
    std::optional<QString> locale;
    int width = 1280;
    int height = 880;
    bool sizeGiven = false;
    std::string state = "signed-out";
    bool texts = false;  // also print every text of the screen, for checks that read them
};

// A screen that names its own states: the state must be one of them (with `firstByDefault`,
// none given or "signed-out" means the first), and the PNG must be named.
std::optional<ShotOptions> withOwnState(ShotOptions o, const std::vector<std::string>& states,
                                        bool firstByDefault, std::ostream& err) {
    // "signed-out" is also the default of ShotOptions, so a state that was left out looks the same
    // as one typed that way; both become the screen's first state.
    if (firstByDefault && !states.empty() && (o.state.empty() || o.state == "signed-out")) {
        o.state = states.front();
    }
    // An empty list of states refuses every state, as there is nothing to find.
    if (std::find(states.begin(), states.end(), o.state) == states.end()) {
        err << "shot: --state of " << o.screen << " is one of";
        for (const auto& s : states)
            err << " " << s;
        err << "\n";
        return std::nullopt;
    }
    if (o.png.empty()) {
        err << "shot: --png FILE is required\n";
        return std::nullopt;
    }
    return o;
}

// Every screen, each with its states; a shot of a screen in its first state needs nothing else.
void listScreens(const std::vector<std::string>& general, std::ostream& err) {
    namespace dev = velquin::dev;
    err << "shot: SCREEN is one of (each with its states):\n";
    // Prints one screen and its states on one line; err is captured by reference and the lambda is
    // used only within this function.
    auto line = [&err](const std::string& screen, const std::vector<std::string>& states) {
        err << "  " << screen;
        for (const auto& s : states)
            err << " " << s;
        err << "\n";
    };
    for (const char* screen : {"home", "init-error", "cache-corrupt", "forced-update"})
        line(screen, general);
    line("connection", dev::connectionShotStates());
    line("lines", dev::linesShotStates());
    line("login", dev::loginShotStates());
    line("support", dev::supportShotStates());
    line("store-payment", dev::storePaymentShotStates());
    for (const char* screen : {"devices", "about"})
        line(screen, dev::accountPageShotStates(screen));
    for (const char* screen : {"qr-confirm", "register", "reset-password"})
        line(screen, dev::signInPageShotStates(screen));
    // The lookup gives a pointer that may be null, and such a screen is left out of the list.
    for (const char* screen : {"notifications", "notification-detail", "notification-popup"})
        if (const auto* states = dev::noticeShotStates(screen))
            line(screen, *states);
    for (const dev::MeShot& shot : dev::meShots())
        line(shot.screen, shot.states);
    for (const dev::StoreShot& shot : dev::storeShots())
        line(shot.screen, shot.states);
    for (const dev::AgentShot& shot : dev::agentShots())
        line(shot.screen, shot.states);
    for (const dev::PageShot& shot : dev::pageShots())
        line(shot.screen, shot.states);
    // Sheets have no states of their own and take the general ones, as the check in parse does.
    for (const auto& sheet : dev::appSheets())
        line("sheet-" + sheet.name, general);
}

// Reads the arguments first and judges the screen afterwards, so options may stand before or after
// SCREEN. Nothing returned means a message has already gone to err, and the command then ends with
// code 2.
std::optional<ShotOptions> parse(const std::vector<std::string>& args, std::ostream& err) {
    ShotOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the value that follows the current option. It moves the loop's own index, so the
        // value is not read again as an argument, and it accepts a value that begins with a dash.
        auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                err << "shot: " << a << " needs a value\n";
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == "--png") {
            auto v = next();
            if (!v)
                return std::nullopt;
            o.png = *v;
        } else if (a == "--dark") {
            o.dark = true;
        } else if (a == "--texts") {
            o.texts = true;
        } else if (a == "--locale") {
            auto v = next();
            if (!v)
                return std::nullopt;
            o.locale = QString::fromStdString(*v);
        } else if (a == "--size") {
            auto v = next();
            if (!v)
                return std::nullopt;
            // Both numbers must be read and lie from 200 to 4000. "1280" alone fills one number
            // and is refused. A refused size may already have changed o, but o is then dropped.
            if (std::sscanf(v->c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width < 200 ||
                o.height < 200 || o.width > 4000 || o.height > 4000) {
                err << "shot: --size takes WxH, for example 1280x880\n";
                return std::nullopt;
            }
            // Kept apart from the numbers because some screens choose their own size, and even a
            // typed 1280x880 must win over that.
            o.sizeGiven = true;
        } else if (a == "--state") {
            auto v = next();
            if (!v)
                return std::nullopt;
            o.state = *v;
        } else if (o.screen.empty() && !a.starts_with("-")) {
            // The first bare word is the screen; a second one falls through to the unknown
            // argument message.
            o.screen = a;
        } else {
            err << "shot: unknown argument " << a << "\n";
            return std::nullopt;
        }
    }
    // Only the screens that reach the general check further down; those with their own lookup have
    // returned by then, and sheets and the login page are let past by their flags.
    const std::vector<std::string> screens = {"home",          "init-error", "cache-corrupt",
                                              "forced-update", "connection", "lines"};
    std::vector<std::string> states = {
        "signed-out", "signed-in", "connected", "expired",        "paid",   "free-daily", "no-plan",
        "exhausted",  "warning",   "error",     "reduced-motion", "launch", "restoring"};
    // Swaps the list before the general check, so connection is measured against its own states
    // there.
    if (o.screen == "connection") {
        states = velquin::dev::connectionShotStates();
    }
    const velquin::dev::MeShot* meShot = velquin::dev::findMeShot(o.screen);
    if (meShot) {
        // False here means no fallback to the first state: a plain "signed-out" has to be among
        // the screen's states or the shot is refused.
        return withOwnState(o, meShot->states, false, err);
    }
    if (const velquin::dev::StoreShot* store = velquin::dev::findStoreShot(o.screen)) {
        return withOwnState(o, store->states, true, err);
    }
    if (o.screen == "store-payment") {
        return withOwnState(o, velquin::dev::storePaymentShotStates(), false, err);
    }
    if (velquin::dev::isAccountPageShot(o.screen)) {
        return withOwnState(o, velquin::dev::accountPageShotStates(o.screen), false, err);
    }
    if (const velquin::dev::PageShot* pageShot = velquin::dev::findPageShot(o.screen)) {
        return withOwnState(o, pageShot->states, false, err);
    }
    if (const velquin::dev::AgentShot* agent = velquin::dev::findAgentShot(o.screen)) {
        return withOwnState(o, agent->states, false, err);
    }
    const bool sheet = o.screen.starts_with("sheet-");
    // Six is the length of "sheet-", so "sheet-mascot" looks up "mascot". Refusing unknown names
    // here lets runShot use the sheet it finds for a typed name without a check.
    if (sheet && !velquin::dev::findAppSheet(o.screen.substr(6))) {
        err << "shot: no sheet " << o.screen.substr(6) << "; sheets:";
        for (const auto& s : velquin::dev::appSheets())
            err << " sheet-" << s.name;
        err << "\n";
        return std::nullopt;
    }
    // The QR approval, registration and password reset pages name their own states.
    if (velquin::dev::isSignInPageShot(o.screen)) {
        return withOwnState(o, velquin::dev::signInPageShotStates(o.screen), true, err);
    }
    // The notification screens name their own states.
    if (const auto* notice = velquin::dev::noticeShotStates(o.screen)) {
        return withOwnState(o, *notice, true, err);
    }
    if (o.screen == "support") {
        if (!velquin::dev::isSupportShotState(o.state)) {
            err << "shot: support --state is one of";
            for (const auto& s : velquin::dev::supportShotStates())
                err << " " << s;
            err << "\n";
            return std::nullopt;
        }
        // This state is drawn at phone width, unless a size was given.
        if (o.state == "failed-mobile" && !o.sizeGiven) {
            o.width = 600;
            o.height = 880;
        }
        if (o.png.empty()) {
            err << "shot: --png FILE is required\n";
            return std::nullopt;
        }
        return o;
    }
    // The login page checks its state here, then passes by both general checks below and meets
    // only the one for the file name.
    const bool login = o.screen == "login";
    if (login && !velquin::dev::isLoginShotState(o.state)) {
        err << "shot: login --state is one of";
        for (const auto& s : velquin::dev::loginShotStates())
            err << " " << s;
        err << "\n";
        return std::nullopt;
    }
    // A name that none of the lookups above knew ends here with the full list of screens.
    if (!sheet && !login && std::find(screens.begin(), screens.end(), o.screen) == screens.end()) {
        listScreens(states, err);
        return std::nullopt;
    }
    if (o.screen == "lines") {
        const auto& lines = velquin::dev::linesShotStates();
        if (std::find(lines.begin(), lines.end(), o.state) == lines.end()) {
            err << "shot: --state for lines is one of signed-out, signed-in, loading, testing, "
                   "locked\n";
            return std::nullopt;
        }
    } else if (!login && std::find(states.begin(), states.end(), o.state) == states.end()) {
        err << "shot: --state is one of signed-out, signed-in, connected, expired, paid, "
               "free-daily, no-plan, exhausted, warning, error, reduced-motion, launch\n";
        return std::nullopt;
    }
    if (o.png.empty()) {
        err << "shot: --png FILE is required\n";
        return std::nullopt;
    }
    return o;
}

// A sheet is shown over the real home page, so it starts the same way.
bool startsHome(const ShotOptions& o) {
    // Of the screens parse accepts, init-error and cache-corrupt are missing here. For them
    // runShot does not wait for the start-up to attach and skips all account work.
    return o.screen == "home" || o.screen == "forced-update" || o.screen == "connection" ||
           o.screen == "lines" || o.screen.starts_with("sheet-") || o.screen == "login" ||
           o.screen == "store-payment" || velquin::dev::findStoreShot(o.screen) ||
           velquin::dev::findMeShot(o.screen) || velquin::dev::isAccountPageShot(o.screen) ||
           velquin::dev::findPageShot(o.screen) || velquin::dev::noticeShotStates(o.screen) ||
           o.screen == "support" || velquin::dev::findAgentShot(o.screen) ||
           velquin::dev::isSignInPageShot(o.screen);
}

// The host handed to the app's main. It puts the root view into the shot's window and notes that
// this happened; the window is held by reference and must outlive it.
class ShotHost final : public velquin::AppHost {
public:
    explicit ShotHost(engine::WindowHost& window) : window_(window) {}
    void runApp(engine::ViewPtr root) override {
        window_.setRootView(std::move(root));
        ran = true;
    }
    // Read by the wait in runShot, which tells from it whether the app got as far as showing a
    // root.
    bool ran = false;

private:
    engine::WindowHost& window_;
};

// A private folder for everything the app writes, gone afterwards.
class ShotFolders {
public:
    // Makes the folders and points the environment at them, so it has to run before the app looks
    // up where to write.
    ShotFolders() {
        // The process ID keeps two shots that run at the same time apart.
        root_ = fs::temp_directory_path() / ("velquin-shot-" + std::to_string(::getpid()));
        // A process that ended early may have left a folder under the same ID; its settings must
        // not leak into this shot.
        fs::remove_all(root_);
        for (const char* d : {"data", "config", "cache", "ipc"}) {
            fs::create_directories(root_ / d);
        }
        // Replaces the permissions, so the group and others have no access to this folder.
        fs::permissions(root_ / "ipc", fs::perms::owner_all);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
        ::setenv("VELQUIN_IPC_DIR", (root_ / "ipc").c_str(), 1);
    }
    ~ShotFolders() { remove(); }
    // Called by hand before the direct exit and by the destructor on every other way out. A second
    // call finds nothing and does no harm, and with the error code a failed removal is ignored
    // instead of thrown, as a destructor needs.
    void remove() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // The data folder plus the application name that runShot sets; the constructor does not create
    // this last level, so whoever writes here makes it first.
    fs::path home() const { return root_ / "data" / "Velquin"; }

private:
    fs::path root_;
};

// A POST to one of the double's switches; true when it answered 200.
bool postToDouble(velquin::dev::OperatorProcess& double_, const std::string& path,
                  const base::Json& body) {
    velquin::net::HttpRequest r;
    r.method = "POST";
    r.url = double_.origin("api-a") + path;
    r.headers = {{"Content-Type", "application/json"}};
    r.body = base::dumpCompact(body);
    const auto http = velquin::net::makeCurlHttpClient(double_.clientOptions());
    auto sent = http->send(r);
    // The result is taken only if pump returned true; otherwise the && stops there and the switch
    // counts as refused.
    return velquin::pump(sent, 10000) && std::move(sent).result().statusCode == 200;
}

// Pushes a shot's page over whatever the start-up opened (the update dialog of the double's new
// version), on a home route as the app's pages stand.
bool pushShotPage(std::ostream& err, std::function<engine::ViewPtr(engine::BuildContext&)> page) {
    auto* navigator = velquin::rootNavigatorKey()->currentState();
    if (navigator == nullptr) {
        err << "shot: the root has no navigator\n";
        return false;
    }
    // Gives the start-up time to open its own dialogs first, so that the page pushed next lies
    // above them.
    velquin::pumpFor(1500);
    // The builder is moved into the route and may run long after this function has returned, so it
    // must own what it uses or refer to things that outlive the route.
    navigator->push(std::make_shared<velquin::HomeRoute>(engine::RouteSettings{}, std::move(page)));
    return true;
}

// The home page's launch screen at its first step, over the started app.
void showLaunchScreen(reactive::Container& c) {
    // The step is set before the view is pushed, so the view already finds it on its first build.
    c.notifier(velquin::currentLaunchStepProvider).setState(velquin::LaunchStep::core);
    if (auto* navigator = velquin::rootNavigatorKey()->currentState()) {
        navigator->push(std::make_shared<velquin::HomeRoute>(
            engine::RouteSettings{},
            [](engine::BuildContext&) { return velquin::makeSimpleLaunchView(); }));
    }
}

// Environment variables come first, then QApplication, then the stored settings, then the app,
// because each is read by what follows. Returns 1 after a message on failure; on success it does
// not return but ends the process with code 0.
int runShot(const ShotOptions& o, std::ostream& out, std::ostream& err) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Declared before the double so that on an early return it is destroyed after it: the double
    // ends first, then the folders go.
    ShotFolders folders;
    // Stays null when VELQUIN_OPERATOR_DIR is already set. Then post returns false for every
    // switch, so states that need one end with an error, while the pop-up and line catalog
    // switches are skipped.
    std::unique_ptr<velquin::dev::OperatorProcess> double_;
    if (!std::getenv("VELQUIN_OPERATOR_DIR")) {
        // In the run folder the double sits beside velquin-dev.
        const fs::path beside = fs::canonical("/proc/self/exe").parent_path() / "fake-operator";
        // A path given by the caller wins over the neighbouring one.
        if (!std::getenv("VELQUIN_FAKE_OPERATOR") && fs::exists(beside)) {
            ::setenv("VELQUIN_FAKE_OPERATOR", beside.c_str(), 1);
        }
        double_ = std::make_unique<velquin::dev::OperatorProcess>(std::vector<std::string>{});
        ::setenv("VELQUIN_OPERATOR_DIR", double_->dir().c_str(), 1);
    }
    // The system speaks the shot's language: what reads no settings (the start-up error page)
    // follows it, as it follows a user's system.
    if (o.locale) {
        ::setenv("LC_ALL", (o.locale->toStdString() + ".UTF-8").c_str(), 1);
    }
    // QApplication keeps references to argc and argv for as long as it lives, hence the static
    // storage; the name is a writable array because argv holds plain char pointers.
    static int argc = 1;
    static char name[] = "velquin-dev";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    if (o.dark) {
        // And the system's look is dark (a dark window colour is how the host reads it).
        QPalette palette = QGuiApplication::palette();
        palette.setColor(QPalette::Window, QColor(0x20, 0x1a, 0x18));
        palette.setColor(QPalette::WindowText, Qt::white);
        QGuiApplication::setPalette(palette);
    }
    QApplication::setApplicationName(QStringLiteral("Velquin"));
    // Closing a window must not end the event loop that the pump calls rely on.
    QApplication::setQuitOnLastWindowClosed(false);
    base::QtExecutor executor;
    // Keeps the shot's sign-in out of the user's real key store; set before the app's main, so the
    // start-up already finds it.
    velquin::startupJoins().useSecureStorage(std::make_shared<platform::InMemorySecureStorage>());
    // A screen's own switches of the double.
    const velquin::dev::ShotPost post = [&](const std::string& path, base::Json body) {
        return double_ && postToDouble(*double_, path, body);
    };
    // The feed's pop-ups would cover the other screens' pictures.
    if (double_ && !velquin::dev::noticeShotStates(o.screen) &&
        !post("/__control/notifications/popups", {{"off", true}})) {
        err << "shot: the double refused the pop-up switch\n";
        return 1;
    }

    std::vector<std::string> appArgs;
    // Nothing creates this file, so the start-up fails on its configuration and shows the error
    // page.
    if (o.screen == "init-error") {
        appArgs = {"--platform-config", (folders.home() / "missing.json").string()};
    }
    if (o.screen == "cache-corrupt") {
        fs::create_directories(folders.home());
        // The JSON text breaks off after the key, so the stored settings cannot be parsed.
        std::ofstream(folders.home() / "shared_preferences.json") << "{\"velquin.config\": ";
    } else {
        // The stored settings carry the look, so what start-up opens is drawn in it from the
        // first frame. The double's new version is skipped: its dialog would cover the screen.
        base::Json config = base::Json::object();
        if (o.dark) {
            config["themeProps"] = base::Json{{"themeMode", "dark"}};
        }
        // Within this block the name app means the settings object and hides the QApplication
        // above.
        base::Json app = base::Json::object();
        if (o.locale) {
            app["locale"] = o.locale->toStdString();
        }
        // The forced-update screen does not mark the version as skipped, as the update is what it
        // shows.
        if (o.screen != "forced-update") {
            app["skippedUpdate"] = "9.9.0+1";
        }
        config["appSettingProps"] = app;
        base::Json prefs = base::Json::object();
        // The settings are stored as JSON text inside a JSON object, so they are dumped twice.
        // With locale de the file begins
        // {"velquin.config":"{\"appSettingProps\":{\"locale\":\"de\" with the inner quotes
        // escaped.
        prefs["velquin.config"] = base::dumpCompact(config);
        fs::create_directories(folders.home());
        std::ofstream(folders.home() / "shared_preferences.json") << base::dumpCompact(prefs);
    }
    // The build ships no geo data and the stand-in core reads none: empty files stand in, as in
    // the run folder, so the core starts as it does for a user.
    for (const char* geo : {"GEOIP.metadb", "GEOIP.dat", "GEOSITE.dat", "ASN.mmdb"}) {
        // Opening the stream already creates the file. Both branches above have made the folder by
        // now.
        std::ofstream(folders.home() / geo).flush();
    }

    // The size is provisional: the window is created but not shown, and it is resized to the
    // shot's size before it is.
    engine::WindowHost window(engine::Size(1280, 720));
    window.setTitle(QStringLiteral("Velquin VPN"));
    window.create();
    velquin::host::NativePlugins plugins =
        velquin::host::registerPlugins(engine::ChannelMessenger::instance(), window, {}, nullptr);
    ShotHost host(window);
    velquin::main(appArgs, host);
    // Ends as soon as the condition holds, at the latest after 20 s. The container is asked for
    // before attached counts, and attached is required only of screens that start home.
    velquin::pumpFor(20000, [&] {
        return host.ran && velquin::globalState().hasContainer() &&
               (velquin::globalState().attached || !startsHome(o));
    });
    if (!host.ran) {
        err << "shot: the app did not start within 20 s\n";
        return 1;
    }
    if (startsHome(o)) {
        if (!velquin::globalState().attached) {
            err << "shot: start-up did not attach within 20 s\n";
            return 1;
        }
        auto& c = velquin::globalState().container();
        // The double's account switch, before the sign-in reads the account.
        auto control = [&](base::Json body) {
            body["email"] = "demo@velquin.test";
            return post("/__control/account", std::move(body));
        };
        bool switched = true;
        if (o.screen == "lines" && double_) {
            // The double's fuller line catalog.
            switched = post("/__control/showcase-lines", base::Json::object());
        }
        if (o.state == "exhausted") {
            switched = control({{"status", "exhausted"}});
        } else if (o.state == "warning") {
            // 80 of 100 GiB used: 85899345920 of 107374182400 bytes, or 80 percent. The int64_t is
            // needed because 80 << 30 does not fit a 32-bit int.
            switched = control(
                {{"u", 0}, {"d", int64_t(80) << 30}, {"transfer_enable", int64_t(100) << 30}});
        }
        if (!switched) {
            err << "shot: the double refused the account switch\n";
            return 1;
        }
        // The order of this chain decides who prepares the account: the launch state comes before
        // any screen's own set-up, and the general sign-in at the end is left for screens that no
        // earlier branch claimed.
        if (o.state == "launch") {
            showLaunchScreen(c);
        } else if (velquin::dev::findPageShot(o.screen)) {
            // These pages need no account.
        } else if (const velquin::dev::AgentShot* agent = velquin::dev::findAgentShot(o.screen)) {
            std::string error;
            // The helper fills error when it returns false; the store and me branches below follow
            // the same pattern.
            if (!velquin::dev::prepareAgentShot(*agent, o.state, c, post, error)) {
                err << "shot: " << error << "\n";
                return 1;
            }
        } else if (const velquin::dev::StoreShot* store = velquin::dev::findStoreShot(o.screen)) {
            std::string error;
            if (!velquin::dev::prepareStoreShot(*store, o.state, c, post, error)) {
                err << "shot: " << error << "\n";
                return 1;
            }
        } else if (const velquin::dev::MeShot* shot = velquin::dev::findMeShot(o.screen)) {
            std::string error;
            // A screen's own switches of the double.
            if (!velquin::dev::prepareMeShot(*shot, o.state, c, control, error, post)) {
                err << "shot: " << error << "\n";
                return 1;
            }
        } else if (velquin::dev::isAccountPageShot(o.screen) ||
                   velquin::dev::isSignInPageShot(o.screen)) {
            // The page's own set-up signs in where its state needs it.
        } else if (velquin::dev::noticeShotStates(o.screen)) {
            // The guest feed of the double.
        } else if (o.screen != "login" && o.state != "signed-out" && o.state != "reduced-motion") {
            // States without an account of their own, such as signed-in, paid, exhausted or a
            // store-payment state, use the demo account. That is also the one the switches above
            // have changed.
            const std::string email = o.state == "expired"      ? "expired@velquin.test"
                                      : o.state == "free-daily" ? "free@velquin.test"
                                      : o.state == "no-plan"    ? "noplan@velquin.test"
                                                                : "demo@velquin.test";
            if (!velquin::dev::signedInDemoAccount(c, email)) {
                err << "shot: the sign-in did not finish\n";
                return 1;
            }
        }
        if (o.screen == "lines") {
            velquin::pumpFor(1500);
            velquin::dev::prepareLinesShot(c, o.state);
        }
        if (o.screen == "connection") {
            // The connection screen prepares its own states, so one of them named connected does
            // not also go through the branch below.
            if (!velquin::dev::prepareConnectionShot(c, o.state)) {
                err << "shot: the connection did not start\n";
                return 1;
            }
        } else if (o.state == "connected") {
            // The task is kept in a variable because pump runs it from outside; it has up to 20000
            // to finish before the shot goes on.
            auto connect = c.notifier(velquin::setupActionProvider).setRunning(true);
            velquin::pump(connect, 20000);
        }
        if (o.screen == "login" || velquin::dev::isSignInPageShot(o.screen) ||
            velquin::dev::isAccountPageShot(o.screen)) {
            // These pages start their work after their first frame, and their dialogs open
            // only in a window that draws frames, so they are shown first.
            window.resize(o.width, o.height);
            window.show();
        }
        if (o.screen == "login") {
            auto* navigator = velquin::rootNavigatorKey()->currentState();
            velquin::pumpFor(1500);
            // An empty string means success; anything else is the message to print. The account,
            // sign-in and notification pages below use the same convention.
            const std::string failed =
                navigator ? velquin::dev::openLoginShot(c, *navigator, o.state, post)
                          : std::string("the root has no navigator");
            if (!failed.empty()) {
                err << "shot: " << failed << "\n";
                return 1;
            }
        }
        // The window is already visible here, which the page's dialogs need, so this must stay
        // after the early show above.
        if (velquin::dev::isAccountPageShot(o.screen)) {
            auto* navigator = velquin::rootNavigatorKey()->currentState();
            velquin::pumpFor(1500);
            const std::string failed = navigator ? velquin::dev::openAccountPageShot(
                                                       c, *navigator, o.screen, o.state, post)
                                                 : std::string("the root has no navigator");
            if (!failed.empty()) {
                err << "shot: " << failed << "\n";
                return 1;
            }
        }
        if (velquin::dev::isSignInPageShot(o.screen)) {
            auto* navigator = velquin::rootNavigatorKey()->currentState();
            velquin::pumpFor(1500);
            const std::string failed =
                navigator ? velquin::dev::openSignInPageShot(c, *navigator, o.screen, o.state, post)
                          : std::string("the root has no navigator");
            if (!failed.empty()) {
                err << "shot: " << failed << "\n";
                return 1;
            }
        }
        if (o.screen == "support") {
            // The double's switches are set before the page is pushed, so the page's first request
            // already meets them.
            const std::string failed = velquin::dev::prepareSupportShot(o.state, post);
            if (!failed.empty()) {
                err << "shot: " << failed << "\n";
                return 1;
            }
            if (!pushShotPage(
                    err, [](engine::BuildContext&) { return velquin::dev::supportShotPage(); })) {
                return 1;
            }
        }
        if (o.state == "restoring") {
            // The saved session is restored again while its account sync waits on the double:
            // the screens show the restore running.
            if (!post("/__control/fault", {{"host", "api-a"},
                                           {"mode", "slow:30000"},
                                           {"path", "/api/v1/user/getSubscribe"}})) {
                err << "shot: the double refused the slow sync\n";
                return 1;
            }
            // Detached and not pumped to its end, since the picture has to catch the restore
            // unfinished; the short wait lets the screens take up the new state.
            c.notifier(velquin::platformAccountProvider).restore().detach();
            velquin::pumpFor(300);
        }
        // The login page has an error state of its own, which openLoginShot handles.
        if (o.screen != "login" && o.state == "error") {
            // The next sync fails: the card shows its error text.
            if (!control({{"fail_sync", true}})) {
                err << "shot: the double refused the account switch\n";
                return 1;
            }
            auto refresh = c.notifier(velquin::platformAccountProvider).refresh();
            velquin::pump(refresh, 20000);
        }
    }
    if (const velquin::dev::AgentShot* agent = velquin::dev::findAgentShot(o.screen)) {
        auto page = agent->page;
        // Copied into the builder, because the route keeps the builder beyond this block.
        const std::string state = o.state;
        if (!pushShotPage(err, [page, state](engine::BuildContext&) { return page(state); })) {
            return 1;
        }
    } else if (const velquin::dev::MeShot* shot = velquin::dev::findMeShot(o.screen)) {
        auto page = shot->page;
        if (!pushShotPage(err, [page](engine::BuildContext&) { return page(); })) {
            return 1;
        }
    } else if (const velquin::dev::PageShot* pageShot = velquin::dev::findPageShot(o.screen)) {
        auto page = pageShot->page;
        const std::string state = o.state;
        if (!pushShotPage(err, [page, state](engine::BuildContext&) { return page(state); })) {
            return 1;
        }
    } else if (o.screen.starts_with("sheet-") || o.screen == "lines") {
        // A still mascot is its own sheet.
        const std::string name = o.screen == "lines" ? "lines"
                                 : o.screen.substr(6) == "mascot" && o.state == "reduced-motion"
                                     ? "mascot-still"
                                     : o.screen.substr(6);
        // The pointer is used unchecked. parse has looked up the typed name, but "lines" and
        // "mascot-still" are chosen here and must stay among the app's sheets under these names.
        const velquin::dev::AppSheet* sheet = velquin::dev::findAppSheet(name);
        auto build = sheet->build;
        const bool pushed =
            pushShotPage(err, [build](engine::BuildContext& context) -> engine::ViewPtr {
                // On the page surface, as the app's pages stand.
                const auto& scheme = orlith::BuildContextExtension::colorScheme(context);
                const orlith::Color page =
                    orlith::SurfaceLevelExt::colorOf(orlith::SurfaceLevel::page, scheme);
                // The box paints the page colour and the scope tells the views inside which
                // surface they stand on; both name the same level and should change together.
                return engine::make<engine::ColoredBox>(
                    orlith::toEngineColor(page),
                    engine::make<orlith::SurfaceScope>(orlith::SurfaceLevel::page, build(context)));
            });
        if (!pushed) {
            return 1;
        }
    }
    if (o.screen == "forced-update") {
        velquin::pumpFor(1500);
        // Static because the dialog's task is detached and may still use the shell after this
        // block has ended.
        static velquin::AppShell shell;
        shell
            .showForcedUpdate(
                QStringLiteral("v9.9.0\n- Faster line switching\n- Fixes for sign-in"),
                velquin::currentAppLocalizations().update(),
                []() -> base::Task<void> { co_return; })
            .detach();
    }
    // The screen is compared first, so the wait and the push happen for this screen alone. The
    // builder refers to o, which the command holds for the whole run.
    if (o.screen == "connection" && !pushShotPage(err, [&o](engine::BuildContext&) {
            return velquin::dev::connectionShotPage(velquin::globalState().container(), o.state);
        })) {
        return 1;
    }
    if (o.screen == "store-payment" && !pushShotPage(err, [&o](engine::BuildContext&) {
            return velquin::dev::storePaymentShotPage(o.state);
        })) {
        return 1;
    }
    if (const velquin::dev::StoreShot* store = velquin::dev::findStoreShot(o.screen)) {
        const std::string state = o.state;
        if (!pushShotPage(err, [store, state](engine::BuildContext&) {
                return velquin::dev::storeShotPage(*store, state);
            })) {
            return 1;
        }
        // The page has to be built and filled before finishStoreShot can work on it.
        velquin::pumpFor(2500);
        auto* navigator = velquin::rootNavigatorKey()->currentState();
        std::string error;
        // The null test comes first, as the second half reads the navigator's context; the message
        // below makes the same distinction.
        if (!navigator ||
            !velquin::dev::finishStoreShot(*store, state, navigator->context(),
                                           velquin::globalState().container(), error)) {
            err << "shot: " << (navigator ? error : "the root has no navigator") << "\n";
            return 1;
        }
    }
    // Notification shots are opened on the running app after all other set-up. Their pop-ups were
    // left on at the start for this.
    if (velquin::dev::noticeShotStates(o.screen)) {
        auto* navigator = velquin::rootNavigatorKey()->currentState();
        velquin::pumpFor(1500);
        const std::string failed =
            navigator ? velquin::dev::openNoticeShot(velquin::globalState().container(), *navigator,
                                                     o.screen, o.state, post)
                      : std::string("the root has no navigator");
        if (!failed.empty()) {
            err << "shot: " << failed << "\n";
            return 1;
        }
    }
    // The start-up error page is drawn at 680x580 unless a size was asked for.
    const bool fixedErrorSize = o.screen == "init-error" && !o.sizeGiven;
    window.resize(fixedErrorSize ? 680 : o.width, fixedErrorSize ? 580 : o.height);
    window.show();
    // Settle: transitions, banners and the dialog's fade.
    velquin::pumpFor(1500);
    QImage frame = window.host().rasterize();
    // A null frame is caught before the save. The format is named, so the file is a PNG whatever
    // its ending says.
    if (frame.isNull() || !frame.save(QString::fromStdString(o.png), "PNG")) {
        err << "shot: could not write " << o.png << "\n";
        return 1;
    }
    // A dark shot in German reads, for example: shot: home (signed-in, dark, de) -> home.png
    // 1280x880. The size is that of the picture itself, not the one asked for.
    out << "shot: " << o.screen << " (" << o.state << (o.dark ? ", dark" : ", light")
        << (o.locale ? ", " + o.locale->toStdString() : std::string()) << ") -> " << o.png << " "
        << frame.width() << "x" << frame.height() << "\n";
    if (o.texts) {
        if (auto* navigator = velquin::rootNavigatorKey()->currentState()) {
            // A std::function, because the lambda has to call itself for the children and so needs
            // a name it can capture.
            std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
                if (const auto* text = dynamic_cast<const engine::RichText*>(&e.view())) {
                    QString line = text->config.text.toPlainText();
                    // Line breaks become spaces, so each text stays on one output line behind its
                    // prefix and a check can read it line by line.
                    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
                    out << "shot-text: " << line.toStdString() << "\n";
                }
                e.visitChildren(visit);
            };
            visit(navigator->context());
        }
    }
    // std::_Exit need not write out buffered streams, so they are flushed by hand first.
    std::fflush(nullptr);
    // The app's exit would save settings into the throwaway home; end here instead, but leave
    // neither the double running (it holds our stderr open) nor the folders behind.
    double_.reset();
    // No destructor runs after this point, so the clean-up is called here, in the same order an
    // early return would give: the double first, then its folders.
    folders.remove();
    std::_Exit(0);
}

}  // namespace

// Code 2 stands for arguments that parse refused and 1 for a shot that failed; a finished shot
// does not come back here, since runShot ends the process.
VELQUIN_DEV_COMMAND(
    shot,
    "shot SCREEN --png FILE [--dark] [--locale L] [--size WxH] [--state NAME] [--texts]   "
    "the real root offscreen on the embedded default (--texts also prints the screen's texts); "
    "SCREEN home, connection, init-error, "
    "cache-corrupt, sheet-NAME (an app view sheet); NAME signed-out, signed-in, connected, "
    "expired, paid, free-daily, no-plan, exhausted, warning, error, reduced-motion, restoring; "
    "login "
    "(the login page; NAME form, saved-login, suggestions, error, signing-in, device-limit, "
    "not-configured, "
    "qr-waiting, qr-scanned, qr-expired, qr-failed, google-waiting, google-verify); qr-confirm "
    "(ready, needs-select, self-selected, approved, done, failed); register (form, code-sent, "
    "captcha, invite-linked, device-limit); reset-password (form, updated); "
    "store-payment (the payment page; NAME choosing, free, blocking, waiting-link, ...); "
    "store (guest, signed-in, renew, tiers, ...), store-orders, store-order-details, "
    "store-coupons; "
    "devices (list, signed-out, loading, error-first, error-kept, removed, unlimited, "
    "one-device); about (channels, channels-failed, no-channels, checking)") {
    auto options = parse(args, ctx.err);
    if (!options) {
        return 2;
    }
    // File system errors and whatever else is thrown while starting the double or the app become
    // one line on err. By then the unwinding has already destroyed the double and the folders.
    try {
        return runShot(*options, ctx.out, ctx.err);
    } catch (const std::exception& e) {
        ctx.err << "shot: " << e.what() << "\n";
        return 1;
    }
}

#else

// Keeps the command's name known in builds without the embedded default. It reads no arguments and
// returns 2 with a hint.
VELQUIN_DEV_COMMAND(shot, "shot SCREEN --png FILE ...   (developer builds: scripts/run)") {
    ctx.err << "shot: needs a developer build on the embedded default; scripts/run makes one "
               "(its run folder holds velquin-dev)\n";
    return 2;
}

#endif
