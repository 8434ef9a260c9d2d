/*
 * Holds the account's session and keeps its subscription, profile and line list in step with the
 * service. Sign-in, device replacement, adoption and restore lead into syncAccount once a token is
 * held. `generation_` is raised by restore, sign-out and disposal; a coroutine remembers its
 * number and compares it after waits, so an overtaken run leaves newer state alone. Session,
 * profile-id and line-key writes go through one chain in the order they were requested. The poll
 * timer, page changes and the app becoming visible start a sync when the last one is stale.
 */
#include "app/providers/platform_account.h"
#include "app/providers/platform_session.h"

#include <algorithm>

#include "app/common/platform_credentials.h"
#include "app/common/platform_crypto.h"
#include "app/common/util/print.h"
#include "app/core/network_error_message.h"
#include "app/enum/page_label.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/app.h"
#include "app/providers/platform.h"

namespace velquin {
namespace {

using base::Json;

// When the localizations throw std::logic_error the English text is used, so a failure still has
// something to show.
QString localized(QString (AppLocalizations::*text)() const, const char16_t* english) {
    try {
        return (currentAppLocalizations().*text)();
    } catch (const std::logic_error&) {
        return QString::fromUtf16(english);
    }
}

QString requestFailedText() {
    return localized(&AppLocalizations::platformRequestFailed,
                     u"Unable to contact the platform. Please try again.");
}

// The text of a failure as the screens show it: a service error's message, else its own text.
QString failureText(const std::exception_ptr& error) {
    return platformErrorText(error, requestFailedText());
}

// Without localizations there is no network text, and the caller falls back to its own message.
std::optional<QString> networkText(const std::exception_ptr& error) {
    try {
        return networkErrorMessage(error, currentAppLocalizations());
    } catch (const std::logic_error&) {
        return std::nullopt;
    }
}

// A failed import of the subscription: the service's own error (an answer it could not
// complete, one the app could not read), a subscription that does not decode, else no lines.
QString importFailureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlatformApiException& e) {
        return e.message();
    } catch (const PlatformFormatError&) {
        return unreadablePlatformAnswer().message();
    } catch (...) {
    }
    return localized(&AppLocalizations::platformConfigUnavailable,
                     u"No available lines. Update your plan or contact support.");
}

void spawn(base::Task<void> task) {
    task.detach();
}

base::Task<void> completed() {
    co_return;
}

// Removes the two values kept beside the session under the same key: the remembered profile ids
// and the line keys.
base::Task<void> removeCompanions(std::shared_ptr<platform::SecureStorage> storage,
                                  std::string key) {
    co_await storage->remove(key + ".profiles");
    co_await storage->remove(key + ".lines");
}

// The frame holds the predecessor and the step, so both last through the wait. Waiting for the
// predecessor even when it fails is what keeps the storage operations in order.
base::Task<void> chainStep(base::Shared<void> previous, std::function<base::Task<void>()> step) {
    try {
        co_await previous;
    } catch (...) {
        // A failed step fails only its own caller.
    }
    co_await step();
}

// Loads the installation identity once and shares the result between callers. While a load is
// running `failed_` is false, so a second caller waits for the same one; after a failure the next
// call starts a new load instead of repeating the old error.
class DefaultInstallationSource final : public PlatformInstallationSource {
public:
    explicit DefaultInstallationSource(std::shared_ptr<platform::SecureStorage> storage)
        : storage_(std::move(storage)) {}

    base::Task<PlatformInstallation> installation() override {
        if (!loaded_.valid() || failed_)
            loaded_ = base::Shared<PlatformInstallation>(load(storage_, &failed_));
        co_return co_await loaded_;
    }
    base::Task<Json> fields() override {
        const PlatformInstallation i = co_await installation();
        co_return platformInstallationFields(i, readPlatformDeviceProfile("0.1.0"));
    }

private:
    static base::Task<PlatformInstallation> load(std::shared_ptr<platform::SecureStorage> storage,
                                                 bool* failed) {
        *failed = false;
        try {
            PlatformInstallationStore store(*storage, readDesktopDeviceFingerprint);
            co_return co_await store.load();
        } catch (...) {
            *failed = true;
            throw;
        }
    }

    std::shared_ptr<platform::SecureStorage> storage_;
    base::Shared<PlatformInstallation> loaded_;
    bool failed_ = false;
};

}  // namespace

const reactive::Provider<std::shared_ptr<PlatformInstallationSource>>
    platformInstallationSourceProvider(
        "platformInstallationSourceProvider",
        [](reactive::Ref& ref) -> std::shared_ptr<PlatformInstallationSource> {
            return std::make_shared<DefaultInstallationSource>(ref.watch(platformStorageProvider));
        },
        reactive::Lifetime::keepAlive);

const reactive::NotifierProvider<PlatformLines> platformLinesProvider("platformLinesProvider");
const reactive::NotifierProvider<PlatformLineKeys> platformLineKeysProvider(
    "platformLineKeysProvider");
const reactive::NotifierProvider<PlatformAccount> platformAccountProvider(
    "platformAccountProvider");

// ---- line keys ----

void PlatformLineKeys::put(int64_t profileId, const std::string& group,
                           const std::optional<std::string>& key) {
    const PlatformLineKeyMap& now = state();
    std::optional<std::string> existing;
    if (auto p = now.find(profileId); p != now.end()) {
        if (auto g = p->second.find(group); g != p->second.end())
            existing = g->second;
    }
    // An unchanged key sets no state, so the listener that writes the keys to storage has nothing
    // to do. An empty key is ignored and does not erase an existing one; nullopt is the way to
    // remove.
    if (existing == key || (key && key->empty()))
        return;
    // The change is made on a copy and set as a whole. Removing the last group leaves an empty
    // inner map, which encodePlatformLineKeys skips.
    PlatformLineKeyMap next = now;
    auto& groups = next[profileId];
    if (key)
        groups[group] = *key;
    else
        groups.erase(group);
    setState(std::move(next));
}

void PlatformLineKeys::record(int64_t profileId, const std::string& group,
                              const std::string& lineName) {
    // Without a catalog a name cannot be judged, so the stored key stays as it is.
    const auto& catalog = ref().read(platformLinesProvider);
    if (!catalog)
        return;
    const PlatformLine* line = catalog->lineNamed(lineName);
    // A selection that is no line of the catalog removes the group's key, so lineName() does not
    // bring an earlier line back.
    put(profileId, group, line ? std::optional<std::string>(line->key) : std::nullopt);
}

// Turns the stored key into the line's present name. The key outlasts a renaming: a key k1 saved
// when its line was called A gives B once the catalog lists k1 as B.
std::optional<std::string> PlatformLineKeys::lineName(int64_t profileId, const std::string& group) {
    const auto& catalog = ref().read(platformLinesProvider);
    if (!catalog)
        return std::nullopt;
    auto p = state().find(profileId);
    if (p == state().end())
        return std::nullopt;
    auto g = p->second.find(group);
    if (g == p->second.end())
        return std::nullopt;
    const PlatformLine* line = catalog->lineKeyed(g->second);
    return line ? std::optional<std::string>(line->name) : std::nullopt;
}

void PlatformLineKeys::sync(const Profile& profile) {
    // A copy, so the lines found below stay valid while put() changes the state and its listeners
    // run.
    const auto catalog = ref().read(platformLinesProvider);
    if (!catalog)
        return;
    for (const auto& [group, proxy] : profile.selectedMap) {
        // Unlike record(), a name missing from the catalog leaves the stored key alone. That key
        // is what still identifies a line that the service has renamed.
        if (const PlatformLine* line = catalog->lineNamed(proxy))
            put(profile.id, group, line->key);
    }
}

// Profile 7 with group G on key k1 becomes {"7":{"G":"k1"}}, the id turned into text because JSON
// object keys are strings. Profiles without groups are left out, and a map with nothing to write
// gives an empty string, which storeLineKeys takes as a removal.
std::string encodePlatformLineKeys(const PlatformLineKeyMap& map) {
    Json out = Json::object();
    for (const auto& [id, groups] : map) {
        if (groups.empty())
            continue;
        Json g = Json::object();
        for (const auto& [name, key] : groups)
            g[name] = key;
        out[std::to_string(id)] = g;
    }
    return out.empty() ? std::string() : base::dumpCompact(out);
}

// Reads what encodePlatformLineKeys wrote and skips entries of the wrong kind one by one, so one
// bad entry does not cost the others. JSON that is no object gives an empty map; whatever
// parseJson throws is left to the caller.
PlatformLineKeyMap decodePlatformLineKeys(const std::string& text) {
    PlatformLineKeyMap map;
    const Json json = base::parseJson(text);
    if (!json.is_object())
        return map;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!it.value().is_object())
            continue;
        int64_t id = 0;
        try {
            size_t used = 0;
            id = std::stoll(it.key(), &used);
            // stoll stops at the first character that does not belong to the number, so "12x"
            // would pass as 12; comparing the used length, 2, with the key's 3 drops it. Text
            // without digits and numbers out of range throw and are skipped below.
            if (used != it.key().size())
                continue;
        } catch (const std::exception&) {
            continue;
        }
        std::map<std::string, std::string> groups;
        for (auto g = it.value().begin(); g != it.value().end(); ++g) {
            if (g.value().is_string())
                groups[g.key()] = g.value().get<std::string>();
        }
        map[id] = std::move(groups);
    }
    return map;
}

// ---- state ----

std::optional<QString> PlatformAccountState::error() const {
    // The two known end codes go before `message`. Their text is made at each call, so it follows
    // the language in use at that moment.
    if (endedCode == "SESSION_INVALID")
        return localized(&AppLocalizations::platformSessionInvalid,
                         u"Your sign-in has expired. Verify your account and continue.");
    if (endedCode == "ACCOUNT_SUSPENDED")
        return localized(&AppLocalizations::platformAccountSuspended,
                         u"Your account has been suspended. Contact support.");
    return message;
}

// ---- the notifier ----

PlatformAccountState PlatformAccount::build(reactive::Ref& ref) {
    // The chain begins with a finished task, so the first step has something to wait for.
    storageChain_ = base::Shared<void>(completed());
    ref.onDispose([this] {
        // Coroutines hold the notifier through a shared pointer and can resume after disposal; the
        // raised number tells them that they are outdated. The timers go as well, because their
        // callbacks use the bare notifier.
        ++generation_;
        if (cancel_)
            cancel_->cancel();
        pollTimer_.reset();
        retryTimer_.reset();
        heartbeatTimer_.reset();
    });
    ref.listen<bool>(appVisibleProvider, [this](const std::optional<bool>&, const bool& visible) {
        onVisible(visible);
    });
    ref.listen<PageLabel>(
        currentPageLabelProvider,
        [this](const std::optional<PageLabel>&, const PageLabel& page) { onPage(page); });
    ref.listen<PlatformLineKeyMap>(
        platformLineKeysProvider,
        [this](const std::optional<PlatformLineKeyMap>&, const PlatformLineKeyMap& map) {
            // Before the stored keys are merged in, a write would replace them in storage with
            // just what this run has learned.
            if (lineKeysLoaded_)
                storeLineKeys(map);
        });
    return {};
}

std::shared_ptr<PlatformAccountApi> PlatformAccount::api() {
    std::shared_ptr<PlatformService> service = ref().read(platformApiProvider);
    return std::make_shared<PlatformAccountApi>(service->api(), service);
}

std::shared_ptr<platform::SecureStorage> PlatformAccount::storage() {
    return ref().read(platformStorageProvider);
}

std::shared_ptr<PlatformProfileActions> PlatformAccount::profileActions() {
    return ref().read(platformProfileActionsProvider);
}

base::CancellationToken PlatformAccount::freshCancel() {
    // logout() may have cancelled the earlier source, so each operation begins with a new one, and
    // a later logout() cancels the newest.
    cancel_.emplace();
    return cancel_->token();
}

int64_t PlatformAccount::nowMillis() const {
    return base::Executor::current().clock().wallMillis();
}

// Gives the storage key of the session; ".profiles" and ".lines" are appended to it for the
// companion values. With a configuration the key depends on the platform's id, so it stays the
// same when the address changes.
std::string PlatformAccount::storageKey() {
    std::shared_ptr<PlatformService> service = ref().read(platformApiProvider);
    const PlatformConfigPtr& config = service->api().config();
    if (!config) {
        // The address is hashed with its closing slash added when missing, so both spellings lead
        // to the same key.
        std::string origin = resolvePlatformBaseUri().value_or("");
        if (origin.empty() || origin.back() != '/')
            origin += "/";
        return "pobbi.platform.session.v1." + sha256Hex(origin);
    }
    return platformCredentialKey("session", config->platformId, 2);
}

// Appends a storage step to the tail and makes it the new tail: with A and B queued, C waits for
// B, which waits for A. A failure reaches the caller of the failed step through the returned task,
// while later steps still run.
base::Task<void> PlatformAccount::chain(std::function<base::Task<void>()> step) {
    base::Shared<void> next(chainStep(storageChain_, std::move(step)));
    storageChain_ = next;
    return next.get();
}

namespace {

// Runs the step and reports the outcome through `done`. `done` uses the account, so it is called
// just while the weak pointer can be locked; the storage step itself runs even if the account has
// gone.
base::Task<void> profileIdStep(std::weak_ptr<PlatformAccount> account,
                               std::function<base::Task<void>()> step,
                               std::function<void(bool)> done) {
    std::exception_ptr error;
    try {
        co_await step();
    } catch (...) {
        error = std::current_exception();
    }
    if (auto alive = account.lock())
        done(!error);
    if (error)
        std::rethrow_exception(error);
}

}  // namespace

base::Task<void> PlatformAccount::chainProfileIds(std::function<base::Task<void>()> step,
                                                  std::optional<std::string> after) {
    // From here until the last queued step is over the stored list is uncertain, so the cached
    // copy is dropped at once. `after` is the text that storage will hold if the step succeeds, or
    // nullopt if that is not known or nothing is left.
    storedProfileIds_.reset();
    ++profileIdSteps_;
    std::weak_ptr<PlatformAccount> weak = shared_from_this();
    std::function<void(bool)> done = [this, after = std::move(after)](bool succeeded) {
        // Just the last pending step may fill the cache. With two writes queued the count goes
        // from 2 to 1 and then 0, and the second one sets its own text. If that one fails the
        // cache stays empty, and the next rememberProfile writes again.
        if (--profileIdSteps_ == 0 && succeeded)
            storedProfileIds_ = after;
    };
    return chain([weak, step = std::move(step), done = std::move(done)]() {
        return profileIdStep(weak, step, done);
    });
}

// Queues the write of the token, or its removal when there is none. Key and storage are fixed now
// and not when the step's turn comes, so a configuration that changes in between does not redirect
// the write.
base::Task<void> PlatformAccount::store(std::optional<std::string> token) {
    auto storage = this->storage();
    const std::string key = storageKey();
    return chain([storage, key, token]() {
        return token ? storage->write(key, *token) : storage->remove(key);
    });
}

base::Task<void> PlatformAccount::revokeToken(std::string token) {
    auto api = this->api();
    try {
        // A token of its own kind, not one from `cancel_`: callers come here with a session they
        // gave up, when `cancel_` may already be cancelled and would stop this request too.
        const base::CancellationToken none;
        co_await api->logoutDevice(std::move(token), none);
    } catch (const PlatformApiException&) {
        // The session may already be gone on the service.
    }
}

base::Task<void> PlatformAccount::sessionInvalid(std::string code) {
    Self self = shared_from_this();
    // The service has ended the session already, so it is not told. logout() clears the state, so
    // the reason is set after it; set before, it would be lost.
    co_await logout(false);
    if (mounted()) {
        PlatformAccountState s;
        s.endedCode = code == "ACCOUNT_SUSPENDED" ? code : std::string("SESSION_INVALID");
        setState(std::move(s));
    }
}

// True when all that a connection needs agrees: a token, an active subscription, the account's
// profile being the current one, and that profile carrying the subscription's present URL. After
// the URL changes the answer is false until a sync has imported the new one.
bool PlatformAccount::canConnect() {
    if (!token_ || !state().subscription)
        return false;
    const PlatformSubscription& sub = *state().subscription;
    if (!sub.active(nowMillis() / 1000) || !state().profileId)
        return false;
    auto actions = profileActions();
    if (actions->currentProfileId() != state().profileId)
        return false;
    for (const auto& p : actions->profiles()) {
        if (p.id == *state().profileId)
            return p.url == sub.subscribeUrl;
    }
    return false;
}

// ---- restore and sign-out ----

base::Task<void> PlatformAccount::restore() {
    return restoreRun(shared_from_this());
}

// Brings a saved session back in a fixed order: credentials under old keys, the token, the profile
// ids, the line keys, then a sync, or a cleanup when no token is stored. `stopped` skips the
// remaining steps once another run has raised the generation.
base::Task<void> PlatformAccount::restoreRun(Self self) {
    PlatformAccount& s = *self;
    const int64_t g = ++s.generation_;
    {
        PlatformAccountState st;
        st.busy = true;
        st.restoring = true;
        st.step = PlatformSyncStep::session;
        s.setState(std::move(st));
    }
    bool stopped = false;
    std::exception_ptr failure;
    try {
        auto storage = s.storage();
        const std::string key = s.storageKey();
        std::shared_ptr<PlatformService> service = s.ref().read(platformApiProvider);
        if (const PlatformConfigPtr config = service->api().config()) {
            std::vector<std::string> old;
            for (const auto& origin : config->legacyOrigins)
                old.push_back(platformCredentialKey("session", origin, 1));
            std::function<base::Task<void>()> migrate = [storage, old, key]() {
                return migratePlatformCredential(old, *storage, key, {".profiles"});
            };
            // The migration also moves the ".profiles" value, so it takes its turn among the
            // profile-id steps. What it leaves in storage is not known here, hence the nullopt.
            co_await s.chainProfileIds(std::move(migrate), std::nullopt);
            stopped = !s.current(g);
        }
        std::optional<std::string> token;
        if (!stopped) {
            token = co_await storage->read(key);
            stopped = !s.current(g);
        }
        if (!stopped) {
            s.token_ = token;
            const auto ids = co_await storage->read(key + ".profiles");
            // A step queued while the read waited may have changed the list since, so the text is
            // cached just when none is pending.
            if (s.profileIdSteps_ == 0)
                s.storedProfileIds_ = ids;
            stopped = !s.current(g);
            if (!stopped && ids) {
                const Json list = base::parseJson(*ids);
                if (list.is_array()) {
                    // Merged into the list and not put in its place, so ids remembered during the
                    // wait stay. Stored [3, 3, "x", 5] with 5 already in memory adds a single 3.
                    for (const auto& e : list) {
                        if (e.is_number_integer() &&
                            std::find(s.platformProfileIds_.begin(), s.platformProfileIds_.end(),
                                      e.get<int64_t>()) == s.platformProfileIds_.end())
                            s.platformProfileIds_.push_back(e.get<int64_t>());
                    }
                }
            }
        }
        if (!stopped && !s.lineKeysLoaded_) {
            co_await loadLineKeys(self);
            stopped = !s.current(g);
        }
        if (!stopped) {
            if (s.token_) {
                s.startHeartbeat();
                // Not forced, so a current profile that still has the subscription's URL is kept
                // without a download.
                co_await s.syncAccount(false);
            } else {
                // Without a session, profiles remembered from an earlier one have no owner and are
                // deleted.
                co_await clearPlatformProfiles(self);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && s.current(g)) {
        PlatformAccountState st;
        st.message = requestFailedText();
        s.setState(std::move(st));
    }
    // Without a token no sync has replaced the first state, so busy and restoring are taken off
    // here. After a sync the flag is already gone, because the sync's states do not carry it.
    if (s.current(g) && s.state().restoring) {
        PlatformAccountState st;
        st.subscription = s.state().subscription;
        st.message = s.state().error();
        s.setState(std::move(st));
    }
}

base::Task<void> PlatformAccount::logout(bool revoke) {
    return logoutRun(shared_from_this(), revoke);
}

// Drops the token, the running request, the shared sync and the poll and heartbeat timers before
// the first wait, so the old session is no longer used during the cleanup. The copy in `old` is
// kept for telling the service at the end.
base::Task<void> PlatformAccount::logoutRun(Self self, bool revoke) {
    PlatformAccount& s = *self;
    const std::optional<std::string> old = s.token_;
    ++s.generation_;
    s.token_.reset();
    if (s.cancel_)
        s.cancel_->cancel();
    // The running sync belongs to the old generation; left here, the next session's sync would
    // join it.
    s.syncFuture_.reset();
    s.pollTimer_.reset();
    s.heartbeatTimer_.reset();
    if (!s.mounted())
        co_return;
    s.setState({});
    s.ref().notifier(platformLinesProvider).set(std::nullopt);
    std::exception_ptr failure;
    try {
        co_await clearPlatformProfiles(self);
    } catch (...) {
        failure = std::current_exception();
    }
    // The stored token is removed even when clearing the profiles failed, so that the next restore
    // does not bring the session back. The failure is rethrown after that.
    co_await s.store(std::nullopt);
    if (failure)
        std::rethrow_exception(failure);
    if (revoke && old) {
        auto api = s.api();
        // `cancel_` was cancelled above, so this request needs a source of its own.
        base::CancellationSource fresh;
        const base::CancellationToken token = fresh.token();
        try {
            co_await api->logoutDevice(*old, token);
        } catch (const PlatformApiException& e) {
            if (!e.unreached())
                throw;
            // The session is gone here already; only the server could not be told.
            PlatformApiException::Fields f;
            f.message = localized(&AppLocalizations::platformSignedOutLocally,
                                  u"Signed out on this device; the server was not reached.");
            f.unreached = true;
            throw PlatformApiException(std::move(f));
        }
    }
}

// ---- sign-in ----

std::optional<PlatformLoginLimit> PlatformAccount::limitOf(const PlatformApiException& error) {
    // Gives a limit just for this code and with data attached. A PlatformFormatError counts as no
    // limit; other exceptions from reading the data go on, and authenticate and replaceRun turn
    // them into an unreadable answer.
    if (error.code() != u"DEVICE_LIMIT_EXCEEDED" || !error.data())
        return std::nullopt;
    const Json data = Json::parse(error.data()->dump());
    try {
        return PlatformLoginLimit::fromJson(data);
    } catch (const PlatformFormatError&) {
        return std::nullopt;
    }
}

base::Task<void> PlatformAccount::login(std::string email, std::string password) {
    auto api = this->api();
    // The request runs after the sign-out and the reading of the installation fields, when this
    // function has long returned, so the lambda holds copies of its arguments.
    Request request = [api, email, password](base::CancellationToken cancel, Json fields) {
        return api->login(email, password, std::move(fields), cancel);
    };
    return authenticate(shared_from_this(), std::move(request));
}

base::Task<void> PlatformAccount::registerAccount(std::string email, std::string password,
                                                  std::string emailCode, std::string inviteCode,
                                                  std::string inviteSource) {
    auto api = this->api();
    Request request = [api, email, password, emailCode, inviteCode, inviteSource](
                          base::CancellationToken cancel, Json fields) {
        return api->registerAccount(email, password, std::move(fields), emailCode, inviteCode,
                                    inviteSource, cancel);
    };
    return authenticate(shared_from_this(), std::move(request));
}

// The common path of login and registration: sign out, read the installation fields, send the
// request, store the token, sync. A session that arrives after the run was overtaken is revoked at
// the service, so that it is not left open with no one using it.
base::Task<void> PlatformAccount::authenticate(Self self, Request request) {
    PlatformAccount& s = *self;
    // The number this run will have once logout() has raised it. From 4 it expects 5; finding 6
    // afterwards means that another sign-out or restore came in between, and this run gives up.
    const int64_t expected = s.generation_ + 1;
    std::optional<PlatformAuthSession> session;
    std::exception_ptr failure;
    try {
        co_await s.logout(true);
        if (s.generation_ != expected)
            co_return;
        const base::CancellationToken cancel = s.freshCancel();
        PlatformAccountState st;
        st.busy = true;
        st.step = PlatformSyncStep::signIn;
        s.setState(std::move(st));
        auto installation = s.ref().read(platformInstallationSourceProvider);
        Json fields = co_await installation->fields();
        if (!s.current(expected))
            co_return;
        session = co_await request(cancel, std::move(fields));
        if (!s.current(expected)) {
            co_await s.revokeToken(session->authData);
            co_return;
        }
        // Stored before `token_` is set, so a failed write leaves the account signed out. The
        // write is a wait like the others and needs its own check after it.
        co_await s.store(session->authData);
        if (!s.current(expected)) {
            co_await s.revokeToken(session->authData);
            co_return;
        }
        s.token_ = session->authData;
        s.startHeartbeat();
        co_await s.syncAccount(true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !s.current(expected))
        co_return;
    std::optional<PlatformApiException> apiError;
    try {
        std::rethrow_exception(failure);
    } catch (const PlatformApiException& e) {
        apiError = e;
    } catch (...) {
    }
    if (apiError) {
        std::optional<PlatformLoginLimit> limit;
        try {
            limit = s.limitOf(*apiError);
        } catch (const std::exception&) {
            // A refusal whose devices cannot be read: no panel can be shown, and the sign-in
            // must not stay busy.
            failure = std::make_exception_ptr(unreadablePlatformAnswer());
        }
        // Reaching the device limit is shown as a choice of devices, not as an error message, so
        // the state carries the limit alone.
        if (limit) {
            PlatformAccountState st;
            st.loginLimit = std::move(limit);
            s.setState(std::move(st));
            co_return;
        }
    }
    PlatformAccountState st;
    st.message = failureText(failure);
    s.setState(std::move(st));
    // `token_` is still empty when the store failed: the service has opened a session that this
    // device could not keep, so it is given back. With `token_` set the session is in use and
    // stays.
    if (!s.token_ && session)
        co_await s.revokeToken(session->authData);
}

// Returns false and leaves the state alone when the error carries no device limit, so that the
// caller can show the error itself.
bool PlatformAccount::acceptLoginLimit(const PlatformApiException& error) {
    auto limit = limitOf(error);
    if (!limit)
        return false;
    PlatformAccountState st;
    st.loginLimit = std::move(limit);
    setState(std::move(st));
    return true;
}

void PlatformAccount::cancelReplacement() {
    if (!state().loginLimit)
        return;
    // The new state drops the limit with its ticket and the message, and carries over just the
    // subscription.
    PlatformAccountState st;
    st.subscription = state().subscription;
    setState(std::move(st));
}

base::Task<void> PlatformAccount::replaceDevices(std::vector<int64_t> ids) {
    return replaceRun(shared_from_this(), std::move(ids));
}

base::Task<void> PlatformAccount::replaceRun(Self self, std::vector<int64_t> ids) {
    PlatformAccount& s = *self;
    // Starts from a shown device limit, and the busy state set below turns a second call away
    // while the first one waits.
    if (!s.state().loginLimit || s.state().busy)
        co_return;
    const int64_t g = s.generation_;
    const PlatformLoginLimit limit = *s.state().loginLimit;
    {
        PlatformAccountState st;
        st.busy = true;
        // The limit stays in the busy state so that the choice of devices remains on show. The
        // copy in `limit` also serves to put it back after a failure.
        st.loginLimit = limit;
        s.setState(std::move(st));
    }
    std::optional<PlatformApiException> apiError;
    try {
        const base::CancellationToken cancel = s.freshCancel();
        auto api = s.api();
        const PlatformAuthSession session =
            co_await api->replaceDevices(limit.loginTicket, ids, cancel);
        if (!s.current(g)) {
            co_await s.revokeToken(session.authData);
            co_return;
        }
        co_await s.store(session.authData);
        if (!s.current(g)) {
            co_await s.revokeToken(session.authData);
            co_return;
        }
        s.token_ = session.authData;
        s.startHeartbeat();
        s.setState({});
        co_await s.syncAccount(true);
    } catch (const PlatformApiException& e) {
        apiError = e;
    }
    if (!apiError || !s.current(g))
        co_return;
    std::optional<PlatformLoginLimit> next;
    try {
        next = s.limitOf(*apiError);
    } catch (const std::exception&) {
        apiError = unreadablePlatformAnswer();
    }
    PlatformAccountState st;
    // The service may refuse again with a new limit, which takes the place of the old one with its
    // ticket. After another service error the earlier limit comes back together with the message,
    // and the user can try again.
    if (next) {
        st.loginLimit = std::move(next);
    } else {
        st.loginLimit = limit;
        st.message = apiError->message();
    }
    s.setState(std::move(st));
}

base::Task<void> PlatformAccount::adoptSession(PlatformAuthSession session) {
    return adoptRun(shared_from_this(), std::move(session));
}

base::Task<void> PlatformAccount::adoptRun(Self self, PlatformAuthSession session) {
    PlatformAccount& s = *self;
    co_await s.logout(true);
    // Taken after logout(), which raises the number; taken before it, the check below would fail
    // each time.
    const int64_t g = s.generation_;
    co_await s.store(session.authData);
    if (s.current(g)) {
        s.token_ = session.authData;
        s.startHeartbeat();
        co_await s.syncAccount(true);
    } else {
        co_await s.revokeToken(session.authData);
    }
}

// ---- sync ----

base::Task<void> PlatformAccount::refresh() {
    return syncAccount(true);
}

// Shares one running sync between callers. A plain request joins whatever is running. A forced one
// joins a forced run, but after a plain one, which may have skipped the import, it starts its own.
base::Task<void> PlatformAccount::syncAccount(bool force) {
    Self self = shared_from_this();
    if (!syncFuture_) {
        syncForced_ = force;
        base::Shared<void> run(syncAndForget(self, generation_, force));
        // A run that ended without waiting has already done its own reset of `syncFuture_`.
        // Storing it now would leave a finished run in place, and later syncs would join that
        // instead of starting.
        if (!run.done())
            syncFuture_ = run;
        return run.get();
    }
    if (!force || syncForced_)
        return syncFuture_->get();
    return forcedAfter(self, *syncFuture_, generation_);
}

base::Task<void> PlatformAccount::syncAndForget(Self self, int64_t generation, bool force) {
    co_await refreshRun(self, generation, force);
    // After a sign-out the field belongs to the next generation, and the old run must not clear
    // it.
    if (self->generation_ == generation)
        self->syncFuture_.reset();
}

base::Task<void> PlatformAccount::forcedAfter(Self self, base::Shared<void> running,
                                              int64_t generation) {
    try {
        co_await running;
    } catch (...) {
        // The forced sync below reports its own outcome.
    }
    // The session may have ended during the wait; then no sync is started on behalf of the old
    // caller.
    if (self->generation_ == generation)
        co_await self->syncAccount(true);
}

// One sync reads the subscription, imports its profile when needed and reads the lines, announcing
// each as a step. Failures are gathered and sorted at the end into three cases: an ended session,
// a first background failure that is retried silently, and a failure shown as a message.
base::Task<void> PlatformAccount::refreshRun(Self self, int64_t g, bool force) {
    PlatformAccount& s = *self;
    if (!s.token_) {
        if (s.mounted())
            s.syncPolling();
        co_return;
    }
    const std::string token = *s.token_;
    // setState replaces the whole state, so what must last is copied here. Anything not copied,
    // such as the message of an earlier sync, disappears.
    auto keep = [&s](PlatformSyncStep step) {
        PlatformAccountState st;
        st.busy = true;
        st.step = step;
        st.subscription = s.state().subscription;
        st.profileId = s.state().profileId;
        st.lastSync = s.state().lastSync;
        return st;
    };
    bool importAttempted = false;
    std::exception_ptr failure;
    try {
        s.setState(keep(PlatformSyncStep::account));
        const base::CancellationToken cancel = s.freshCancel();
        auto api = s.api();
        const PlatformSubscription sub = co_await api->subscription(token, cancel);
        if (s.current(g)) {
            PlatformAccountState st = keep(PlatformSyncStep::profile);
            st.subscription = sub;
            // The time counts from the subscription's answer. An import that fails afterwards is
            // therefore not repeated by refreshIfStale until kStaleMs has passed.
            st.lastSync = s.nowMillis();
            s.setState(std::move(st));
            auto actions = s.profileActions();
            if (sub.active(s.nowMillis() / 1000)) {
                bool skip = false;
                // A plain sync leaves out the import when the account's profile is the current one
                // and has the subscription's URL. If either differs, or the sync is forced, the
                // import runs.
                if (!force && s.state().profileId &&
                    actions->currentProfileId() == s.state().profileId) {
                    for (const auto& p : actions->profiles())
                        skip = skip || (p.id == *s.state().profileId && p.url == sub.subscribeUrl);
                }
                if (!skip) {
                    importAttempted = true;
                    co_await importSubscription(self, sub, g, force);
                }
            } else {
                // A subscription that is no longer active ends the connection, while the lines are
                // still read below.
                co_await actions->stopConnection();
            }
        }
        bool linesRead = true;
        if (s.current(g)) {
            s.setState(keep(PlatformSyncStep::lines));
            linesRead = co_await refreshLines(self, token, g);
        }
        if (s.current(g)) {
            // A completed sync gives back the one silent retry.
            s.retried_ = false;
            PlatformAccountState st = keep(PlatformSyncStep::lines);
            st.busy = false;
            st.step.reset();
            // Signed in all the same; the user learns why no location (or an old list) shows.
            if (!linesRead)
                st.message =
                    localized(&AppLocalizations::platformLinesUnreadable,
                              u"The list of locations could not be read. Try again later.");
            s.setState(std::move(st));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && s.current(g)) {
        // The handler just notes the code, because C++ allows no co_await inside a catch block;
        // the sign-out follows after it.
        std::optional<std::string> ended;
        try {
            std::rethrow_exception(failure);
        } catch (const PlatformApiException& e) {
            if (e.sessionEnded())
                ended = e.code().value_or(QString()).toStdString();
        } catch (...) {
        }
        if (ended) {
            co_await s.logout(false);
            // Tests mounted() and not current(g), since logout() has itself raised the generation.
            // The code is set after logout(), which clears the state.
            if (s.mounted()) {
                PlatformAccountState st;
                st.endedCode =
                    *ended == "ACCOUNT_SUSPENDED" ? *ended : std::string("SESSION_INVALID");
                s.setState(std::move(st));
            }
        } else if (!force && !importAttempted && !s.retried_ && s.state().subscription) {
            // A background sync that failed before any import, with a subscription still on show,
            // keeps the old data and says nothing the first time. The next such failure shows its
            // message, unless a completed sync or the app becoming visible has reset the flag.
            s.retried_ = true;
            PlatformAccountState st = keep(PlatformSyncStep::lines);
            st.busy = false;
            st.step.reset();
            s.setState(std::move(st));
            s.retryTimer_ = std::make_unique<base::Timer>();
            s.retryTimer_->start(base::Millis(kRetryMs), [&s] {
                // The session or the visibility may have changed by the time the timer fires.
                // Going through refreshIfStale also avoids a second sync when another has
                // succeeded meanwhile.
                if (s.mounted() && s.token_ && s.ref().read(appVisibleProvider))
                    spawn(s.refreshIfStale());
            });
        } else {
            PlatformAccountState st = keep(PlatformSyncStep::lines);
            st.busy = false;
            st.step.reset();
            if (importAttempted)
                st.message = networkText(failure).value_or(importFailureText(failure));
            else
                st.message = failureText(failure);
            s.setState(std::move(st));
        }
    }
    if (s.mounted())
        s.syncPolling();
}

// Without an earlier sync one starts at once. A sync exactly kStaleMs old already counts as stale.
base::Task<void> PlatformAccount::refreshIfStale() {
    const auto& last = state().lastSync;
    if (last && nowMillis() - *last < kStaleMs)
        return completed();
    return syncAccount(false);
}

// Lets the poll timer run while there is a token and the app is visible, and may be called at any
// time. A running timer is left alone, as starting it anew after each sync would keep putting off
// its next tick.
void PlatformAccount::syncPolling() {
    if (token_ && ref().read(appVisibleProvider)) {
        if (!pollTimer_) {
            pollTimer_ = std::make_unique<base::Timer>();
            pollTimer_->startPeriodic(base::Millis(kPollMs), [this] { spawn(refreshIfStale()); });
        }
    } else {
        pollTimer_.reset();
    }
}

void PlatformAccount::onVisible(bool visible) {
    syncPolling();
    if (visible) {
        // Coming back to the app allows one more silent retry, and stale data is refreshed without
        // waiting for the next poll.
        retried_ = false;
        if (token_)
            spawn(refreshIfStale());
    }
}

void PlatformAccount::onPage(PageLabel page) {
    if (token_ && ref().read(appVisibleProvider) &&
        (page == PageLabel::simpleConnection || page == PageLabel::simpleMe))
        spawn(refreshIfStale());
}

// Returns false when the list could not be read, which the sync reports as a message without
// failing. An ended session is thrown on, because it must sign the account out. An overtaken run
// returns true, as it has nothing to report.
base::Task<bool> PlatformAccount::refreshLines(Self self, std::string token, int64_t g) {
    PlatformAccount& s = *self;
    try {
        auto api = s.api();
        base::CancellationToken cancel = s.cancel_ ? s.cancel_->token() : base::CancellationToken();
        PlatformLineCatalog catalog = co_await api->lineCatalog(token, cancel);
        if (!s.current(g))
            co_return true;
        // Set before the loop below, because keys.sync() reads the catalog back from this
        // provider.
        s.ref().notifier(platformLinesProvider).set(catalog);
        auto actions = s.profileActions();
        auto& keys = s.ref().notifier(platformLineKeysProvider);
        for (const auto& p : actions->profiles()) {
            // Keys are learned just from the profiles remembered as the account's; the user's
            // other profiles may use the same names for different things.
            if (std::find(s.platformProfileIds_.begin(), s.platformProfileIds_.end(), p.id) !=
                s.platformProfileIds_.end())
                keys.sync(p);
        }
        // Runs on its own, so the sync does not wait for it and its failure does not count as an
        // unreadable list.
        spawn(actions->restoreRenamedLines());
        co_return true;
    } catch (const PlatformApiException& e) {
        if (e.sessionEnded())
            throw;
        commonPrint.log("line catalog: " + compactError(e), base::LogLevel::warning);
    } catch (const std::exception& e) {
        commonPrint.log("line catalog: " + compactError(e), base::LogLevel::warning);
    }
    co_return false;
}

void PlatformAccount::startHeartbeat() {
    // Begins a new interval for each session. Callers set `token_` first, since without it no
    // timer is started.
    heartbeatTimer_.reset();
    if (!token_)
        return;
    heartbeatTimer_ = std::make_unique<base::Timer>();
    heartbeatTimer_->startPeriodic(base::Millis(kHeartbeatMs),
                                   [this] { spawn(heartbeatRun(shared_from_this())); });
}

base::Task<void> PlatformAccount::heartbeatRun(Self self) {
    PlatformAccount& s = *self;
    // A tick that comes while the previous heartbeat still waits is dropped, so slow answers do
    // not pile up.
    if (!s.token_ || s.heartbeatBusy_ || !s.mounted())
        co_return;
    s.heartbeatBusy_ = true;
    const std::string token = *s.token_;
    std::optional<std::string> ended;
    try {
        auto installation = s.ref().read(platformInstallationSourceProvider);
        const PlatformInstallation identity = co_await installation->installation();
        // The session may have changed while the identity was loading, and the old token is then
        // not sent.
        if (s.token_ == token && s.mounted()) {
            auto api = s.api();
            std::optional<std::string> fingerprint;
            // The fingerprint goes along until one heartbeat with this token has succeeded.
            // `heartbeatToken_` is set after the call returns, so a failed first heartbeat sends
            // it again.
            if (s.heartbeatToken_ != token)
                fingerprint = identity.deviceFingerprint;
            base::CancellationSource fresh;
            const base::CancellationToken cancel = fresh.token();
            co_await api->heartbeat(token, fingerprint, cancel);
            s.heartbeatToken_ = token;
        }
    } catch (const PlatformApiException& e) {
        // A late answer about an older token must not sign out the session that has replaced it.
        if (e.sessionEnded() && s.token_ == token)
            ended = e.code().value_or(QString()).toStdString();
    } catch (...) {
        // The next tick tries again.
    }
    s.heartbeatBusy_ = false;
    if (ended && s.mounted())
        co_await s.sessionInvalid(*ended);
}

// ---- the subscription profile ----

base::Task<void> PlatformAccount::importSubscription(Self self, PlatformSubscription sub, int64_t g,
                                                     bool force) {
    // Looks among the stored profiles for one with the subscription's URL. A missing one is
    // created and downloaded, an existing one is saved or updated. Either way the id is
    // remembered, the profile is selected, and the country-pool profiles are dropped.
    PlatformAccount& s = *self;
    auto actions = s.profileActions();
    const std::vector<Profile> stored = co_await actions->loadProfiles();
    if (!s.current(g))
        co_return;
    const Profile* found = nullptr;
    for (const auto& p : stored) {
        if (p.url == sub.subscribeUrl) {
            found = &p;
            break;
        }
    }
    constexpr auto kInterval = std::chrono::seconds(kProfileFreshSeconds);
    if (!found) {
        Profile fresh =
            Profile::normal(actions->newProfileId(), sub.planName.value_or(""), sub.subscribeUrl);
        fresh.autoUpdateDuration = kInterval;
        // Remembered before the download, so that a sign-out, or a restart in between, still finds
        // the id among those to delete.
        co_await s.rememberProfile(fresh.id);
        if (!s.current(g))
            co_return;
        Profile downloaded = co_await actions->downloadProfile(fresh);
        if (s.current(g)) {
            co_await actions->putProfile(downloaded);
            s.selectPlatformProfile(downloaded.id);
            co_await dropCountryPoolProfiles(self, downloaded.id);
        } else if (s.mounted()) {
            // Overtaken during the download: the profile is neither saved nor selected, and
            // clearEffect is called for its id instead.
            co_await actions->clearEffect(downloaded.id);
        }
        co_return;
    }
    const int64_t id = found->id;
    Profile copy = *found;
    copy.autoUpdateDuration = kInterval;
    co_await s.rememberProfile(id);
    if (!s.current(g))
        co_return;
    // kProfileFreshSeconds is both the update interval and the age limit. A plain sync with a
    // younger profile saves it without a download; a profile without an update date is not fresh
    // and gets updated.
    const bool fresh =
        copy.lastUpdateDate &&
        s.nowMillis() - copy.lastUpdateDate->toMSecsSinceEpoch() < kProfileFreshSeconds * 1000;
    if (!force && fresh)
        co_await actions->putProfile(copy);
    else
        co_await actions->updateProfile(copy);
    if (s.current(g)) {
        s.selectPlatformProfile(id);
        co_await dropCountryPoolProfiles(self, id);
    }
}

// Adds the id once and stores the whole list as a JSON array, such as [3,5]. The cached text is
// empty while a profile-id step is pending, so the comparison below does not skip a write on the
// strength of an outdated list.
base::Task<void> PlatformAccount::rememberProfile(int64_t id) {
    if (std::find(platformProfileIds_.begin(), platformProfileIds_.end(), id) ==
        platformProfileIds_.end())
        platformProfileIds_.push_back(id);
    auto storage = this->storage();
    const std::string key = storageKey() + ".profiles";
    const std::string value = base::dumpCompact(Json(platformProfileIds_));
    // Every sync remembers its profile again, and a keyring write is a D-Bus round trip and a
    // rewrite of the keyring's file: the list the store already holds is not written again.
    if (storedProfileIds_ == value)
        return completed();
    return chainProfileIds([storage, key, value]() { return storage->write(key, value); }, value);
}

void PlatformAccount::selectPlatformProfile(int64_t id) {
    // Set before the state, so that whoever reacts to the new profile id finds it equal to the
    // current profile. canConnect() and the domain routing patch both compare the two.
    profileActions()->setCurrentProfileId(id);
    PlatformAccountState st;
    st.busy = state().busy;
    st.subscription = state().subscription;
    st.profileId = id;
    st.lastSync = state().lastSync;
    setState(std::move(st));
}

base::Task<void> PlatformAccount::dropCountryPoolProfiles(Self self, int64_t keep) {
    auto actions = self->profileActions();
    // The ids are gathered first, because deleting profiles changes the list that the loop walks
    // through.
    std::vector<int64_t> ids;
    for (const auto& p : actions->profiles()) {
        if (p.url == kCountryPoolUrl)
            ids.push_back(p.id);
    }
    if (ids.empty())
        co_return;
    const auto current = actions->currentProfileId();
    // If one of the profiles to be deleted is the current one, the selection moves to `keep`
    // beforehand, so it does not point at a deleted profile.
    if (current && std::find(ids.begin(), ids.end(), *current) != ids.end())
        actions->setCurrentProfileId(keep);
    for (int64_t id : ids)
        co_await actions->deleteProfile(id);
}

base::Task<void> PlatformAccount::clearPlatformProfiles(Self self) {
    PlatformAccount& s = *self;
    // The list is emptied before the first wait. An id remembered from then on belongs to the next
    // session and is not deleted by this cleanup.
    const std::vector<int64_t> ids = std::exchange(s.platformProfileIds_, {});
    auto actions = s.profileActions();
    auto storage = s.storage();
    const std::string key = s.storageKey();
    std::exception_ptr failure;
    try {
        co_await actions->stopConnection();
        co_await actions->loadProfiles();
    } catch (...) {
        failure = std::current_exception();
    }
    // Every remembered profile is removed even when one deletion fails; the first failure is
    // reported once all were tried.
    if (!failure) {
        for (int64_t id : ids) {
            try {
                co_await actions->deleteProfile(id);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    if (s.mounted())
        s.ref().notifier(platformLineKeysProvider).setValue({});
    std::function<base::Task<void>()> remove = [storage, key]() {
        return removeCompanions(storage, key);
    };
    // Goes through the chain so that it comes after writes already queued; removed at once, the
    // list could be put back by a pending write. It runs even when a deletion failed, and the
    // failure is rethrown after it.
    co_await s.chainProfileIds(std::move(remove), std::nullopt);
    if (failure)
        std::rethrow_exception(failure);
}

base::Task<void> PlatformAccount::loadLineKeys(Self self) {
    PlatformAccount& s = *self;
    PlatformLineKeyMap collected;
    try {
        auto storage = s.storage();
        const auto text = co_await storage->read(s.storageKey() + ".lines");
        // Nothing stored is read as an empty object. Text that cannot be read is logged and leaves
        // the map empty, so restoring goes on without it.
        collected = decodePlatformLineKeys(text.value_or("{}"));
    } catch (const std::exception& e) {
        commonPrint.log("line keys: " + compactError(e), base::LogLevel::warning);
    }
    if (!s.mounted())
        co_return;
    auto& keys = s.ref().notifier(platformLineKeysProvider);
    // What this run has learned goes before the stored keys, a whole profile at a time: stored {7:
    // {A: k1}} with {7: {A: k3}} in the state gives k3, while a stored profile 8 is kept.
    for (const auto& [id, groups] : keys.state())
        collected[id] = groups;
    keys.setValue(std::move(collected));
    // Set after setValue, so that the listener does not write the merged map straight back to
    // storage.
    s.lineKeysLoaded_ = true;
}

void PlatformAccount::storeLineKeys(const PlatformLineKeyMap& map) {
    auto storage = this->storage();
    const std::string key = storageKey() + ".lines";
    // Encoded now, so the step writes the map as it was at this change. The chain keeps the steps
    // in order, and the newest change is the last one written.
    const std::string value = encodePlatformLineKeys(map);
    spawn(chain([storage, key, value]() {
        return value.empty() ? storage->remove(key) : storage->write(key, value);
    }));
}

}  // namespace velquin
