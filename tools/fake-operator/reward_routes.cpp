/*
 * Answers the daily draw and agent programme routes of the operator double from memory. Each
 * signed-in e-mail gets an Account, copied from a set of defaults on its first request, and the
 * handlers read and change it under one mutex. The lottery and agent control routes need no
 * session; they change the defaults and the existing accounts together, so accounts seen later
 * start in the same state. Draw and agent state lasts as long as the routes that share it.
 * Commissions and invitees are generated afresh for each request from fixed patterns.
 */
#include "tools/fake-operator/reward_routes.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "app/common/platform_agent.h"
#include "tools/fake-operator/invite_routes.h"

namespace velquin::fake {
namespace {

using base::Json;

int64_t nowSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

// A body that is not JSON counts as an empty object, so handlers see missing fields and fall back
// to their defaults or refuse with their own error.
Json parse(const OperatorRequest& r) {
    return base::tryParseJson(r.body).value_or(Json::object());
}

// The target is only a path and query, so a dummy scheme and host make it a full URL for QUrl. A
// missing key gives an empty string.
std::string queryValue(const OperatorRequest& r, const char* key) {
    const QUrl url(QString::fromStdString("https://x" + r.target));
    return QUrlQuery(url).queryItemValue(QString::fromLatin1(key)).toStdString();
}

// toInt gives 0 for missing or non-numeric text, so "", "abc" and "-2" all mean page 1. The paging
// loops rely on this lower bound, since they compute page - 1 as an unsigned offset.
int pageOf(const OperatorRequest& r, const char* key) {
    const int page = QString::fromStdString(queryValue(r, key)).toInt();
    return page < 1 ? 1 : page;
}

OperatorResponse invalid(const std::string& code, const std::string& message) {
    return OperatorResponse::error(400, code, message);
}

// The items of one page of 20 (or `size`) with the count of all.
OperatorResponse pageOfItems(const std::vector<Json>& all, int page, int size = 20) {
    Json data = Json::array();
    // With 45 items, page 3 runs from index 40 to 44 and returns five. A page past the end returns
    // an empty list, still with the full total.
    for (size_t i = size_t(page - 1) * size; i < all.size() && i < size_t(page) * size; ++i)
        data.push_back(all[i]);
    OperatorResponse out;
    out.body = base::dumpCompact(Json{{"data", data}, {"total", all.size()}});
    return out;
}

struct Cell {
    const char* kind;
    const char* label;
};
// The position in this table is the cell index used by kDrawOrder, by the "index" and "cell"
// fields of the answers, and by the sold_out and next_cell switches. Reordering it changes all of
// them.
constexpr Cell kGrid[8] = {
    {"traffic", "1 GB"},
    {"coupon", "10% off"},
    {"none", "Thanks"},
    {"extra_draw", "Draw again"},
    {"tomorrow_traffic", "2 GB tomorrow"},
    {"plan_trial", "Pro, 3 days"},
    {"membership_time", "1 day"},
    {"none", "Next time"},
};
// The cells drawn in turn: every prize kind comes up within eight draws.
constexpr int kDrawOrder[8] = {0, 1, 4, 2, 5, 3, 6, 7};

// What the double remembers for one e-mail. The initial values here are what the defaults start
// with, until a control route changes them.
struct Account {
    // The daily draw.
    int64_t chances = 3;
    // Counts every draw made, samples included. It picks the next cell from kDrawOrder and, once
    // raised, becomes the new draw's id.
    int64_t drawCount = 0;
    std::vector<Json> draws;                  // newest first
    // Lets a repeated request id get the first answer again without another draw.
    std::map<std::string, Json> byRequestId;  // request id -> the answer's result
    // The agent programme.
    std::string agentStatus = "none";
    std::optional<std::string> appliedSlug;
    int64_t submittedAt = 0;
    std::string slug = "demo";
    std::optional<std::string> pendingSlug;
    int64_t changeAvailableAt = 0;
    // Amounts are in hundredths of a yuan, so 52000 is ¥520.00. A withdrawal moves its amount from
    // here to withdrawing.
    int64_t available = 52000;
    int64_t withdrawing = 0;
    std::vector<Json> withdrawals;  // newest first
    int64_t nextWithdrawal = 1;
    // The agent screens' switches (POST /__control/agent).
    bool eligible = true;
    bool failOverview = false;
};

// Applies only the switches the body names; an absent one keeps its value. pending_slug needs the
// explicit contains test because a null there clears the pending change, while leaving it out does
// not touch it.
void agentScreenSwitches(Account& a, const Json& body) {
    a.eligible = body.value("eligible", a.eligible);
    a.failOverview = body.value("fail_overview", a.failOverview);
    a.changeAvailableAt = body.value("change_available_at", a.changeAvailableAt);
    if (body.contains("pending_slug"))
        a.pendingSlug = body["pending_slug"].is_string()
                            ? std::optional<std::string>(body["pending_slug"].get<std::string>())
                            : std::nullopt;
    // Samples are added only to an empty list, so repeating the switch, or applying it twice to
    // the defaults as the control route does, leaves four entries and not eight.
    if (body.value("sample_withdrawals", false) && a.withdrawals.empty()) {
        const char* kStatus[] = {"paid", "rejected", "approved", "pending"};
        // Each entry is a day older than the one before, which keeps the newest-first order. Entry
        // 2, for example, is "approved" with amount 30000 and payout "41.63" (27 + 14). Only the
        // paid entry has a txid, and only the rejected one lacks a payout and has a reason.
        for (int i = 0; i < 4; ++i)
            a.withdrawals.push_back(
                {{"id", a.nextWithdrawal++},
                 {"created_at", 1765000000 - i * 86400},
                 {"amount", 20000 + i * 5000},
                 {"address", "TJRabPrwbZy45sbavfcjinPJC18kjpRTv8"},
                 {"status", kStatus[i]},
                 {"payout_usdt", i == 1 ? Json(nullptr) : Json(std::to_string(27 + i * 7) + ".63")},
                 {"txid",
                  i == 0 ? Json("8f1c0e9d4b7a2f63c5e1d0b9a8f7e6d5c4b3a291") : Json(nullptr)},
                 {"reject_reason",
                  i == 1 ? Json("The address is on another network") : Json(nullptr)}});
    }
}

// The draw screens' switches (POST /__control/lottery).
struct LotterySwitches {
    std::string audience = "free";
    // Cell indices reported as not available in the grid.
    std::set<int> soldOut;
    // A forced cell or kind stays in force for every later draw until the control route sends null
    // or another value; a draw does not use it up.
    std::optional<int> nextCell;
    std::optional<std::string> nextKind;
    int answerDelayMs = 0;
    bool failState = false;
    bool failHistory = false;
};

// Uses the local calendar day in ISO form, the same as Rewards::today(), so day strings can be
// compared directly. Negative values give past days.
std::string dayText(int daysFromToday) {
    return QDateTime::currentDateTime()
        .date()
        .addDays(daysFromToday)
        .toString(Qt::ISODate)
        .toStdString();
}

// The prize of a kind: what the service sends with it.
void fillPrize(Json& d, const std::string& kind) {
    // Traffic is in bytes: 1073741824 (1 GiB) for "traffic", twice that for "tomorrow_traffic",
    // which also names the day it applies. Kinds with no branch here, "none" and "extra_draw", get
    // no extra fields.
    if (kind == "traffic" || kind == "tomorrow_traffic")
        d["traffic_bytes"] = (kind == "traffic" ? 1 : 2) * 1073741824LL;
    if (kind == "tomorrow_traffic")
        d["applies_on"] = dayText(1);
    if (kind == "plan_trial") {
        d["plan"] = {{"name", "Velquin Pro"}};
        d["days"] = 3;
        d["expires_at"] = nowSeconds() + 3 * 86400;
    }
    if (kind == "membership_time")
        d["seconds"] = 86400;
    if (kind == "coupon")
        d["coupon"] = {{"code", "LUCKY10"},
                       {"name", "Draw coupon"},
                       {"discount", {{"type", "percent"}, {"percent_off", 10}}},
                       {"ends_at", nowSeconds() + 7 * 86400},
                       {"used", false}};
}

// Three pages of past draws, coupons only on the third: one usable, one used, one expired.
std::vector<Json> pastDraws(int64_t firstId) {
    std::vector<Json> out;
    const char* kinds[] = {"traffic", "none", "tomorrow_traffic", "membership_time"};
    const char* labels[] = {"1 GB", "Thanks", "2 GB tomorrow", "1 day"};
    // Two draws fall on each past day: i = 0 and 1 are yesterday, i = 38 and 39 are twenty days
    // ago. The 40 entries fill exactly two pages of 20, which pushes the coupons onto the third
    // when no newer draws stand before them.
    for (int i = 0; i < 40; ++i) {
        const std::string kind = kinds[i % 4];
        Json d = {{"id", firstId + i},
                  {"created_at", nowSeconds() - (1 + i / 2) * 86400 - i * 600},
                  {"day", dayText(-(1 + i / 2))},
                  {"kind", kind},
                  {"label", labels[i % 4]}};
        fillPrize(d, kind);
        out.push_back(d);
    }
    // endsIn is relative to now, so the coupons stay usable or expired whenever the double runs.
    // The -3 days of the last one make it expired although it was never used.
    const struct {
        const char* code;
        bool used;
        int64_t endsIn;
    } coupons[] = {{"SPRING20", false, 5 * 86400},
                   {"WINTER5", true, 9 * 86400},
                   {"AUTUMN10", false, -3 * 86400}};
    int n = 0;
    for (const auto& c : coupons) {
        // Coupon ids continue after the 40 draws, so firstId 1000 gives 1040 to 1042, and their
        // days, 22 to 24 back, keep the list newest first.
        Json d = {{"id", firstId + 40 + n},
                  {"created_at", nowSeconds() - (22 + n) * 86400},
                  {"day", dayText(-(22 + n))},
                  {"kind", "coupon"},
                  {"label", n == 1 ? "¥5 off" : "20% off"}};
        Json discount = n == 1 ? Json{{"type", "amount"}, {"amount_cents", 500}}
                               : Json{{"type", "percent"}, {"percent_off", 20}};
        d["coupon"] = {{"code", c.code},
                       {"discount", discount},
                       {"ends_at", nowSeconds() + c.endsIn},
                       {"used", c.used}};
        out.push_back(d);
        ++n;
    }
    return out;
}

// The state shared by all routes of this group. Handlers run with the mutex held by install(), so
// the methods here never lock it themselves; std::mutex is not recursive and a second lock would
// hang.
struct Rewards {
    std::mutex mutex;
    LotterySwitches lottery;
    SessionEmail sessionEmail;
    std::string origin;
    std::map<std::string, Account> accounts;
    int loseAnswers = 0;
    bool unavailable = false;
    // Copied whole into a new account, including sample draws, draw count and withdrawals, so a
    // control call made before the first request still reaches that account.
    Account defaults;  // what an account starts with

    // try_emplace copies the defaults only when the e-mail is new. References into a std::map stay
    // valid as other accounts are added.
    Account& of(const std::string& email) {
        return accounts.try_emplace(email, defaults).first->second;
    }

    // The daily draw.
    static std::string today() {
        return QDateTime::currentDateTime().date().toString(Qt::ISODate).toStdString();
    }
    Json lotteryState(const Account& a) const {
        Json grid = Json::array();
        for (int i = 0; i < 8; ++i)
            grid.push_back({{"index", i},
                            {"kind", kGrid[i].kind},
                            {"label", kGrid[i].label},
                            {"available", !lottery.soldOut.contains(i)}});
        Json today = Json::array();
        for (const Json& d : a.draws) {
            // The class name is needed because the local list called today hides the method. The
            // filter keeps the newest-first order of the history.
            if (d.value("day", "") == Rewards::today())
                today.push_back(d);
        }
        // The draw resets at the next local midnight, matching the local day used in "day".
        const QDateTime midnight(QDateTime::currentDateTime().date().addDays(1), QTime(0, 0));
        Json s = {{"enabled", !unavailable},
                  {"audience", lottery.audience},
                  {"day", Rewards::today()},
                  {"resets_at", midnight.toSecsSinceEpoch()},
                  {"chances", unavailable ? 0 : a.chances},
                  {"grid", grid},
                  {"today", today}};
        if (unavailable)
            s["reason"] = "The draw is closed today";
        return s;
    }
    Json makeDraw(Account& a, const std::string& requestId) {
        // Without a forced cell the order repeats every eight draws: a draw count of 2 gives
        // kDrawOrder[2], which is cell 4, "tomorrow_traffic". The cell is chosen before the count
        // goes up, so that draw gets id 3.
        const int cell = lottery.nextCell.value_or(kDrawOrder[a.drawCount % 8]);
        ++a.drawCount;
        // A forced kind changes the prize and its fields, while the label still comes from the
        // cell.
        const std::string kind = lottery.nextKind.value_or(kGrid[cell].kind);
        Json d = {{"id", a.drawCount},      {"created_at", nowSeconds()},
                  {"cell", cell},           {"day", today()},
                  {"kind", kind},           {"label", kGrid[cell].label},
                  {"request_id", requestId}};
        fillPrize(d, kind);
        // The draw route has already taken one chance, so winning another draw leaves the count
        // where it was.
        if (kind == "extra_draw")
            ++a.chances;
        return d;
    }

    // Today's draws already made, newest first in the history.
    void drawToday(Account& a, int count) {
        // Samples do not take a chance and are not entered in byRequestId. Each goes to the front,
        // so the last one made is the newest.
        for (int i = 0; i < count; ++i) {
            const int cell = kDrawOrder[a.drawCount % 8];
            Json d = makeDraw(a, "sample-" + std::to_string(a.drawCount));
            d["cell"] = lottery.nextCell.value_or(cell);
            a.draws.insert(a.draws.begin(), d);
        }
    }

    // Sets the forced cell and kind before it makes sample draws at the end, so one call can force
    // a prize and produce draws with it. Absent switches keep their values.
    void lotterySwitches(const Json& body) {
        LotterySwitches& l = lottery;
        if (body.contains("enabled"))
            unavailable = !body.value("enabled", true);
        l.audience = body.value("audience", l.audience);
        if (body.contains("sold_out")) {
            // The list sent replaces the old one; an empty array makes every cell available again.
            l.soldOut.clear();
            for (const Json& i : body["sold_out"])
                if (i.is_number_integer())
                    l.soldOut.insert(i.get<int>());
        }
        if (body.contains("next_cell"))
            l.nextCell = body["next_cell"].is_number_integer()
                             ? std::optional<int>(body["next_cell"].get<int>())
                             : std::nullopt;
        if (body.contains("next_kind"))
            l.nextKind = body["next_kind"].is_string()
                             ? std::optional<std::string>(body["next_kind"].get<std::string>())
                             : std::nullopt;
        l.answerDelayMs = body.value("answer_delay_ms", l.answerDelayMs);
        l.failState = body.value("fail_state", l.failState);
        l.failHistory = body.value("fail_history", l.failHistory);
        // The defaults are included so that accounts created later have the same history as the
        // existing ones.
        std::vector<Account*> all = {&defaults};
        for (auto& [email, a] : accounts)
            all.push_back(&a);
        for (Account* a : all) {
            // Past draws go to the end, behind newer ones, and today's to the front. Both add to
            // what is there, so repeating the call adds them again.
            if (body.value("history_pages", 0) == 3) {
                const std::vector<Json> past = pastDraws(1000);
                a->draws.insert(a->draws.end(), past.begin(), past.end());
            }
            drawToday(*a, body.value("today", 0));
        }
    }

    // The agent programme.
    bool agentActive(const Account& a) const {
        return a.agentStatus == "active" || a.agentStatus == "suspended" ||
               a.agentStatus == "frozen";
    }
    // Builds the whole agent screen from the account. The rules, level and most balance figures
    // are fixed; only available and withdrawing follow the account. The levels are listed as 3, 1,
    // 2, so a reader has to go by "level" and not by position.
    Json agentOverview(const Account& a) const {
        Json o = {
            {"status", a.agentStatus},
            {"eligibility",
             {{"paid_invitees", a.eligible ? 10 : 4}, {"required", 10}, {"eligible", a.eligible}}},
            {"rules",
             {{"first_order_rate", 30},
              {"confirm_days", 7},
              {"levels", Json::array({{{"level", 3}, {"min_paid_invitees", 50}, {"rate", 30}},
                                      {{"level", 1}, {"min_paid_invitees", 0}, {"rate", 20}},
                                      {{"level", 2}, {"min_paid_invitees", 20}, {"rate", 25}}})},
              {"withdraw",
               {{"min_amount", 10000},
                {"cny_per_usdt", "7.2"},
                {"free_fee_amount", 20000},
                {"fee_usdt", "1"},
                {"inactive_address_fee_usdt", "1.5"}}}}},
            {"first_order_rate", 30}};
        if (a.appliedSlug)
            o["application"] = {{"slug", *a.appliedSlug},
                                {"submitted_at", a.submittedAt},
                                {"review_note", a.agentStatus == "rejected"
                                                    ? Json("The channel could not be verified")
                                                    : Json(nullptr)}};
        // The level, balance, domain and invite link appear only once the account is an agent.
        // Before that the answer carries just status, eligibility, rules and any application.
        if (agentActive(a)) {
            o["level"] = {{"level", 1},          {"rate", 20},      {"rate_override", nullptr},
                          {"paid_invitees", 10}, {"next_level", 2}, {"next_level_min", 20},
                          {"remaining", 10}};
            o["balance"] = {{"available", a.available},
                            {"withdrawing", a.withdrawing},
                            {"pending_confirm", 1200},
                            {"month", 3400},
                            {"settled_total", 80000},
                            {"withdrawn_total", 0},
                            {"today", 300}};
            Json domain = {{"slug", a.slug},
                           {"url", "https://" + a.slug + ".agents.velquin.test"},
                           {"status", "active"},
                           {"change_available_at", a.changeAvailableAt}};
            if (a.pendingSlug)
                domain["pending_change"] = {{"slug", *a.pendingSlug}, {"status", "pending"}};
            o["domain"] = domain;
            o["invite_url"] = "https://" + a.slug + ".agents.velquin.test";
        }
        return o;
    }
    // Returns why a sub-domain cannot be had, or nothing when it is free. The check route passes
    // the reason on; apply and domain change turn any reason into one refusal. The names "taken",
    // "velquin" and "cooldown" give a test each outcome on demand.
    static std::optional<std::string> slugIssue(const std::string& slug) {
        if (!isAgentSlugWellFormed(slug))
            return "invalid";
        static const std::set<std::string> kReserved = {"www", "api", "admin", "mail"};
        if (kReserved.count(slug))
            return "reserved";
        if (slug == "taken" || slug == "velquin")
            return "taken";
        if (slug == "cooldown")
            return "cooldown";
        return std::nullopt;
    }
    static std::vector<Json> commissions() {
        static const char* kStatus[] = {"settled", "confirming", "settled", "reversed", "held"};
        std::vector<Json> out;
        // Every third entry is a first order at 30%, the others 20%: of 1990 that is 597 and 398.
        // The 45 entries make pages of 20, 20 and 5, each entry twelve hours older than the one
        // before.
        for (int i = 0; i < 45; ++i) {
            const bool first = i % 3 == 0;
            out.push_back({{"id", 100 + i},
                           {"created_at", 1765000000 - i * 43200},
                           {"email_masked", "fr***" + std::to_string(i % 12 + 1) + "@example.test"},
                           {"order_amount", 1990},
                           {"rule", first ? "agent_first" : "agent_level"},
                           {"rate", first ? 30 : 20},
                           {"amount", first ? 597 : 398},
                           {"status", kStatus[i % 5]},
                           {"trade_no_tail", std::to_string(4000 + i)},
                           {"settled_at", nullptr}});
        }
        return out;
    }
    static std::vector<Json> invitees() {
        static const char* kStatus[] = {"paid", "unpaid", "confirming", "held"};
        static const char* kSource[] = {"agent_domain", "link", "DEMO42"};
        std::vector<Json> out;
        // Four statuses and three sources cycle separately, so the twelve entries cover each
        // pairing once. An unpaid invitee has zero totals and no first payment time.
        for (int i = 0; i < 12; ++i) {
            const std::string status = kStatus[i % 4];
            out.push_back({{"key", "inv-" + std::to_string(i + 1)},
                           {"email_masked", "fr***" + std::to_string(i + 1) + "@example.test"},
                           {"registered_at", 1764000000 + i * 86400},
                           {"source", kSource[i % 3]},
                           {"status", status},
                           {"paid_total", status == "unpaid" ? 0 : 1990},
                           {"commission_total", status == "unpaid" ? 0 : 597},
                           {"first_paid_at",
                            status == "unpaid" ? Json(nullptr) : Json(1764100000 + i * 86400)}});
        }
        return out;
    }

    // Registers the routes. Each handler holds a shared pointer to this object, which keeps the
    // state alive after installRewardRoutes returns.
    void install(FakeOperator& op, const std::shared_ptr<Rewards>& self) {
        // Every route needs a session; the handler gets the account's e-mail.
        auto on = [&op, self](const std::string& method, const std::string& path, auto fn) {
            op.route(method, "/api/v1/" + path, [self, fn, path](const OperatorRequest& r) {
                // The session is looked up before the mutex is taken, so that callback runs
                // without this lock. Without a session no account is created.
                const auto email = self->sessionEmail(r);
                if (!email)
                    return OperatorResponse::error(401, "SESSION_INVALID",
                                                   "Your session has ended");
                int delayMs = 0;
                OperatorResponse out;
                {
                    std::lock_guard lock(self->mutex);
                    out = fn(*self, self->of(*email), r);
                    if (path == "user/lottery/draw")
                        delayMs = self->lottery.answerDelayMs;
                }
                // A slow answer keeps the draw in flight without holding up other calls.
                if (delayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                return out;
            });
        };
        using Request = const OperatorRequest&;

        on("GET", "user/lottery", [](Rewards& s, Account& a, Request) {
            if (s.lottery.failState)
                return OperatorResponse::error(503, "UNAVAILABLE", "The draw service is down");
            return OperatorResponse::envelope(s.lotteryState(a));
        });
        on("GET", "user/lottery/history", [](Rewards& s, Account& a, Request r) {
            if (s.lottery.failHistory)
                return OperatorResponse::error(503, "UNAVAILABLE", "The draw history is down");
            const int page = pageOf(r, "page");
            Json items = Json::array();
            for (size_t i = size_t(page - 1) * 20; i < a.draws.size() && i < size_t(page) * 20; ++i)
                items.push_back(a.draws[i]);
            return OperatorResponse::envelope({{"items", items},
                                               {"page", page},
                                               {"has_more", a.draws.size() > size_t(page) * 20}});
        });
        on("POST", "user/lottery/draw", [](Rewards& s, Account& a, Request r) {
            const Json body = parse(r);
            const std::string id = body.value("request_id", "");
            if (id.empty())
                return invalid("invalid_request", "A request id is needed");
            // The known id is looked for before the closed and no-chance checks, so a retry gets
            // its result even if the first try spent the last chance. With one chance and
            // lose_answers 1, the first call draws and answers 503; the same id sent again returns
            // that draw, with 0 chances in the state.
            auto known = a.byRequestId.find(id);
            if (known == a.byRequestId.end()) {
                if (s.unavailable)
                    return invalid("lottery_unavailable", "The draw is not available today");
                if (a.chances < 1)
                    return invalid("lottery_no_chance", "No draws left today");
                --a.chances;
                Json d = s.makeDraw(a, id);
                a.draws.insert(a.draws.begin(), d);
                known = a.byRequestId.emplace(id, d).first;
            }
            // The draw happened, but its answer is lost on the way.
            if (s.loseAnswers > 0) {
                --s.loseAnswers;
                OperatorResponse lost;
                lost.status = 503;
                lost.body = R"({"message":"Service Unavailable"})";
                return lost;
            }
            return OperatorResponse::envelope(
                {{"result", known->second}, {"state", s.lotteryState(a)}});
        });

        on("GET", "user/agent/overview", [](Rewards& s, Account& a, Request) {
            if (a.failOverview)
                return OperatorResponse::error(503, "UNAVAILABLE", "The agent service is down");
            return OperatorResponse::envelope(s.agentOverview(a));
        });
        on("GET", "user/agent/slug/check", [](Rewards&, Account&, Request r) {
            const std::string slug = queryValue(r, "slug");
            const auto issue = slugIssue(slug);
            // "renamed" comes back normalised, as the service may answer.
            const std::string answered = slug == "renamed" ? "renamed1" : slug;
            Json out = {{"slug", answered},
                        {"hostname", answered + ".agents.velquin.test"},
                        {"available", !issue}};
            if (issue)
                out["reason"] = *issue;
            return OperatorResponse::envelope(out);
        });
        // Open to accounts that never applied or were rejected. The checks run in order, status,
        // sub-domain, contact, and nothing is changed until all have passed.
        on("POST", "user/agent/apply", [](Rewards& s, Account& a, Request r) {
            const Json body = parse(r);
            const std::string slug = body.value("slug", "");
            if (a.agentStatus != "none" && a.agentStatus != "rejected")
                return invalid("agent_already_applied", "An application exists already");
            if (slugIssue(slug))
                return invalid("agent_slug_unavailable", "This sub-domain is not available");
            if (body.value("contact", "").empty())
                return invalid("agent_contact_required", "A contact is needed");
            a.agentStatus = "pending";
            a.appliedSlug = slug;
            a.submittedAt = nowSeconds();
            return OperatorResponse::envelope(s.agentOverview(a));
        });
        on("POST", "user/agent/domain/change", [](Rewards& s, Account& a, Request r) {
            const std::string slug = parse(r).value("slug", "");
            if (a.agentStatus != "active")
                return invalid("agent_not_active", "Only active agents change their sub-domain");
            if (a.changeAvailableAt > nowSeconds())
                return invalid("agent_slug_cooldown", "The sub-domain was changed recently");
            if (slugIssue(slug))
                return invalid("agent_slug_unavailable", "This sub-domain is not available");
            // The current sub-domain stays in use and the new one only shows as pending. The
            // 30-day wait starts at once, so a second change is refused until change_available_at
            // has passed or the agent control route moves it.
            a.pendingSlug = slug;
            a.changeAvailableAt = nowSeconds() + 30 * 86400;
            return OperatorResponse::envelope(s.agentOverview(a));
        });
        // Filters before paging, so the total counts only the matching entries: status "settled"
        // leaves 18 of the 45 commissions. An empty status keeps them all.
        auto ledger = [](std::vector<Json> all, const std::string& status) {
            if (!status.empty())
                std::erase_if(all, [&](const Json& j) { return j.value("status", "") != status; });
            return all;
        };
        on("GET", "user/agent/commissions", [ledger](Rewards& s, Account& a, Request r) {
            if (!s.agentActive(a))
                return invalid("agent_not_active", "Not an agent");
            return pageOfItems(ledger(commissions(), queryValue(r, "status")), pageOf(r, "page"));
        });
        on("GET", "user/agent/invitees", [ledger](Rewards& s, Account& a, Request r) {
            if (!s.agentActive(a))
                return invalid("agent_not_active", "Not an agent");
            return pageOfItems(ledger(invitees(), queryValue(r, "status")), pageOf(r, "page"));
        });
        on("GET", "user/agent/withdrawals", [](Rewards& s, Account& a, Request r) {
            if (!s.agentActive(a))
                return invalid("agent_not_active", "Not an agent");
            return pageOfItems(a.withdrawals, pageOf(r, "page"));
        });
        // Checks run from agent status to address to amount, and the first failure decides the
        // error code.
        on("POST", "user/agent/withdraw", [](Rewards& s, Account& a, Request r) {
            const Json body = parse(r);
            const int64_t amount = body.value("amount", int64_t(0));
            const std::string address = body.value("address", "");
            if (a.agentStatus != "active")
                return invalid("agent_not_active", "Withdrawals need an active agent");
            if (!isTronAddress(address))
                return invalid("agent_address_invalid", "This is not a TRON address");
            if (amount < 10000)
                return invalid("agent_amount_too_small", "The least you can withdraw is ¥100");
            if (amount > a.available)
                return invalid("agent_balance_insufficient", "The balance is too small");
            // The estimate uses the same withdrawal rules that the overview sends to the client,
            // so changing them there changes the payout here too. The "7.2", "1" and "1.5" texts
            // in the record below are written out separately and have to be kept in step.
            const auto estimate = estimateAgentWithdrawal(
                amount,
                PlatformAgentWithdrawRule::fromJson(s.agentOverview(a)["rules"]["withdraw"]));
            // The sum of the two balances stays the same: 10000 out of 52000 leaves 42000
            // available and 10000 withdrawing. The check above keeps this subtraction from going
            // below zero.
            a.available -= amount;
            a.withdrawing += amount;
            char payout[32];
            // The payout is a count of hundredths, so 2763 becomes "27.63".
            std::snprintf(payout, sizeof payout, "%lld.%02lld",
                          static_cast<long long>(estimate.payout / 100),
                          static_cast<long long>(estimate.payout % 100));
            Json w = {{"id", a.nextWithdrawal++},
                      {"created_at", nowSeconds()},
                      {"amount", amount},
                      {"address", address},
                      {"status", "pending"},
                      {"payout_usdt", payout},
                      {"txid", nullptr},
                      {"reject_reason", nullptr},
                      {"cny_per_usdt", "7.2"},
                      {"fee_usdt", estimate.fee ? "1" : "0"},
                      {"inactive_address_fee_usdt", "1.5"},
                      {"paid_at", nullptr}};
            a.withdrawals.insert(a.withdrawals.begin(), w);
            return OperatorResponse::envelope(w);
        });

        // Test switches for a double in its own process.
        op.route("POST", "/__control/lottery", [self](const OperatorRequest& r) {
            const Json body = parse(r);
            std::lock_guard lock(self->mutex);
            self->loseAnswers = body.value("lose_answers", self->loseAnswers);
            self->unavailable = body.value("unavailable", self->unavailable);
            // Runs after "unavailable" is read, so "enabled" wins when a body has both.
            self->lotterySwitches(body);
            // Comes after the sample draws, which can add chances through "extra_draw", so the
            // number asked for is the one every account ends up with.
            if (body.contains("chances")) {
                self->defaults.chances = body.value("chances", self->defaults.chances);
                for (auto& [email, a] : self->accounts)
                    a.chances = self->defaults.chances;
            }
            return OperatorResponse::envelope(true);
        });
        op.route("POST", "/__control/agent", [self](const OperatorRequest& r) {
            const Json body = parse(r);
            std::lock_guard lock(self->mutex);
            // The defaults are updated first and then written to every account, so each call gives
            // all accounts the default status and balance, even when the body names neither.
            self->defaults.agentStatus = body.value("status", self->defaults.agentStatus);
            self->defaults.available = body.value("available", self->defaults.available);
            agentScreenSwitches(self->defaults, body);
            std::vector<Account*> all = {&self->defaults};
            for (auto& [email, a] : self->accounts)
                all.push_back(&a);
            for (Account* each : all) {
                Account& a = *each;
                a.agentStatus = self->defaults.agentStatus;
                a.available = self->defaults.available;
                agentScreenSwitches(a, body);
                // Keeps the application in line with the status set just above: "none" has no
                // application, and any other status gets one, made a day ago under the account's
                // own sub-domain, unless it already has one.
                if (a.agentStatus == "none")
                    a.appliedSlug.reset();
                else if (!a.appliedSlug) {
                    a.appliedSlug = a.slug;
                    a.submittedAt = nowSeconds() - 86400;
                }
            }
            return OperatorResponse::envelope(true);
        });
    }
};

}  // namespace

void installRewardRoutes(FakeOperator& op, SessionEmail sessionEmail) {
    auto rewards = std::make_shared<Rewards>();
    rewards->sessionEmail = std::move(sessionEmail);
    rewards->origin = op.origin("api-a");
    rewards->install(op, rewards);
    // Passes the stored callback, since the parameter was moved from above.
    installInviteRoutes(op, rewards->sessionEmail);
}

}  // namespace velquin::fake
