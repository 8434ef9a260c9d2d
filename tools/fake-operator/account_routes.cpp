/*
 * Plays the operator's account service in memory: sign-in by password, mailed code, Google and QR
 * code, with devices, subscriptions, the line catalog and the profile. FakeAccounts seeds its
 * State from the given accounts, lays a saved file over them and only then registers the routes,
 * which share that State. Handlers hold its one mutex while they run, and most ways of signing in
 * end in signIn, which gives the installation a device slot and a token or refuses with a ticket.
 * Control routes change what later requests see. Orders, notifications, rewards and support get
 * callbacks into the same State instead of a copy.
 */
#include "tools/fake-operator/account_routes.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

#include "app/common/platform_crypto.h"
#include "tools/fake-operator/about_routes.h"
#include "tools/fake-operator/line_endpoints.h"
#include "tools/fake-operator/notification_routes.h"
#include "tools/fake-operator/order_routes.h"
#include "tools/fake-operator/reward_routes.h"
#include "tools/fake-operator/support_routes.h"

namespace velquin::fake {
namespace {

using base::Json;

// Cuts the hex digest of 32 random bytes to two characters a byte, so randomHex(4) gives 8
// characters. The digest has 64, so a request for more than 32 bytes would still return 64.
std::string randomHex(size_t bytes) {
    return sha256Hex(secureRandomBytes(32)).substr(0, bytes * 2);
}

// The URL alphabet without padding is the form PKCE uses for an S256 code challenge. The result is
// compared as text with what the client sent, so a trailing "=" would make each comparison fail.
// 32 bytes give 43 characters.
std::string base64Url(const std::string& raw) {
    return QByteArray::fromStdString(raw)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// A refusal with code and message at the top level of the body. The data member appears only when
// given; the device-limit answers use it to carry the device summary.
OperatorResponse failure(int status, const std::string& code, const std::string& message,
                         const std::optional<Json>& data = std::nullopt) {
    OperatorResponse r;
    r.status = status;
    Json body = Json::object();
    body["code"] = code;
    body["message"] = message;
    if (data)
        body["data"] = *data;
    r.body = base::dumpCompact(body);
    return r;
}

// Lists fill this by position, so a new field belongs after down, with a default.
struct Line {
    std::string key;
    std::string name;
    std::string country;
    bool down = false;  // listed and in the profile, but its server refuses connections
};

// A fuller catalog for looking at the lines page: several regions, a relay line with its
// label, rates, tags above and below the plan's rank, and lines that only other plans have
// (in the catalog, not in the profile).
struct ShowcaseLine {
    // Sent to the client as it stands by the catalog route, while profileText reads only its name
    // and key.
    Json entry;
    bool inProfile = true;
};

const std::vector<ShowcaseLine>& showcaseLines() {
    // Built on the first call and shared from then on. It is const, so renaming a line through the
    // control route doesn't reach these entries.
    static const std::vector<ShowcaseLine> lines = [] {
        auto line = [](const char* key, const char* name, const char* country) {
            // Rank 1 equals the current rank the catalog route reports; entries below change it
            // only where they need another.
            return Json{{"key", key}, {"name", name}, {"country_code", country}, {"rank", 1}};
        };
        Json relay = line("jp-relay", "\U0001F1EF\U0001F1F5 Osaka-Relay-HK", "jp");
        relay["kind"] = "relay";
        relay["relay_label"] = "HK";
        relay["rate"] = 1.5;
        Json la = line("us-la", "\U0001F1FA\U0001F1F8 LosAngeles-01-vless", "us");
        la["tag"] = "Streaming";
        Json fra = line("de-fra", "\U0001F1E9\U0001F1EA Frankfurt-01-vless", "de");
        fra["tag"] = "Beta";
        fra["rank"] = 0;  // below the plan's rank: its tag stays hidden
        Json sg = line("sg-1", "\U0001F1F8\U0001F1EC Singapore-01-vless", "sg");
        sg["rate"] = 2;
        Json seoul = line("kr-1", "\U0001F1F0\U0001F1F7 Seoul-01-vless", "kr");
        // The unlock member names the plan that has the line. These entries are paired with false
        // in the list below, so they show in the catalog and get no proxy in the profile.
        seoul["unlock"] = {{"plan_id", 9}, {"plan_name", "Velquin Renewal"}, {"tag", "Pro"}};
        Json sydney = line("au-1", "\U0001F1E6\U0001F1FA Sydney-01-vless", "au");
        sydney["unlock"] = {{"plan_id", 9}, {"plan_name", "Velquin Renewal"}};
        sydney["rate"] = 2;
        Json london = line("gb-1", "\U0001F1EC\U0001F1E7 London-01-vless", "gb");
        london["tag"] = "Premium";
        london["unlock"] = {{"plan_id", 9}, {"plan_name", "Velquin Renewal"}};
        return std::vector<ShowcaseLine>{{relay, true},  {la, true},     {fra, true},
                                         {sg, true},     {seoul, false}, {sydney, false},
                                         {london, false}};
    }();
    return lines;
}

}  // namespace

// Both device slots are taken from the start, so a third installation is refused until a device is
// revoked or replaced.
FakeAccountSpec demoAccount() {
    FakeAccountSpec a;
    a.email = "demo@velquin.test";
    a.password = "demo-password";
    a.deviceLimit = 2;
    a.devices = {{101, "phone-installation", "mobile", "ios", "iPhone 15"},
                 {102, "office-installation", "desktop", "windows", "Office PC"}};
    return a;
}

FakeAccountSpec freeDailyAccount() {
    FakeAccountSpec a;
    a.email = "free@velquin.test";
    a.password = "demo-password";
    // subscription() picks its branch by this text. It also keeps initialPlan from giving the
    // account a paid plan.
    a.plan = "free-daily";
    return a;
}

FakeAccountSpec noPlanAccount() {
    FakeAccountSpec a;
    a.email = "noplan@velquin.test";
    a.password = "demo-password";
    a.plan = "none";
    return a;
}

// Everything the routes share. The helpers below don't lock; they expect the caller to hold mutex,
// as the route wrappers do. The constructor of FakeAccounts uses them without it, before any route
// exists. Routes capture a shared_ptr to this object, so it lives on while they do.
struct FakeAccounts::State {
    // Filled by position as spec, token and held plan in several places, so the order of these
    // three fields matters and new ones belong after them.
    struct Account {
        FakeAccountSpec spec;
        std::string subscriptionToken;
        // The paid plan held and its expiry; paid orders move it.
        std::optional<HeldPlan> held;
        // Fields set through /__control/account, laid over the subscription.
        Json overrides = Json::object();
        bool failSync = false;
        bool unlimitedDevices = false;
    };
    // One device can have several sessions: signing in again from the same installation adds a
    // token and leaves the older one valid.
    struct Session {
        std::string email;
        int64_t deviceId = 0;
    };
    // One QR sign-in. It goes from pending to scanned, approved and consumed, or ends as cancelled
    // or expired. The computer proves itself with pollSecret and the phone with scanSecret, so a
    // scanned code alone can't fetch the session. email and revoke are filled in when the phone
    // confirms.
    struct Grant {
        std::string scanSecret;
        std::string pollSecret;
        std::string state = "pending";
        Json desktop;
        std::vector<int64_t> revoke;
        std::string email;
        int64_t expiresAt = 0;
    };
    // Keeps the refused sign-in's whole request, so that the replace route can finish it without
    // asking for credentials again.
    struct Ticket {
        std::string email;
        Json fields;
    };
    struct Google {
        std::string codeChallenge;
        std::string flow;
    };

    // Must stay declared above termStart, whose initialiser calls now() and so reads this
    // reference. The clock belongs to the caller and has to outlive the State.
    const base::Clock& clock;
    // When the accounts' paid term began: a term ends on a fixed date, not a moving one.
    const int64_t termStart = now();
    // Not recursive: code that holds it must not call the callbacks given to the other route
    // modules, since they lock it again.
    mutable std::mutex mutex;
    std::string origin;
    std::map<std::string, Account> accounts;  // lower-case e-mail
    std::map<std::string, Session> sessions;  // whole Authorization value
    std::map<std::string, Grant> grants;
    std::map<std::string, Ticket> tickets;
    std::map<std::string, Google> google;
    // The order counts: the catalog route numbers these from 1, so hk-1 has the plan's rank and
    // the other two rank above it.
    std::vector<Line> lines = {{"hk-1", "Hong Kong 01", "hk"},
                               {"jp-1", "Tokyo 01", "jp"},
                               {"sg-1", "Singapore 01", "sg", true}};
    std::shared_ptr<LineEndpoints> endpoints = std::make_shared<LineEndpoints>();
    bool showcase = false;
    // Ids for new devices start above the seeded 101 and 102. Sessions refer to devices by id
    // alone, so an id must not be used twice.
    int64_t nextDevice = 500;
    // Sign-in switches: the public options, the last code mailed per address, and what the
    // next Google exchange answers.
    Json signInOptions = {
        {"is_email_verify", 0}, {"is_captcha", 0}, {"google_login_desktop", {{"enabled", true}}}};
    std::map<std::string, std::string> mailCodes;  // lower-case e-mail
    // Good for one exchange: the Google sign-in takes it out once the request's challenge and
    // verifier have been accepted.
    std::string nextGoogle;
    // Picture switches (/__control/sign-in): grants fail to be made, the code every mail
    // carries, and new accounts that start with every device slot taken.
    bool qrCreateFails = false;
    // In seconds; applies to grants made after a change, not to open ones.
    int64_t qrLifetime = 300;
    std::string fixedMailCode;
    bool registerFull = false;

    explicit State(const base::Clock& c) : clock(c) {}

    // Seconds from the injected clock, so a test that moves the clock also moves expiries and the
    // daily reset.
    int64_t now() const { return clock.wallMillis() / 1000; }

    static Json parse(const OperatorRequest& r) {
        // Text that isn't JSON becomes an empty object. Handlers then read their defaults and
        // answer with their ordinary refusal, such as wrong credentials.
        return base::tryParseJson(r.body).value_or(Json::object());
    }

    // Finds the account whatever the case of the address or the blanks around it, or returns null.
    // The pointer goes into a std::map node, so it stays valid when other accounts are added.
    Account* accountOf(const std::string& email) {
        auto it = accounts.find(QString::fromStdString(email).trimmed().toLower().toStdString());
        return it == accounts.end() ? nullptr : &it->second;
    }

    // The key is the whole header value with its "Bearer " prefix, just as signIn handed it out.
    // Null means there is no such session; callers then answer with sessionInvalid.
    Session* sessionOf(const OperatorRequest& r) {
        auto h = r.headers.find("authorization");
        if (h == r.headers.end())
            return nullptr;
        auto it = sessions.find(h->second);
        return it == sessions.end() ? nullptr : &it->second;
    }

    static OperatorResponse sessionInvalid() {
        return failure(401, "SESSION_INVALID", "Your session has ended");
    }

    // A device counts as online while any session refers to it. After a logout it stays in the
    // list as offline and keeps its slot.
    Json deviceJson(const FakeDevice& d, int64_t current) const {
        bool online = false;
        for (const auto& [token, s] : sessions)
            online = online || s.deviceId == d.id;
        return {{"id", d.id},
                {"type", d.type},
                {"platform", d.platform},
                {"model", d.model},
                {"is_current", d.id == current},
                {"status", online ? "online" : "offline"},
                {"last_active_at", now()}};
    }

    // The device list as the client shows it. current is the id of the asking session's device, or
    // 0 when the request has none, so that no entry is marked current.
    Json summary(const Account& a, int64_t current) const {
        Json devices = Json::array();
        for (const auto& d : a.spec.devices)
            devices.push_back(deviceJson(d, current));
        const auto used = static_cast<int64_t>(a.spec.devices.size());
        return {{"limit", a.spec.deviceLimit},
                {"unlimited", a.unlimitedDevices},
                {"used", used},
                {"remaining", std::max<int64_t>(0, a.spec.deviceLimit - used)},
                {"server_time", now()},
                {"heartbeat_seconds", 3},
                {"devices", devices}};
    }

    // Frees the slot and ends the sessions on it together; a session left behind would still pass
    // sessionOf. The caller's own session may be among them, so a Session pointer taken earlier
    // must not be used afterwards.
    void removeDevice(Account& a, int64_t id) {
        std::erase_if(a.spec.devices, [&](const FakeDevice& d) { return d.id == id; });
        std::erase_if(sessions, [&](const auto& s) { return s.second.deviceId == id; });
    }

    // Whether the computer of a QR grant gets a slot once `revoke` is signed out: it has one
    // already, the account has no limit, or enough devices leave.
    bool roomForDesktop(const Account& a, const Json& desktop,
                        const std::vector<int64_t>& revoke) const {
        // Only counts and removes nothing; the exchange does the removing. With a limit of 2 and
        // devices 101 and 102, revoking 102 leaves one staying and there is room, while revoking
        // nothing leaves two and there is none.
        const std::string installation = desktop.value("installation_id", "");
        int64_t staying = 0;
        for (const auto& d : a.spec.devices) {
            if (!installation.empty() && d.installationId == installation)
                return true;
            // Adds 1 for each device that isn't on the revoke list.
            staying += std::find(revoke.begin(), revoke.end(), d.id) == revoke.end();
        }
        return a.unlimitedDevices || staying < a.spec.deviceLimit;
    }

    // A session for the installation in `fields`, or the device-limit refusal.
    OperatorResponse signIn(Account& a, const Json& fields) {
        // A known installation gets its old slot back, even on a full account. An empty id matches
        // nothing, so a client that sends none takes a new slot on each sign-in.
        const std::string installation = fields.value("installation_id", "");
        FakeDevice* device = nullptr;
        for (auto& d : a.spec.devices) {
            if (!installation.empty() && d.installationId == installation)
                device = &d;
        }
        if (!device) {
            if (static_cast<int64_t>(a.spec.devices.size()) >= a.spec.deviceLimit) {
                const std::string ticket = "ticket-" + randomHex(12);
                // The ticket remembers the request, and the refusal carries the device list with
                // it. The client lets the user pick devices to sign out and sends both to the
                // replace route.
                tickets[ticket] = {a.spec.email, fields};
                // No device is signed in yet, hence 0 for the current one.
                Json data = summary(a, 0);
                data["login_ticket"] = ticket;
                data["ticket_expires_at"] = now() + 600;
                return failure(403, "DEVICE_LIMIT_EXCEEDED",
                               "This account has reached its device limit", data);
            }
            FakeDevice d;
            d.id = nextDevice++;
            d.installationId = installation;
            d.platform = fields.value("platform", "windows");
            // Whatever isn't windows counts as mobile.
            d.type = d.platform == "windows" ? "desktop" : "mobile";
            d.model = fields.value("model", "Desktop");
            a.spec.devices.push_back(d);
            // Taken only after push_back, which may move the vector's elements and would leave an
            // earlier pointer dangling.
            device = &a.spec.devices.back();
        }
        const std::string token = "Bearer " + randomHex(24);
        // Stored in the lower-case form the accounts are keyed by, so later requests find the
        // account again.
        sessions[token] = {QString::fromStdString(a.spec.email).toLower().toStdString(),
                           device->id};
        return OperatorResponse::envelope(
            {{"auth_data", token}, {"device_id", device->id}, {"expires_at", now() + 86400}});
    }

    // The plan an account of `spec` starts with: the paid term began when the double did.
    std::optional<HeldPlan> initialPlan(const FakeAccountSpec& spec) const {
        // Free accounts and those without a plan hold nothing until a paid order is settled for
        // them.
        if (spec.plan != "paid")
            return std::nullopt;
        // An expired account's term ended a minute before the double started; otherwise it has 30
        // days, or 2592000 seconds, from the start.
        return HeldPlan{7, "Velquin Pro",
                        spec.status == "expired" ? termStart - 60 : termStart + 30 * 86400};
    }

    // Builds the paid answer first, lets the free and the empty plan overwrite what differs, and
    // lays the overrides on last so that a control request wins over both.
    Json subscription(const Account& a) const {
        int64_t used = 3'000'000'000;
        const HeldPlan held = a.held.value_or(HeldPlan{7, "Velquin Pro", termStart + 30 * 86400});
        // An exhausted account's allowance equals its usage, 3 GB of 3 GB, so nothing remains;
        // others have 100 GB.
        const int64_t total = a.spec.status == "exhausted" ? used : 100'000'000'000;
        Json out = {{"email", a.spec.email},
                    {"is_free", false},
                    {"plan", {{"name", held.name}, {"level", 1}, {"reset_traffic_method", 0}}},
                    {"plan_id", held.planId},
                    {"u", 1'000'000'000},
                    {"d", used - 1'000'000'000},
                    {"transfer_enable", total},
                    {"expired_at", held.expiresAt},
                    {"subscribe_url", origin + "/sub/" + a.subscriptionToken},
                    {"advanced_features_enabled", a.spec.advancedFeatures},
                    {"socks5_chain_enabled", a.spec.socks5Chain}};
        if (a.spec.plan == "free-daily") {
            // 1 GB a day, reset at the next midnight (UTC) from now.
            out["is_free"] = true;
            out["plan"] = {{"name", "Free"}, {"level", 0}, {"reset_traffic_method", 5}};
            out["plan_id"] = 1;
            out["u"] = 150'000'000;
            out["d"] = 250'000'000;
            out["transfer_enable"] = 1'073'741'824;
            // Whole days since the epoch, plus one. At 100000 seconds that is day 1, so the reset
            // is at 172800; exactly on midnight it is a full day ahead.
            out["next_reset_at"] = (now() / 86400 + 1) * 86400;
        } else if (a.spec.plan == "none") {
            // No plan is shown by the absent plan object together with a null id and expiry, not
            // by empty text.
            out.erase("plan");
            out["plan_id"] = nullptr;
            out["u"] = 0;
            out["d"] = 0;
            out["transfer_enable"] = 0;
            out["expired_at"] = nullptr;
        }
        for (const auto& [key, value] : a.overrides.items()) {
            if (key == "plan_name") {
                // The name sits inside the plan object, so an account without a plan first gets
                // one, and an id along with it. The other overrides are top-level fields and
                // replace what is there.
                if (!out.contains("plan") || !out["plan"].is_object())
                    out["plan"] = {{"level", 1}, {"reset_traffic_method", 0}};
                out["plan"]["name"] = value;
                if (out["plan_id"].is_null())
                    out["plan_id"] = 7;
            } else {
                out[key] = value;
            }
        }
        return out;
    }

    // The subscription as a Clash profile: one local socks5 proxy for each line, one select group
    // over all of them and a single catch-all rule. Names come from the current lines, so a rename
    // shows up at the next download.
    std::string profileText() const {
        std::string names;
        std::string proxies;
        auto entry = [this](const std::string& name, const std::string& key, bool down) {
            return "  - {name: \"" + name + "\", type: socks5, server: 127.0.0.1, port: " +
                   std::to_string(endpoints->portFor(key, down)) + "}\n";
        };
        for (const auto& l : lines) {
            proxies += entry(l.name, l.key, l.down);
            // Builds the group's list as "Hong Kong 01", "Tokyo 01" and so on, with no comma
            // before the first.
            names += (names.empty() ? "\"" : ", \"") + l.name + "\"";
        }
        // The conditional makes a temporary vector, which the loop keeps alive until it ends.
        for (const ShowcaseLine& l : showcase ? showcaseLines() : std::vector<ShowcaseLine>{}) {
            if (!l.inProfile)
                continue;
            const std::string name = l.entry["name"].get<std::string>();
            proxies += entry(name, l.entry["key"].get<std::string>(), false);
            // Starts with a comma without checking, as the base lines have already put names in
            // the list.
            names += ", \"" + name + "\"";
        }
        return "proxies:\n" + proxies +
               "proxy-groups:\n  - {name: Proxy, type: select, proxies: [" + names +
               "]}\nrules:\n  - MATCH,Proxy\n";
    }

    static std::string lower(const std::string& email) {
        return QString::fromStdString(email).trimmed().toLower().toStdString();
    }

    // Mailed codes, registration with its checks, the password reset and the switches.
    void installSignIn(FakeOperator& op, const std::shared_ptr<State>& self) {
        // Wraps a handler so that it runs with the mutex held from its first read to its answer.
        // Each route keeps its own shared_ptr, while op is only used during installation.
        auto on = [&op, self](const std::string& method, const std::string& path, auto fn) {
            op.route(method, path, [self, fn](const OperatorRequest& r) {
                std::lock_guard lock(self->mutex);
                return fn(*self, r);
            });
        };
        on("POST", "/api/v1/passport/comm/sendEmailVerify", [](State& s, const OperatorRequest& r) {
            const std::string email = lower(parse(r).value("email", ""));
            // An address without an account gets a code all the same, since registration needs one
            // before the account exists.
            if (email.find('@') == std::string::npos)
                return failure(400, "EMAIL_INVALID", "Enter a valid email address.");
            // 8 hex digits reduced to a number below a million and padded to six digits: 0000002a
            // is 42 and gives "000042". A new code replaces the address's previous one, and a
            // fixed code set by the control route wins.
            const uint64_t n = std::stoull(randomHex(4), nullptr, 16) % 1'000'000;
            s.mailCodes[email] =
                !s.fixedMailCode.empty()
                    ? s.fixedMailCode
                    : QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')).toStdString();
            return OperatorResponse::envelope(true);
        });
        on("POST", "/api/v1/passport/auth/forget", [](State& s, const OperatorRequest& r) {
            const Json body = parse(r);
            const std::string email = lower(body.value("email", ""));
            auto code = s.mailCodes.find(email);
            // An address that was never mailed a code and a wrong code get the same answer.
            if (code == s.mailCodes.end() || code->second != body.value("email_code", ""))
                return failure(400, "EMAIL_CODE_INVALID", "The email code is not valid");
            Account* a = s.accountOf(email);
            if (!a)
                return failure(400, "EMAIL_UNKNOWN", "No account uses this email address");
            a->spec.password = body.value("password", "");
            // Used up only once the password has changed, so a refusal above leaves the code valid
            // for another try.
            s.mailCodes.erase(code);
            return OperatorResponse::envelope(true);
        });
        on("POST", "/api/v1/passport/app/register", [](State& s, const OperatorRequest& r) {
            const Json body = parse(r);
            const std::string email = body.value("email", "");
            if (s.accountOf(email))
                return failure(400, "EMAIL_TAKEN", "This e-mail address is already registered");
            const std::string invite = body.value("invite_code", "");
            // Leaving the invitation out is fine; a code that is given has to be the one known
            // value.
            if (!invite.empty() && invite != "FRIEND1") {
                OperatorResponse bad =
                    failure(422, "VALIDATION_FAILED", "The invitation code is not valid");
                Json out = Json::object();
                out["code"] = "VALIDATION_FAILED";
                out["message"] = "The invitation code is not valid";
                out["errors"] = {{"invite_code", Json::array({"Unknown invitation code"})}};
                // Replaces the body made by failure(), keeping its status, because field errors go
                // in a top-level errors member that failure() has no place for.
                bad.body = base::dumpCompact(out);
                return bad;
            }
            // The code is used only by a registration that passes every check.
            if (s.signInOptions.value("is_email_verify", 0) == 1) {
                auto code = s.mailCodes.find(lower(email));
                if (code == s.mailCodes.end() || code->second != body.value("email_code", ""))
                    return failure(400, "EMAIL_CODE_INVALID", "The email code is not valid");
                s.mailCodes.erase(code);
            }
            FakeAccountSpec spec;
            spec.email = email;
            spec.password = body.value("password", "");
            // One slot, already taken by another computer: the signIn below then refuses with a
            // ticket, which shows a device-limit answer right after registering.
            if (s.registerFull) {
                spec.deviceLimit = 1;
                spec.devices = {
                    {s.nextDevice++, "old-installation", "desktop", "windows", "Old PC"}};
            }
            const std::string key = lower(email);
            // The account exists from here on, even when signIn refuses. Registering the address
            // again then says it is taken, and the ticket is the way to go on.
            s.accounts[key] = {spec, randomHex(16), s.initialPlan(spec)};
            return s.signIn(s.accounts[key], body);
        });
        on("POST", "/api/v1/passport/app/google/login", [](State& s, const OperatorRequest& r) {
            const Json body = parse(r);
            auto it = s.google.find(body.value("challenge", ""));
            // An unknown challenge and a missing code get the same answer, and the pending switch
            // is not used up.
            if (it == s.google.end() || body.value("code", "").empty())
                return failure(400, "GOOGLE_INVALID", "Google sign-in could not be verified");
            // The PKCE check: the hash of the verifier sent now must equal the challenge stored
            // when the flow began. A client that didn't start the flow doesn't know the verifier.
            if (base64Url(sha256(body.value("code_verifier", ""))) != it->second.codeChallenge)
                return failure(400, "GOOGLE_INVALID", "Google sign-in could not be verified");
            // Reads the switch and clears it in one step, so the following exchange is an ordinary
            // one.
            const std::string next = std::exchange(s.nextGoogle, std::string());
            // The challenge goes too, so a retry has to start a new authorisation.
            if (next == "401" || next == "410") {
                s.google.erase(it);
                return failure(std::stoi(next), "GOOGLE_EXPIRED", "The authorisation expired");
            }
            // There is no real Google identity here: the demo account signs in, or the first
            // account in key order when it is absent. At least one account must exist.
            Account* a = s.accountOf("demo@velquin.test");
            if (!a)
                a = &s.accounts.begin()->second;
            // Entered when the switch asks for verification or the client sends a code. The switch
            // always gets the request for a code; otherwise the mailed code has to match, or the
            // request is repeated.
            if (next == "requires_email_verification" ||
                (body.contains("email_code") && !body.value("email_code", "").empty())) {
                auto code = s.mailCodes.find(lower(a->spec.email));
                if (next == "requires_email_verification" || code == s.mailCodes.end() ||
                    code->second != body.value("email_code", ""))
                    return OperatorResponse::envelope(
                        {{"requires_email_verification", true}, {"email", a->spec.email}});
                s.mailCodes.erase(code);
            }
            s.google.erase(it);
            // Lowers the limit to the devices already there, so an installation without a slot is
            // refused; a known one still signs in. The lower limit stays after this exchange.
            if (next == "device_limit")
                a->spec.deviceLimit = int64_t(a->spec.devices.size());
            OperatorResponse out = s.signIn(*a, body);
            // The flag is added to the finished answer, since signIn doesn't know about new users.
            // A refusal is passed on unchanged.
            if (next == "is_new_user" && out.status == 200) {
                Json j = base::tryParseJson(out.body).value_or(Json::object());
                j["data"]["is_new_user"] = true;
                out.body = base::dumpCompact(j);
            }
            return out;
        });
        // {"is_email_verify", "is_captcha", "google_login_desktop"}, laid over the options.
        on("POST", "/__control/options", [](State& s, const OperatorRequest& r) {
            const Json body = parse(r);
            // Only these options can be set. Those not sent keep their value, and other members of
            // the body are ignored.
            for (const char* key : {"is_email_verify", "is_captcha", "google_login_desktop"}) {
                if (body.contains(key))
                    s.signInOptions[key] = body[key];
            }
            return OperatorResponse::envelope(true);
        });
        // The last code mailed to ?email=…
        on("GET", "/__control/mail", [](State& s, const OperatorRequest& r) {
            // The target still holds the query in its encoded form. FullyDecoded turns "%40" back
            // into "@", without which the address would not match its key.
            const QUrlQuery q(QUrl(QString::fromStdString(r.target)).query());
            auto it = s.mailCodes.find(
                lower(q.queryItemValue("email", QUrl::FullyDecoded).toStdString()));
            if (it == s.mailCodes.end())
                return OperatorResponse::error(404, "NOT_FOUND", "No code was mailed");
            return OperatorResponse::envelope({{"code", it->second}});
        });
        // {"next": "requires_email_verification", "401", "410", "is_new_user" or
        // "device_limit"}: what the next Google exchange answers.
        on("POST", "/__control/google", [](State& s, const OperatorRequest& r) {
            // Leaving next out clears a switch that is still waiting.
            s.nextGoogle = parse(r).value("next", "");
            return OperatorResponse::envelope(true);
        });
    }

    // POST /__control/sign-in: {"qr": "scanned" | "expired"} moves every open grant on;
    // {"qr_create_fails", "register_full": bool}, {"qr_lifetime": seconds of new grants},
    // {"mail_code": "123456"} (empty: random again) and {"email", "device_limit"} change what
    // follows.
    void installSignInSwitches(FakeOperator& op, const std::shared_ptr<State>& self) {
        op.route("POST", "/__control/sign-in", [self](const OperatorRequest& r) {
            const Json body = parse(r);
            std::lock_guard lock(self->mutex);
            const std::string qr = body.value("qr", "");
            // Only open grants move. One that is approved, consumed, cancelled or expired keeps
            // its state.
            for (auto& [id, g] : self->grants) {
                if (g.state != "pending" && g.state != "scanned")
                    continue;
                if (qr == "scanned")
                    g.state = "scanned";
                if (qr == "expired") {
                    g.state = "expired";
                    // Brings the time in line with the state, as the status route looks at both
                    // and the answers carry the time.
                    g.expiresAt = self->now();
                }
            }
            // Each switch is applied only when it is present with the right type, so one request
            // can set several and leave the others alone.
            if (body.contains("qr_create_fails") && body["qr_create_fails"].is_boolean())
                self->qrCreateFails = body["qr_create_fails"].get<bool>();
            if (body.contains("qr_lifetime") && body["qr_lifetime"].is_number_integer())
                self->qrLifetime = body["qr_lifetime"].get<int64_t>();
            if (body.contains("register_full") && body["register_full"].is_boolean())
                self->registerFull = body["register_full"].get<bool>();
            if (body.contains("mail_code") && body["mail_code"].is_string())
                self->fixedMailCode = body["mail_code"].get<std::string>();
            // An unknown or missing address just skips this switch; the answer is a success either
            // way.
            if (Account* a = self->accountOf(body.value("email", ""));
                a && body.contains("device_limit") && body["device_limit"].is_number_integer())
                a->spec.deviceLimit = body["device_limit"].get<int64_t>();
            return OperatorResponse::envelope(true);
        });
    }

    // Registers the client's API first, then the control routes, and last the modules for orders,
    // notifications, support and rewards. The accounts have to be in place before this runs,
    // because each one's subscription path is registered by its token.
    void install(FakeOperator& op, const std::shared_ptr<State>& self) {
        auto on = [&op, self](const std::string& method, const std::string& path, auto fn) {
            op.route(method, "/api/v1/" + path, [self, fn](const OperatorRequest& r) {
                std::lock_guard lock(self->mutex);
                return fn(*self, r);
            });
        };
        on("POST", "passport/app/login", [](State& s, const OperatorRequest& r) {
            const Json body = parse(r);
            Account* a = s.accountOf(body.value("email", ""));
            // An unknown address and a wrong password get one answer, so it doesn't tell which
            // addresses exist.
            if (!a || a->spec.password != body.value("password", ""))
                return failure(400, "INVALID_CREDENTIALS", "Incorrect e-mail or password");
            return s.signIn(*a, body);
        });
        on("POST", "passport/app/register", [](State& s, const OperatorRequest& r) {
            const Json body = parse(r);
            const std::string email = body.value("email", "");
            if (s.accountOf(email))
                return failure(400, "EMAIL_TAKEN", "This e-mail address is already registered");
            FakeAccountSpec spec;
            spec.email = email;
            spec.password = body.value("password", "");
            const std::string key = QString::fromStdString(email).toLower().toStdString();
            s.accounts[key] = {spec, randomHex(16), s.initialPlan(spec)};
            return s.signIn(s.accounts[key], body);
        });
        on("POST", "passport/app/replace", [](State& s, const OperatorRequest& r) {
            const Json body = parse(r);
            auto it = s.tickets.find(body.value("login_ticket", ""));
            if (it == s.tickets.end())
                return failure(400, "TICKET_INVALID", "The sign-in ticket has expired");
            // Copied before the erase, which destroys the stored ticket. A ticket serves one
            // attempt: if the devices revoked below aren't enough, signIn refuses again and issues
            // a new one.
            const Ticket ticket = it->second;
            s.tickets.erase(it);
            Account* a = s.accountOf(ticket.email);
            if (!a)
                return failure(400, "TICKET_INVALID", "The sign-in ticket has expired");
            // Entries that aren't integers are passed over. With no list at all, sign-in is simply
            // tried again.
            if (const Json* ids = base::findMember(body, "revoke_device_ids");
                ids && ids->is_array())
                for (const auto& id : *ids)
                    if (id.is_number_integer())
                        s.removeDevice(*a, id.get<int64_t>());
            return s.signIn(*a, ticket.fields);
        });
        on("POST", "user/devices/logout", [](State& s, const OperatorRequest& r) {
            if (!s.sessionOf(r))
                return sessionInvalid();
            // Ends this session only. The device stays in the account and keeps its slot; the
            // revoke route is what frees one.
            s.sessions.erase(r.headers.at("authorization"));
            return OperatorResponse::envelope(true);
        });
        on("POST", "user/devices/heartbeat", [](State& s, const OperatorRequest& r) {
            if (!s.sessionOf(r))
                return sessionInvalid();
            // Records nothing: the device list takes online from the sessions and reports the
            // current time as last active.
            return OperatorResponse::envelope({{"server_time", s.now()}, {"heartbeat_seconds", 3}});
        });
        on("GET", "user/getSubscribe", [](State& s, const OperatorRequest& r) {
            Session* session = s.sessionOf(r);
            if (!session)
                return sessionInvalid();
            // Dereferenced without a check: signIn writes session addresses from existing
            // accounts, and accounts are not removed while the double runs.
            const Account& a = *s.accountOf(session->email);
            // Comes after the session check, so an ended session is reported as such even while
            // syncs are made to fail.
            if (a.failSync)
                return OperatorResponse::error(503, "SERVICE_UNAVAILABLE", "Service unavailable");
            return OperatorResponse::envelope(s.subscription(a));
        });
        on("GET", "user/app/catalog", [](State& s, const OperatorRequest& r) {
            if (!s.sessionOf(r))
                return sessionInvalid();
            Json lines = Json::array();
            int rank = 1;
            for (const auto& l : s.lines)
                lines.push_back({{"key", l.key},
                                 {"name", l.name},
                                 {"country_code", l.country},
                                 {"tag", "Fast"},
                                 {"rank", rank++},
                                 {"available", true}});
            // The fuller lines follow the base ones and bring their own rank and tag, so the
            // numbering above doesn't go on into them.
            if (s.showcase)
                for (const ShowcaseLine& l : showcaseLines())
                    lines.push_back(l.entry);
            return OperatorResponse::envelope(
                {{"status", "active"}, {"current", {{"rank", 1}}}, {"lines", lines}});
        });
        on("GET", "user/devices", [](State& s, const OperatorRequest& r) {
            Session* session = s.sessionOf(r);
            if (!session)
                return sessionInvalid();
            return OperatorResponse::envelope(
                s.summary(*s.accountOf(session->email), session->deviceId));
        });
        on("POST", "user/devices/revoke", [](State& s, const OperatorRequest& r) {
            Session* session = s.sessionOf(r);
            if (!session)
                return sessionInvalid();
            Account* a = s.accountOf(session->email);
            // A missing id becomes 0, which new devices are not given, and ends in the not-found
            // answer.
            const int64_t id = parse(r).value("device_id", int64_t(0));
            const size_t before = a->spec.devices.size();
            s.removeDevice(*a, id);
            // removeDevice reports nothing, so the number of devices before and after tells
            // whether it found one. session may be gone by now if the client revoked its own
            // device.
            if (a->spec.devices.size() == before)
                return failure(404, "DEVICE_NOT_FOUND", "No such device");
            return OperatorResponse::envelope(true);
        });
        on("POST", "passport/app/qr/create", [](State& s, const OperatorRequest& r) {
            if (s.qrCreateFails)
                return failure(503, "SERVICE_UNAVAILABLE", "QR sign-in is unavailable");
            const std::string id = "qr-" + randomHex(8);
            Grant g;
            g.scanSecret = randomHex(16);
            g.pollSecret = randomHex(16);
            // The whole request is kept. It serves later as the sign-in fields of the exchange,
            // and the phone is shown a few of them.
            g.desktop = parse(r);
            g.expiresAt = s.now() + s.qrLifetime;
            s.grants[id] = g;
            return OperatorResponse::envelope({{"qr_id", id},
                                               {"scan_secret", g.scanSecret},
                                               {"poll_secret", g.pollSecret},
                                               {"expires_at", g.expiresAt},
                                               {"poll_seconds", 1}});
        });
        // Finds the grant by id and checks the secret named by the caller. A wrong id and a wrong
        // secret both give null, so the answer doesn't tell them apart. A missing secret reads as
        // empty text and never equals the 32 characters of a real one.
        auto grantBy = [](State& s, const Json& body, const char* secret) -> Grant* {
            auto it = s.grants.find(body.value("qr_id", ""));
            if (it == s.grants.end())
                return nullptr;
            const std::string expected = std::string(secret) == "poll_secret"
                                             ? it->second.pollSecret
                                             : it->second.scanSecret;
            return body.value(secret, "") == expected ? &it->second : nullptr;
        };
        auto statusOf = [](const Grant& g) {
            return OperatorResponse::envelope({{"state", g.state}, {"expires_at", g.expiresAt}});
        };
        on("POST", "passport/app/qr/status",
           [grantBy, statusOf](State& s, const OperatorRequest& r) {
               Grant* g = grantBy(s, parse(r), "poll_secret");
               if (!g)
                   return failure(400, "QR_CREDENTIAL_INVALID", "Unknown QR sign-in");
               // Time alone can expire a grant: the stored state may still say pending once the
               // clock has reached expiresAt, so both are checked.
               if (g->state == "expired" || s.now() >= g->expiresAt)
                   return failure(410, "GRANT_EXPIRED", "This QR code has expired");
               return statusOf(*g);
           });
        on("POST", "passport/app/qr/cancel",
           [grantBy, statusOf](State& s, const OperatorRequest& r) {
               Grant* g = grantBy(s, parse(r), "poll_secret");
               if (!g)
                   return failure(400, "QR_CREDENTIAL_INVALID", "Unknown QR sign-in");
               // The exchange needs the approved state, so it refuses a cancelled grant.
               g->state = "cancelled";
               return statusOf(*g);
           });
        on("POST", "passport/app/qr/exchange", [grantBy](State& s, const OperatorRequest& r) {
            Grant* g = grantBy(s, parse(r), "poll_secret");
            if (!g)
                return failure(400, "QR_CREDENTIAL_INVALID", "Unknown QR sign-in");
            // Checked ahead of the general conflict, so a second exchange is told that the code
            // was used and not that it lacks approval.
            if (g->state == "consumed")
                return failure(409, "GRANT_USED", "This QR code was already used");
            if (g->state != "approved")
                return failure(409, "QR_STATE_CONFLICT", "This QR code is not approved");
            Account* a = s.accountOf(g->email);
            // The devices chosen on the phone are signed out only now, when the computer comes for
            // its session. A confirmed grant that is never exchanged costs nobody a slot.
            for (int64_t id : g->revoke)
                s.removeDevice(*a, id);
            // Room was checked at confirmation, but other devices may have signed in since, so the
            // limit can still refuse here.
            OperatorResponse out = s.signIn(*a, g->desktop);
            if (out.status == 200)
                g->state = "consumed";
            else
                out = failure(403, "DEVICE_LIMIT_EXCEEDED",
                              "Choose a device to sign out on your phone");
            return out;
        });
        on("POST", "passport/app/qr/scan-status",
           [grantBy, statusOf](State& s, const OperatorRequest& r) {
               Grant* g = grantBy(s, parse(r), "scan_secret");
               if (!g)
                   return failure(400, "QR_CREDENTIAL_INVALID", "Unknown QR sign-in");
               return statusOf(*g);
           });
        on("POST", "user/devices/qr/scan", [grantBy](State& s, const OperatorRequest& r) {
            Session* session = s.sessionOf(r);
            if (!session)
                return sessionInvalid();
            Grant* g = grantBy(s, parse(r), "scan_secret");
            if (!g)
                return failure(400, "QR_CREDENTIAL_INVALID", "Unknown QR sign-in");
            g->state = "scanned";
            // The phone sees only what describes the computer; the other fields, such as its
            // installation id, are left out.
            Json desktop = Json::object();
            for (const char* k : {"platform", "model", "os_version", "app_version"})
                desktop[k] = g->desktop.value(k, "");
            return OperatorResponse::envelope(
                {{"state", g->state},
                 {"expires_at", g->expiresAt},
                 {"desktop", desktop},
                 {"device_summary", s.summary(*s.accountOf(session->email), session->deviceId)}});
        });
        on("POST", "user/devices/qr/confirm",
           [grantBy, statusOf](State& s, const OperatorRequest& r) {
               Session* session = s.sessionOf(r);
               if (!session)
                   return sessionInvalid();
               const Json body = parse(r);
               Grant* g = grantBy(s, body, "scan_secret");
               if (!g)
                   return failure(400, "QR_CREDENTIAL_INVALID", "Unknown QR sign-in");
               // Collected before the check, so that the room is judged as it will be once these
               // devices have gone.
               std::vector<int64_t> revoke;
               if (const Json* ids = base::findMember(body, "revoke_device_ids");
                   ids && ids->is_array())
                   for (const auto& id : *ids)
                       if (id.is_number_integer())
                           revoke.push_back(id.get<int64_t>());
               Account* a = s.accountOf(session->email);
               // A refusal leaves the grant as it was, so the phone can confirm again with more
               // devices to sign out. The summary gives it the current list.
               if (!s.roomForDesktop(*a, g->desktop, revoke))
                   return failure(403, "DEVICE_LIMIT_EXCEEDED",
                                  "Choose a device to sign out for the computer",
                                  Json{{"device_summary", s.summary(*a, session->deviceId)}});
               g->state = "approved";
               // The computer will sign in to the account of the phone that confirmed, not to one
               // it named itself.
               g->email = session->email;
               g->revoke = std::move(revoke);
               return statusOf(*g);
           });
        on("POST", "user/devices/qr/cancel",
           [grantBy, statusOf](State& s, const OperatorRequest& r) {
               if (!s.sessionOf(r))
                   return sessionInvalid();
               Grant* g = grantBy(s, parse(r), "scan_secret");
               if (!g)
                   return failure(400, "QR_CREDENTIAL_INVALID", "Unknown QR sign-in");
               g->state = "cancelled";
               return statusOf(*g);
           });
        on("POST", "passport/app/google/challenge", [](State& s, const OperatorRequest& r) {
            const Json body = parse(r);
            const std::string challenge = randomHex(32);
            // The stored code challenge is what the login route later compares the verifier's hash
            // with; the random challenge is its key and comes back in that request.
            s.google[challenge] = {body.value("code_challenge", ""), body.value("flow", "login")};
            QUrlQuery q;
            q.addQueryItem("client_id", "velquin-fake.apps.googleusercontent.com");
            q.addQueryItem("response_type", "code");
            // The same random value travels as the OAuth state, so the client can tie the redirect
            // to the flow it started.
            q.addQueryItem("state", QString::fromStdString(challenge));
            q.addQueryItem("redirect_uri", QString::fromStdString(body.value("redirect_uri", "")));
            q.addQueryItem("code_challenge",
                           QString::fromStdString(body.value("code_challenge", "")));
            q.addQueryItem("code_challenge_method", "S256");
            QUrl url("https://accounts.google.com/o/oauth2/v2/auth");
            url.setQuery(q);
            return OperatorResponse::envelope(
                {{"challenge", challenge},
                 {"authorization_url", url.toString(QUrl::FullyEncoded).toStdString()}});
        });
        on("POST", "passport/app/google/login", [](State& s, const OperatorRequest& r) {
            const Json body = parse(r);
            auto it = s.google.find(body.value("challenge", ""));
            if (it == s.google.end() || body.value("code", "").empty())
                return failure(400, "GOOGLE_INVALID", "Google sign-in could not be verified");
            const std::string verifier = body.value("code_verifier", "");
            if (base64Url(sha256(verifier)) != it->second.codeChallenge)
                return failure(400, "GOOGLE_INVALID", "Google sign-in could not be verified");
            s.google.erase(it);
            Account* a = s.accountOf("demo@velquin.test");
            if (!a)
                a = &s.accounts.begin()->second;
            return s.signIn(*a, body);
        });
        on("GET", "guest/comm/config", [](State& s, const OperatorRequest&) {
            // Takes the channels' own mutex while this State's is held. The channel routes don't
            // lock this one, so the two can't block each other.
            const std::optional<Json> channels = fakeAboutChannels();
            if (!channels)
                return OperatorResponse::error(503, "UNAVAILABLE", "Service unavailable");
            return OperatorResponse::envelope(
                {{"is_email_verify", s.signInOptions["is_email_verify"]},
                 {"is_captcha", s.signInOptions["is_captcha"]},
                 {"google_login_desktop", s.signInOptions["google_login_desktop"]},
                 {"about_channels", *channels}});
        });
        installAboutChannelRoutes(op);
        // Test switches: an account's plan name, counters, allowance, expiry, reset time and
        // status, the plan's features, a failing sync, or no device limit ({"email",
        // "plan_name", "u", "d", "transfer_enable", "expired_at", "next_reset_at", "status",
        // "fail_sync", "advanced_features_enabled", "socks5_chain_enabled", "devices_unlimited"}).
        op.route("POST", "/__control/account", [self](const OperatorRequest& r) {
            const Json body = parse(r);
            std::lock_guard lock(self->mutex);
            Account* a = self->accountOf(body.value("email", ""));
            if (!a)
                return OperatorResponse::error(404, "NOT_FOUND", "No such account");
            // Stored as sent, null included, and laid over the subscription until changed. Fields
            // not in the request keep their override.
            for (const char* key :
                 {"plan_name", "u", "d", "transfer_enable", "expired_at", "next_reset_at"}) {
                if (body.contains(key))
                    a->overrides[key] = body[key];
            }
            // A paid plan's name and expiry are the plan's own, so paid orders move them on.
            if (a->held) {
                if (body.contains("plan_name") && body["plan_name"].is_string()) {
                    a->held->name = body["plan_name"].get<std::string>();
                    // Removed again from the overrides: left there, it would go on hiding the name
                    // that a later order gives the plan.
                    a->overrides.erase("plan_name");
                }
                if (body.contains("expired_at") && body["expired_at"].is_number_integer()) {
                    a->held->expiresAt = body["expired_at"].get<int64_t>();
                    // Same reason as the name. A value that isn't an integer, such as null, stays
                    // an override instead.
                    a->overrides.erase("expired_at");
                }
            }
            if (body.contains("status") && body["status"].is_string()) {
                a->spec.status = body["status"].get<std::string>();
                // Status and date have to agree, so the term is pulled back to a minute ago unless
                // it ended even earlier.
                if (a->spec.status == "expired" && a->held)
                    a->held->expiresAt = std::min(a->held->expiresAt, self->now() - 60);
            }
            if (body.contains("fail_sync") && body["fail_sync"].is_boolean())
                a->failSync = body["fail_sync"].get<bool>();
            if (body.contains("advanced_features_enabled") &&
                body["advanced_features_enabled"].is_boolean())
                a->spec.advancedFeatures = body["advanced_features_enabled"].get<bool>();
            if (body.contains("socks5_chain_enabled") && body["socks5_chain_enabled"].is_boolean())
                a->spec.socks5Chain = body["socks5_chain_enabled"].get<bool>();
            if (body.contains("devices_unlimited") && body["devices_unlimited"].is_boolean())
                a->unlimitedDevices = body["devices_unlimited"].get<bool>();
            return OperatorResponse::envelope(true);
        });
        // Switches the fuller catalog on (for pictures of the lines page).
        op.route("POST", "/__control/showcase-lines", [self](const OperatorRequest&) {
            std::lock_guard lock(self->mutex);
            // There is no way back: the fuller catalog stays on as long as this State lives.
            self->showcase = true;
            return OperatorResponse::envelope(true);
        });
        // Test switches for a double in its own process: the service renames a line.
        op.route("POST", "/__control/lines", [self](const OperatorRequest& r) {
            const Json body = parse(r);
            std::lock_guard lock(self->mutex);
            // The key stays, and with it the line's port. An unknown key changes nothing and still
            // succeeds, and a missing name keeps the old one.
            for (auto& l : self->lines) {
                if (l.key == body.value("key", ""))
                    l.name = body.value("name", l.name);
            }
            return OperatorResponse::envelope(true);
        });
        // The callbacks below hold the State weakly and lock the pointer on each call. Once the
        // State is gone they answer as if there were no account or session.
        auto weak = std::weak_ptr<State>(self);
        AccountPlans plans;
        plans.held = [weak](const std::string& email) -> std::optional<HeldPlan> {
            auto s = weak.lock();
            if (!s)
                return std::nullopt;
            std::lock_guard lock(s->mutex);
            const Account* a = s->accountOf(email);
            // Both conditions count, so a free account shows no plan to the order routes.
            return a && a->spec.plan == "paid" ? a->held : std::nullopt;
        };
        // The order routes call this to hand over the plan an order has paid for. It locks the
        // mutex itself, so it can't be called from a handler of this State.
        plans.settle = [weak](const std::string& email, const HeldPlan& plan) {
            auto s = weak.lock();
            if (!s)
                return;
            std::lock_guard lock(s->mutex);
            Account* a = s->accountOf(email);
            if (!a)
                return;
            // A free account or one without a plan holds a paid plan from now on.
            a->spec.plan = "paid";
            a->held = plan;
            // Overrides set earlier by a control request would otherwise cover the new plan's name
            // and expiry in the subscription.
            a->overrides.erase("plan_name");
            a->overrides.erase("expired_at");
            // Only a plan that reaches past the present revives an expired account; other
            // statuses, such as exhausted, stay as they are.
            if (a->spec.status == "expired" && plan.expiresAt > s->now())
                a->spec.status = "active";
        };
        installOrderRoutes(
            op,
            [weak](const OperatorRequest& r) {
                auto s = weak.lock();
                if (!s)
                    return std::optional<std::string>();
                std::lock_guard lock(s->mutex);
                // Lets the order routes learn who is asking without seeing the sessions: the
                // lower-case address, or nullopt when the request has no valid session.
                const Session* session = s->sessionOf(r);
                return session ? std::optional<std::string>(session->email) : std::nullopt;
            },
            std::move(plans), clock);
        installNotificationRoutes(
            op, [weak = std::weak_ptr<State>(self)](const OperatorRequest& r) {
                auto s = weak.lock();
                if (!s)
                    return std::optional<std::string>();
                std::lock_guard lock(s->mutex);
                const Session* session = s->sessionOf(r);
                return session ? std::optional<std::string>(session->email) : std::nullopt;
            });
        installSupportRoutes(op, [weak = std::weak_ptr<State>(self)](const OperatorRequest& r) {
            auto s = weak.lock();
            if (!s)
                return std::optional<std::string>();
            std::lock_guard lock(s->mutex);
            const Session* session = s->sessionOf(r);
            return session ? std::optional<std::string>(session->email) : std::nullopt;
        });
        op.route("GET", "/sub",
                 [](const OperatorRequest&) { return failure(404, "NOT_FOUND", "Not found"); });
        // One route for each token known at this moment, which is why restored tokens have to be
        // in place before. The token in the path is the only credential checked; no session is
        // needed.
        for (const auto& [key, account] : accounts) {
            const std::string path = "/sub/" + account.subscriptionToken;
            op.route("GET", path, [self](const OperatorRequest&) {
                std::lock_guard lock(self->mutex);
                OperatorResponse out;
                out.contentType = "text/yaml; charset=utf-8";
                // Built anew for each request, so renamed lines and the fuller catalog show
                // without registering the route again.
                out.body = self->profileText();
                // Fixed figures in the usual subscription header, equal to what subscription()
                // reports for an active paid account: 1 GB up, 2 GB down, 100 GB in all.
                out.headers.push_back({"subscription-userinfo",
                                       "upload=1000000000; download=2000000000; "
                                       "total=100000000000"});
                return out;
            });
        }
        installRewardRoutes(op, [weak = std::weak_ptr<State>(self)](const OperatorRequest& r) {
            auto s = weak.lock();
            if (!s)
                return std::optional<std::string>();
            std::lock_guard lock(s->mutex);
            const Session* session = s->sessionOf(r);
            return session ? std::optional<std::string>(session->email) : std::nullopt;
        });
    }
};

namespace {

// The saved form of a device. Unlike deviceJson it includes the installation id, without which a
// restart would make a returning client take a second slot.
Json deviceToJson(const FakeDevice& d) {
    return {{"id", d.id},
            {"installation_id", d.installationId},
            {"type", d.type},
            {"platform", d.platform},
            {"model", d.model}};
}

// Reads what deviceToJson wrote; the order of the values has to follow the fields of FakeDevice.
FakeDevice deviceFromJson(const Json& j) {
    return {j.value("id", int64_t(0)), j.value("installation_id", ""), j.value("type", ""),
            j.value("platform", ""), j.value("model", "")};
}

}  // namespace

// Seeds the accounts, lays the saved state over them and registers the routes last. An empty
// stateFile means nothing is restored, and save() then does nothing.
FakeAccounts::FakeAccounts(FakeOperator& op, std::vector<FakeAccountSpec> accounts,
                           std::filesystem::path stateFile, const base::Clock& clock)
    : state_(std::make_shared<State>(clock)), stateFile_(std::move(stateFile)) {
    state_->origin = op.origin("api-a");
    for (auto& spec : accounts) {
        const std::string key = QString::fromStdString(spec.email).toLower().toStdString();
        // Worked out before the next line moves spec away.
        std::optional<HeldPlan> plan = state_->initialPlan(spec);
        state_->accounts[key] = {std::move(spec), randomHex(16), std::move(plan)};
    }
    if (!stateFile_.empty()) {
        std::ifstream in(stateFile_, std::ios::binary);
        // A missing or broken file gives an empty object, so the double starts with just the
        // seeded accounts.
        const Json saved = base::tryParseJson(std::string(std::istreambuf_iterator<char>(in),
                                                          std::istreambuf_iterator<char>()))
                               .value_or(Json::object());
        for (const Json& a : saved.value("accounts", Json::array())) {
            const std::string key = State::lower(a.value("email", ""));
            // A seeded account is updated in place; settings the file doesn't hold, such as its
            // feature flags, come from the seed.
            auto it = state_->accounts.find(key);
            if (it == state_->accounts.end()) {
                // Registered in an earlier run.
                FakeAccountSpec spec;
                spec.email = a.value("email", "");
                spec.password = a.value("password", "");
                spec.deviceLimit = a.value("device_limit", spec.deviceLimit);
                it = state_->accounts
                         .emplace(key,
                                  State::Account{spec, randomHex(16), state_->initialPlan(spec)})
                         .first;
            }
            // Keeps the subscription address a client has stored working across restarts.
            it->second.subscriptionToken = a.value("token", it->second.subscriptionToken);
            // Only accounts that hold a plan are saved with one, so its presence marks the account
            // as paid, even if its seed was free and an order changed that.
            if (const Json* plan = base::findMember(a, "plan"); plan && plan->is_object()) {
                it->second.spec.plan = "paid";
                it->second.spec.status = a.value("status", it->second.spec.status);
                it->second.held = HeldPlan{plan->value("id", int64_t(7)),
                                           plan->value("name", std::string("Velquin Pro")),
                                           plan->value("expires_at", int64_t(0))};
            }
            // The saved list replaces the seeded one even when it is empty; otherwise devices
            // revoked in an earlier run would come back.
            it->second.spec.devices.clear();
            for (const Json& d : a.value("devices", Json::array()))
                it->second.spec.devices.push_back(deviceFromJson(d));
        }
        // Tokens are restored word for word, so a client that was signed in stays so.
        for (const Json& session : saved.value("sessions", Json::array()))
            state_->sessions[session.value("token", "")] = {session.value("email", ""),
                                                            session.value("device_id", int64_t(0))};
        // Goes on from the saved counter, so that new ids don't meet those of restored devices.
        state_->nextDevice = saved.value("next_device", state_->nextDevice);
        std::map<std::string, uint16_t> ports;
        const Json kept = saved.value("line_ports", Json::object());
        for (const auto& [key, port] : kept.items())
            if (port.is_number_unsigned())
                ports[key] = port.get<uint16_t>();
        state_->endpoints->keep(ports);
        // Listening at once: the client tests the lines of the profile it kept before it
        // downloads the profile again.
        for (const Line& l : state_->lines)
            if (ports.count(l.key))
                state_->endpoints->portFor(l.key, l.down);
    }
    // install comes first and installSignIn then registers the register and Google login paths
    // again, so the order of these calls can decide which handler answers.
    state_->install(op, state_);
    state_->installSignIn(op, state_);
    state_->installSignInSwitches(op, state_);
}

// Doesn't save: state that has to last needs a call to save() before.
FakeAccounts::~FakeAccounts() = default;

// Writes accounts, devices, sessions, the id counter and the line ports. Switches, overrides, mail
// codes, tickets and open QR or Google flows are not kept, so they start afresh in the next run.
void FakeAccounts::save() const {
    if (stateFile_.empty())
        return;
    Json out = {{"accounts", Json::array()}, {"sessions", Json::array()}};
    {
        // Held only while the values are copied into out; the disk is touched afterwards, so
        // requests don't wait for it.
        std::lock_guard lock(state_->mutex);
        for (const auto& [key, a] : state_->accounts) {
            Json devices = Json::array();
            for (const FakeDevice& d : a.spec.devices)
                devices.push_back(deviceToJson(d));
            Json account = {{"email", a.spec.email},
                            {"password", a.spec.password},
                            {"device_limit", a.spec.deviceLimit},
                            {"token", a.subscriptionToken},
                            {"status", a.spec.status},
                            {"devices", devices}};
            if (a.held)
                account["plan"] = {{"id", a.held->planId},
                                   {"name", a.held->name},
                                   {"expires_at", a.held->expiresAt}};
            out["accounts"].push_back(std::move(account));
        }
        for (const auto& [token, session] : state_->sessions)
            out["sessions"].push_back(
                {{"token", token}, {"email", session.email}, {"device_id", session.deviceId}});
        // Read back by the constructor under the same names; a change here has to be made there
        // too.
        out["next_device"] = state_->nextDevice;
        Json ports = Json::object();
        for (const auto& [key, port] : state_->endpoints->ports())
            ports[key] = port;
        out["line_ports"] = ports;
    }
    // Written beside the target and renamed over it, so a reader finds the old state or the new
    // one and not a half-written file. The inner block closes the stream before that, which
    // flushes it.
    const auto tmp = stateFile_.string() + ".tmp";
    {
        std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
        file << base::dumpPretty(out);
    }
    // The file holds passwords and session tokens, so only its owner may read it. Set before the
    // rename, so the final name has these rights from the start.
    std::filesystem::permissions(
        tmp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::rename(tmp, stateFile_);
}

// Does what the lines control route does, for code in the same process. The change reaches both
// the catalog and the profile; an unknown key does nothing.
void FakeAccounts::renameLine(const std::string& key, const std::string& newName) {
    std::lock_guard lock(state_->mutex);
    for (auto& l : state_->lines) {
        if (l.key == key)
            l.name = newName;
    }
}

// Expects the whole Authorization value, "Bearer " included. The device keeps its slot, and the
// client's next request is told that its session has ended.
void FakeAccounts::endSession(const std::string& token) {
    std::lock_guard lock(state_->mutex);
    state_->sessions.erase(token);
}

// Counts the slots taken, signed in or not; an unknown address gives 0.
size_t FakeAccounts::deviceCount(const std::string& email) const {
    std::lock_guard lock(state_->mutex);
    auto* a = state_->accountOf(email);
    return a ? a->spec.devices.size() : 0;
}

// Counts sessions over all accounts, so several on one device count separately.
size_t FakeAccounts::sessionCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->sessions.size();
}

}  // namespace velquin::fake
