#include "app/providers/actions/headless_session.h"

#include <fstream>

#include "app/common/util/cidr.h"
#include "app/common/util/file_ext.h"
#include "app/common/util/path.h"
#include "app/core/core_service.h"
#include "app/core/desktop/core_launchers.h"
#include "app/core/desktop/ipc_core_transport.h"
#include "app/database/database.h"
#include "app/database/providers.h"
#include "app/database/schema.h"
#include "app/enum/enum_traits.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/providers/actions/command_core.h"
#include "app/providers/actions/core.h"
#include "app/providers/actions/setup.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/connect_gate.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/setup.h"
#include "app/state.h"
#include "base/delay.h"
#include "base/file_ops.h"
#include "bridge/native_bridge.h"
#include "platform/process.h"

namespace velquin {

namespace {

// A developer tool has no account: it may always connect.
class AlwaysConnect final : public ConnectGate {
public:
    bool canConnect() override { return true; }
};

constexpr int64_t kProfileId = 1;

Rule ruleOf(const db::RawRule& raw) {
    Rule r;
    r.id = raw.id;
    r.profileId = raw.profileId;
    r.ruleAction = enumFromNameOpt<RuleAction>(raw.ruleAction).value_or(RuleAction::DOMAIN);
    r.content = raw.content;
    r.ruleTarget = raw.ruleTarget;
    r.ruleProvider = raw.ruleProvider;
    r.subRule = raw.subRule;
    r.noResolve = raw.noResolve;
    r.src = raw.src;
    r.order = raw.order;
    return r;
}

// What a stored file profile's setup reads: its added rules. The tool stores no custom
// profiles, scripts or providers, so those read as none.
std::shared_ptr<const SetupStateQueries> fileProfileQueries(db::Database& database) {
    auto q = std::make_shared<SetupStateQueries>();
    q->addedRules = [&database](int64_t id) -> base::Task<std::vector<Rule>> {
        auto rows = co_await database.addedRules(id).get();
        std::vector<Rule> rules;
        for (const auto& raw : rows) {
            rules.push_back(ruleOf(raw));
        }
        co_return rules;
    };
    q->script = [](int64_t) -> base::Task<std::optional<Script>> { co_return std::nullopt; };
    return q;
}

}  // namespace

HeadlessSession::~HeadlessSession() {
    failures_.cancel();
    profiles_ = {};
    setSetupStateQueries(nullptr);
    db::setAppDatabase(nullptr);
}

base::Task<std::unique_ptr<HeadlessSession>> HeadlessSession::open(HeadlessOptions options) {
    std::unique_ptr<HeadlessSession> session(new HeadlessSession());
    session->options_ = options;
    std::filesystem::path home = options.home;
    AppPath::supportDirectory = [home]() -> base::Task<std::filesystem::path> { co_return home; };
    appPath().rebind();
    std::filesystem::create_directories(home);
    // The tools ship no geo data; the stand-in core reads none, so empty files stand in.
    for (const char* geo : {"GEOIP.metadb", "GEOIP.dat", "GEOSITE.dat", "ASN.mmdb"}) {
        if (!std::filesystem::exists(home / geo)) {
            std::ofstream(home / geo).flush();
        }
    }
    AppLocalizations::load(*getLocaleForString(QStringLiteral("en")));
    co_await NativeBridge::init();

    session->database_ =
        std::make_unique<db::Database>([file = home / db::kDatabaseFileName] { return file; });
    db::setAppDatabase(session->database_.get());
    setSetupStateQueries(fileProfileQueries(*session->database_));
    setCidrSubtractor(subtractCidrs);

    auto direct = std::make_shared<DirectCoreLauncher>(options.corePath);
    auto resolver = std::make_shared<HelperLauncherResolver>(direct, nullptr, nullptr);
    auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
        resolver, [] { return IpcCoreTransport::create(windowsPipeName()); });
    auto core = std::make_shared<CoreService>(std::move(lifecycle), home);
    if (options.onWire) {
        core->setCallObserver(
            [wire = options.onWire](CoreMethod method) { wire(wireName(method)); });
    }
    session->core_ = core;
    HeadlessSession* self = session.get();
    session->failures_ = core->lifecycle().failures().listen(
        [self](const std::shared_ptr<const DesktopCoreFailure>& failure) {
            std::string text = failure ? failure->code().toStdString() : "lost";
            if (failure && failure->cause()) {
                text += ": " + errorText(failure->cause()).toStdString();
            }
            self->coreLoss_ = std::move(text);
            if (failure && failure->pid()) {
                self->lostPid_ = *failure->pid();
            }
        });

    PatchClashConfig settings;
    settings.mixedPort = options.mixedPort;
    std::vector<reactive::Override> overrides = {
        commandCoreProvider.overrideWithValue(core),
        coreLifecycleProvider.overrideWithValue(std::make_shared<CoreServiceLifecycle>(core)),
        connectGateProvider.overrideWithValue(std::make_shared<AlwaysConnect>()),
        patchClashConfigProvider.overrideWithValue(settings),
        currentProfileIdProvider.overrideWithValue(kProfileId),
        appVisibleProvider.overrideWithValue(options.pollTraffic),
    };
    globalState().setContainer(makeContainer(std::move(overrides)));
    auto& c = globalState().container();
    session->profiles_ =
        c.listen<db::ProfileList>(db::profilesProvider, [](const auto&, const auto&) {});

    std::string path = co_await appPath().getProfilePath(std::to_string(kProfileId));
    co_await writeAsStringAtomically(base::RealFileOps::instance(), path, options.profileYaml);
    c.notifier(db::profilesProvider).put(Profile::normal(kProfileId, "velquin-dev", ""));
    co_return session;
}

reactive::Container& HeadlessSession::container() {
    return globalState().container();
}

base::Task<void> HeadlessSession::startCore() {
    co_await container().notifier(coreActionProvider).startCore();
    // The launch is over: a later connect starts a lost core again.
    container().notifier(initProvider).setState(true);
}

base::Task<bool> HeadlessSession::connect() {
    // Always the full connect: the profile applied, then the listeners.
    co_return co_await container().notifier(setupActionProvider).setRunning(true, true);
}

base::Task<bool> HeadlessSession::disconnect() {
    const bool done = co_await container().notifier(setupActionProvider).setRunning(false);
    // A lost core's listeners close with its process, which is being stopped.
    for (int i = 0;
         done && lostPid_ && i < 100 && platform::isProcessAlive(static_cast<int>(*lostPid_));
         ++i) {
        co_await base::delay(std::chrono::milliseconds(50));
    }
    co_return done;
}

std::optional<int64_t> HeadlessSession::corePid() const {
    const auto& state = core_->lifecycle().state();
    return state.session ? std::optional<int64_t>(state.session->pid()) : std::nullopt;
}

std::optional<std::string> HeadlessSession::coreSession() const {
    const auto& state = core_->lifecycle().state();
    return state.session ? std::optional<std::string>(state.session->sessionId) : std::nullopt;
}

base::Task<void> HeadlessSession::close() {
    co_await core_->close();
}

}  // namespace velquin
