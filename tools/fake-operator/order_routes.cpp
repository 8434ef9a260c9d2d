/*
 * Answers the order, payment and plan-list routes of the fake operator from memory.
 * installOrderRoutes builds two independent states, Catalogue for the plan lists and Orders for
 * the accounts' orders, and registers handlers that share them through shared_ptr. An order goes
 * from preview to save, which prices it again through quoteOf and wants the client's expected
 * amounts to match, then to checkout and on to a pay page, status checks or a cancellation.
 * complete() finishes an order and moves the account's plan through the AccountPlans callbacks.
 * Routes under /__control take no session and set later answers or order states.
 */
#include "tools/fake-operator/order_routes.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "tools/fake-operator/pay_page.h"

namespace velquin::fake {
namespace {

using base::Json;

// Prices are integers in cents, so the discount and surplus divisions drop any fraction of a cent.
struct Plan {
    int64_t id;
    const char* name;
    int64_t monthCents;
};
// The default plans on sale, with the same prices as the plan lists below.
constexpr Plan kPlans[] = {{7, "Velquin Pro", 1990}, {9, "Velquin Renewal", 990}};

// Only these two periods can be bought; other text, the empty string included, gives nullopt,
// which quoteOf turns into PLAN_INVALID. A year costs ten months: 19900 for plan 7, 9900 for plan
// 9. planJson and Catalogue::plan repeat the factor, so change them together.
std::optional<int64_t> priceOf(const Plan& plan, const std::string& period) {
    if (period == "month_price")
        return plan.monthCents;
    if (period == "year_price")
        return plan.monthCents * 10;
    return std::nullopt;
}

// Whatever is not a year counts as 30 days, so callers pass a period that priceOf has already
// accepted.
int64_t periodDays(const std::string& period) {
    return period == "year_price" ? 365 : 30;
}

// The pointer goes into the constant kPlans array, so an Order can keep it. Null for an unknown
// id, including the 0 used when plan_id is missing.
const Plan* planWithId(int64_t id) {
    for (const Plan& p : kPlans)
        if (p.id == id)
            return &p;
    return nullptr;
}

// The plan as orderJson embeds it; the plan lists use Catalogue::plan, which adds the traffic and
// device limits.
Json planJson(const Plan& p) {
    return {{"id", p.id},
            {"name", p.name},
            {"content", "<ul><li>All lines</li><li>3 devices</li></ul>"},
            {"month_price", p.monthCents},
            {"year_price", p.monthCents * 10},
            {"show", true},
            {"sell", true}};
}

// Percent off per coupon code.
std::optional<int64_t> couponPercent(const std::string& code) {
    // Codes match exactly, case included. quoteOf skips an empty code before calling, because
    // nullopt here means a rejected coupon, not an absent one.
    if (code == "SAVE10" || code == "WELCOME10")
        return 10;
    if (code == "HALF")
        return 50;
    // This brings the total to 0, which checkout completes without a payment method.
    if (code == "FREE")
        return 100;
    return std::nullopt;
}

// Statuses the routes act on: 0 unpaid, 1 paid and activating, 2 cancelled, 3 completed. Others,
// such as 4 and 5, come only from the control routes.
struct Order {
    std::string tradeNumber;
    const Plan* plan = nullptr;
    std::string period;
    int64_t status = 0;
    // The amounts agreed at save time, as an object that orderJson copies and extends. The payment
    // fee is not part of its total_amount; it is kept in handling.
    Json quote;
    int64_t handling = 0;
    // Unset until a checkout picks a method; an order with nothing to pay completes without one.
    std::optional<int64_t> methodId;
    int64_t createdAt = 0;
    std::optional<int64_t> paidAt;
    // Its plan has been given to the account (once, when the order completed).
    bool activated = false;
    // A scenario's order may leave out the payment deadline or the server's clock.
    bool deadline = true;
    bool serverTime = true;
};

// The fees are Json so that they can be null, a number or text and reach the client in that very
// form; feeNumber reads them for the sum.
struct Method {
    int64_t id;
    const char* name;
    const char* icon;  // a path the client draws from its own pictures
    Json fixed;
    Json percent;
};

// Built once, on first use, and never changed, so the pointers checkout takes into the list stay
// valid.
const std::vector<Method>& methods() {
    static const std::vector<Method> list = {
        {1, "Alipay", "/assets/payment-icons/alipay.png", nullptr, nullptr},
        {2, "Card", "/assets/payment-icons/bank-card.png", 30, 2.5},
        {3, "USDT", "/assets/payment-icons/usdt.png", nullptr, " 1.5 "}};
    return list;
}

double feeNumber(const Json& v) {
    if (v.is_number())
        return v.get<double>();
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>()).trimmed().toDouble();
    return 0;
}

// The handlers lock the mutex once at their entry, and the member functions that touch orders
// expect it to be held. std::mutex is not recursive, so locking it again inside one of them would
// deadlock.
struct Orders {
    std::mutex mutex;
    SessionEmail sessionEmail;
    AccountPlans plans;
    const base::Clock* clock = &base::SystemClock::instance();
    // Keyed by e-mail, oldest order first. Appending to or clearing a list can invalidate Order
    // pointers into it, so use such a pointer only under the lock it was found under.
    std::map<std::string, std::vector<Order>> byAccount;
    // One counter for all accounts, so a trade number alone identifies an order.
    int64_t next = 1;
    // Payment switches: the next checkout answer, the next preview's extra cents, and order
    // statuses that arrive after a number of status checks.
    std::optional<Json> nextCheckout;
    // Save does not add this, so a test can make the previewed total differ from the saved one.
    int64_t nextQuoteDelta = 0;
    // Kept by trade number until enough checks have come in; a second request for the same order
    // replaces the first.
    struct Pending {
        int64_t status = 0;
        int checksLeft = 0;
    };
    std::map<std::string, Pending> pending;
    // Last: its threads end before the orders they read go.
    std::unique_ptr<PayPage> page;

    // A body that does not parse becomes an empty object, so the handlers' value() calls fall back
    // to their defaults.
    static Json parse(const OperatorRequest& r) {
        return base::tryParseJson(r.body).value_or(Json::object());
    }
    static std::string queryValue(const OperatorRequest& r, const char* key) {
        // The target holds only path and query, so a scheme and host go in front to give QUrl a
        // full address. A missing key yields an empty string, which matches no order.
        const QUrl url(QString::fromStdString("https://x" + r.target));
        return QUrlQuery(url).queryItemValue(QString::fromLatin1(key)).toStdString();
    }
    static OperatorResponse invalid(const std::string& code, const std::string& message) {
        return OperatorResponse::error(400, code, message);
    }

    // Whole seconds; the order times and plan expiries are compared in this unit.
    int64_t now() const { return clock->wallMillis() / 1000; }

    // The quote of a plan and period for an account holding `held`, or the error of a bad
    // request. Whole days of the old plan count toward a change, so a quote made a minute
    // later has the same amounts.
    std::variant<Json, OperatorResponse> quoteOf(const Json& body,
                                                 const std::optional<HeldPlan>& held) const {
        const Plan* plan = planWithId(body.value("plan_id", int64_t(0)));
        const std::string period = body.value("period", "");
        // The plan is tested first, so a price that exists also proves that plan can be
        // dereferenced below.
        const auto price = plan ? priceOf(*plan, period) : std::nullopt;
        if (!price)
            return invalid("PLAN_INVALID", "This plan or period is not for sale");
        int64_t percent = 0;
        if (const std::string code = body.value("coupon_code", ""); !code.empty()) {
            const auto p = couponPercent(code);
            if (!p)
                return invalid("COUPON_INVALID", "This coupon code is not valid");
            percent = *p;
        }
        // HALF on 1990 gives 995; SAVE10 gives 199.
        const int64_t discount = *price * percent / 100;
        const int64_t t = now();
        int64_t surplus = 0;
        std::string operation = "new";
        // The same plan is a renewal even after it has expired. A different plan is a change only
        // while the held one still runs; otherwise the order stays "new" and has no surplus.
        if (held && held->planId == plan->id) {
            operation = "renewal";
        } else if (held && held->expiresAt > t) {
            operation = "change";
            // The days are cut to whole ones before the price is applied. Plan 9 with 20 days and
            // 5 hours left is worth 990 * 20 / 30 = 660, so a month of plan 7 costs 1990 - 660 =
            // 1330. A held plan that is not in kPlans is worth 0.
            if (const Plan* old = planWithId(held->planId))
                surplus = old->monthCents * ((held->expiresAt - t) / 86400) / 30;
        }
        // What the old plan is worth pays for the new one; the rest goes to the balance.
        const int64_t applied = std::min(surplus, *price - discount);
        // The part applied is capped at the discounted price, so the total does not drop below 0.
        // With 300 days of plan 7 left the surplus is 19900; a month of plan 9 uses 990 of it,
        // which leaves a total of 0 and a surplus_credit of 18910.
        Json quote = {{"total_amount", *price - discount - applied},
                      {"discount_amount", discount},
                      {"balance_amount", 0},
                      {"surplus_amount", surplus},
                      {"surplus_credit", surplus - applied},
                      {"operation", operation},
                      {"expired_at", planAfter(held, *plan, period, t).expiresAt}};
        // Left out for a new order, even when the account still has an expired plan on record.
        if (held && operation != "new")
            quote["current_expired_at"] = held->expiresAt;
        return quote;
    }

    // The plan an account holds once an order for `plan` and `period` completes at `t`.
    static HeldPlan planAfter(const std::optional<HeldPlan>& held, const Plan& plan,
                              const std::string& period, int64_t t) {
        const int64_t term = periodDays(period) * 86400;
        // A renewal counts from the later of the held expiry and t. With 10 days left, a month
        // gives 40 days; a plan that lapsed 10 days ago gets 30 days from now.
        if (held && held->planId == plan.id)
            return {plan.id, plan.name, std::max(held->expiresAt, t) + term};
        // A change starts at t and does not carry the old days over, since quoteOf has already
        // counted them as surplus.
        return {plan.id, plan.name, t + term};
    }

    std::optional<HeldPlan> heldPlan(const std::string& email) const {
        // Without a held callback no account has a plan. The callback runs with the mutex held, so
        // it must not lock this state again.
        return plans.held ? plans.held(email) : std::nullopt;
    }

    // The order is paid and its plan activated: the account's plan moves, once.
    void complete(const std::string& email, Order& o) {
        o.status = 3;
        // An order that passed through status 1 keeps the payment time it got there.
        if (!o.paidAt)
            o.paidAt = now();
        if (o.activated || !o.plan)
            return;
        // Set before settle and never cleared, so completing an order again, for instance through
        // the control route, does not extend the account twice.
        o.activated = true;
        // The expiry is worked out from the account's plan at this moment, not taken from the
        // quote's expired_at, so a later payment can give a later date. settle also runs under the
        // mutex.
        if (plans.settle)
            plans.settle(email, planAfter(heldPlan(email), *o.plan, o.period, now()));
    }

    // Dereferences o.plan, so the order must have one; save and the "statuses" scenario both set
    // it.
    Json orderJson(const Order& o) const {
        Json j = o.quote;
        j["trade_no"] = o.tradeNumber;
        j["status"] = o.status;
        j["plan"] = planJson(*o.plan);
        j["period"] = o.period;
        j["handling_amount"] = o.handling;
        if (o.createdAt > 0)
            j["created_at"] = o.createdAt;
        // Fifteen minutes after creation. The value is only reported: no route here closes an
        // order when it passes.
        if (o.deadline)
            j["expires_at"] = o.createdAt + 900;
        if (o.serverTime)
            j["server_time"] = now();
        if (o.methodId) {
            j["payment_id"] = *o.methodId;
            for (const Method& m : methods()) {
                if (m.id == *o.methodId)
                    j["payment"] = {{"name", m.name}};
            }
        }
        if (o.paidAt)
            j["paid_at"] = *o.paidAt;
        return j;
    }

    // A pending status arrives once its number of checks has passed.
    void countCheck(const std::string& email, Order& o) {
        auto it = pending.find(o.tradeNumber);
        // The count drops before the test. With after_checks 2 the first check leaves 1 and
        // changes nothing, the second leaves 0 and applies the status. A count of 0 or less
        // applies at once, which the control route relies on.
        if (it == pending.end() || --it->second.checksLeft > 0)
            return;
        // Copied out first, because erase invalidates the iterator.
        const int64_t status = it->second.status;
        pending.erase(it);
        // Status 3 goes through complete() so that the account's plan moves too; the others only
        // change the order.
        if (status == 3) {
            complete(email, o);
            return;
        }
        o.status = status;
        if (status == 1)
            o.paidAt = now();
    }

    Order* find(const std::string& email, const std::string& trade) {
        // operator[] adds an empty list for an e-mail not seen before, so such an account gets
        // null.
        for (Order& o : byAccount[email]) {
            if (o.tradeNumber == trade)
                return &o;
        }
        return nullptr;
    }

    // POST /__control/checkout {"answer": "settled" | "text" | "link" | "weixin" | "alipay" |
    // "invalid"}: the next checkout's answer. POST /__control/order {"trade_no", "status",
    // "after_checks"}: the order's status now (0 checks) or after that many status checks.
    // POST /__control/quote {"delta": cents}: the next preview's total differs by that much.
    static void installPaymentSwitches(FakeOperator& op, const std::shared_ptr<Orders>& self) {
        op.route("POST", "/__control/checkout", [self](const OperatorRequest& r) {
            const std::string kind = parse(r).value("answer", "");
            const std::map<std::string, Json> answers = {
                {"settled", {{"type", -1}, {"data", true}}},
                {"text", {{"type", 0}, {"data", "VELQUIN-PAY-0001"}}},
                {"link", {{"type", 1}, {"data", "https://pay.velquin.test/pay/next"}}},
                {"weixin", {{"type", 0}, {"data", "weixin://wxpay/bizpayurl?pr=velquin"}}},
                {"alipay", {{"type", 1}, {"data", "alipay://platformapi/startapp?id=velquin"}}},
                {"invalid", {{"type", 1}, {"data", Json{{"url", "https://pay.velquin.test/"}}}}},
            };
            auto it = answers.find(kind);
            if (it == answers.end())
                return OperatorResponse::error(400, "UNKNOWN_ANSWER", "Unknown checkout answer");
            std::lock_guard lock(self->mutex);
            // Stays until one checkout uses it; another request before then replaces it.
            self->nextCheckout = it->second;
            return OperatorResponse::envelope(true);
        });
        op.route("POST", "/__control/order", [self](const OperatorRequest& r) {
            const Json body = parse(r);
            const std::string trade = body.value("trade_no", "");
            const int64_t status = body.value("status", int64_t(0));
            const int after = body.value("after_checks", 0);
            std::lock_guard lock(self->mutex);
            // No session names an account here, so all of them are searched.
            for (auto& [email, orders] : self->byAccount) {
                for (Order& o : orders) {
                    if (o.tradeNumber != trade)
                        continue;
                    // Stored even when it applies now, so that countCheck does the work in both
                    // cases.
                    self->pending[trade] = {status, after};
                    if (after <= 0)
                        self->countCheck(email, o);
                    return OperatorResponse::envelope(true);
                }
            }
            return OperatorResponse::error(404, "ORDER_NOT_FOUND", "No such order");
        });
        op.route("POST", "/__control/quote", [self](const OperatorRequest& r) {
            std::lock_guard lock(self->mutex);
            self->nextQuoteDelta = parse(r).value("delta", int64_t(100));
            return OperatorResponse::envelope(true);
        });
    }

    // POST /__control/orders {"email", "scenario": "statuses" | "none"}: the account's orders
    // become one of each status (unpaid with a deadline and the server's clock, unpaid with
    // neither, unpaid without a creation time, activating, cancelled, completed, credited and
    // an unknown status 5), or none.
    static void installOrderSwitch(FakeOperator& op, const std::shared_ptr<Orders>& self) {
        op.route("POST", "/__control/orders", [self](const OperatorRequest& r) {
            const Json body = parse(r);
            const std::string email =
                QString::fromStdString(body.value("email", "demo@velquin.test"))
                    .trimmed()
                    .toLower()
                    .toStdString();
            const std::string scenario = body.value("scenario", "statuses");
            if (scenario != "statuses" && scenario != "none")
                return OperatorResponse::error(400, "UNKNOWN_SCENARIO", "Unknown order scenario");
            std::lock_guard lock(self->mutex);
            std::vector<Order>& orders = self->byAccount[email];
            // Both scenarios drop the orders the account had.
            orders.clear();
            if (scenario == "none")
                return OperatorResponse::envelope(true);
            const int64_t now = self->now();
            struct Row {
                int64_t status;
                const Plan* plan;
                const char* period;
                const char* operation;
                int64_t ageSeconds;  // 0: no creation time
                bool deadline;
                bool serverTime;
            };
            const Row rows[] = {
                {0, &kPlans[0], "month_price", "new", 95, true, true},
                {0, &kPlans[1], "year_price", "renewal", 600, false, false},
                {0, &kPlans[0], "month_price", "change", 0, false, false},
                {1, &kPlans[0], "year_price", "new", 3600, true, true},
                {2, &kPlans[1], "month_price", "reset", 86400, true, true},
                {3, &kPlans[0], "year_price", "renewal", 2 * 86400, true, true},
                {4, &kPlans[1], "month_price", "new", 9 * 86400, true, true},
                {5, &kPlans[0], "month_price", "new", 30 * 86400, true, true},
            };
            for (const Row& row : rows) {
                Order o;
                o.tradeNumber = "2026" + std::to_string(100000 + self->next++);
                o.plan = row.plan;
                o.period = row.period;
                o.status = row.status;
                const int64_t price = priceOf(*row.plan, row.period).value_or(0);
                o.quote = {{"total_amount", price},
                           {"discount_amount", 0},
                           {"balance_amount", row.status == 4 ? 500 : 0},
                           {"surplus_amount", 0},
                           {"surplus_credit", 0},
                           {"operation", row.operation},
                           {"expired_at", now + periodDays(row.period) * 86400}};
                // An age of 0 stores 0, which orderJson takes as no creation time. The deadline
                // goes off with it, since expires_at would otherwise be 900 seconds after the
                // epoch.
                o.createdAt = row.ageSeconds > 0 ? now - row.ageSeconds : 0;
                o.deadline = row.deadline && o.createdAt > 0;
                o.serverTime = row.serverTime;
                // These rows get a method, a fee and a payment time two minutes after creation.
                // They are written directly, without complete(), so the account's plan does not
                // move.
                if (row.status == 1 || row.status == 3 || row.status == 4) {
                    o.methodId = 2;
                    o.handling = 80;
                    o.paidAt = o.createdAt + 120;
                }
                orders.push_back(o);
            }
            // The list reads newest first, so the first row is the last one stored.
            std::reverse(orders.begin(), orders.end());
            return OperatorResponse::envelope(true);
        });
    }

    // The handlers hold self, so the state lives as long as the routes do. page must be set before
    // this runs, because the checkout route uses it.
    void install(FakeOperator& op, const std::shared_ptr<Orders>& self) {
        // Every order route needs a session; the handler gets the account's e-mail.
        auto on = [&op, self](const std::string& method, const std::string& path, auto fn) {
            op.route(method, "/api/v1/" + path, [self, fn](const OperatorRequest& r) {
                // The session is resolved before the lock is taken; the handler then runs wholly
                // under it.
                const auto email = self->sessionEmail(r);
                if (!email)
                    return OperatorResponse::error(401, "SESSION_INVALID",
                                                   "Your session has ended");
                std::lock_guard lock(self->mutex);
                return fn(*self, *email, r);
            });
        };
        using Email = const std::string&;
        using Request = const OperatorRequest&;
        on("POST", "user/order/preview", [](Orders& s, Email email, Request r) {
            auto quote = s.quoteOf(parse(r), s.heldPlan(email));
            if (auto* error = std::get_if<OperatorResponse>(&quote))
                return *error;
            Json q = std::get<Json>(quote);
            // A rejected preview has returned above, so it does not use up the delta.
            if (s.nextQuoteDelta != 0) {
                q["total_amount"] = q.value("total_amount", int64_t(0)) + s.nextQuoteDelta;
                s.nextQuoteDelta = 0;
            }
            return OperatorResponse::envelope(q);
        });
        on("POST", "user/order/save", [](Orders& s, Email email, Request r) {
            const Json body = parse(r);
            auto quote = s.quoteOf(body, s.heldPlan(email));
            if (auto* error = std::get_if<OperatorResponse>(&quote))
                return *error;
            const Json& q = std::get<Json>(quote);
            const Json expected = body.value("expected_quote", Json::object());
            // Only amounts are compared: expired_at moves with the clock and would differ between
            // preview and save. A key the client left out reads as null and fails. q is const, so
            // quoteOf must go on setting these five keys for q[key] to be valid.
            for (const char* key : {"total_amount", "discount_amount", "balance_amount",
                                    "surplus_amount", "surplus_credit"}) {
                if (expected.value(key, Json()) != q[key])
                    return invalid("QUOTE_CHANGED", "The price has changed; review it again");
            }
            // The total is wanted again as a field of its own. After a preview raised by a delta
            // of 100, the client sends 2090 against a fresh 1990 and is refused here or above.
            if (body.value("expected_total_amount", Json()) != q["total_amount"])
                return invalid("QUOTE_CHANGED", "The price has changed; review it again");
            // An account can have one unpaid or activating order at a time; it has to be cancelled
            // or completed before the next save.
            for (const Order& o : s.byAccount[email]) {
                if (o.status == 0 || o.status == 1)
                    return invalid("ORDER_UNFINISHED", "Another order is still open");
            }
            Order o;
            // The first number handed out is "2026100001".
            o.tradeNumber = "2026" + std::to_string(100000 + s.next++);
            // Not null here, since quoteOf has accepted the same plan_id.
            o.plan = planWithId(body.value("plan_id", int64_t(0)));
            o.period = body.value("period", "");
            o.quote = q;
            o.createdAt = s.now();
            s.byAccount[email].push_back(o);
            return OperatorResponse::envelope(o.tradeNumber);
        });
        on("POST", "user/order/checkout", [](Orders& s, Email email, Request r) {
            const Json body = parse(r);
            Order* o = s.find(email, body.value("trade_no", ""));
            if (!o)
                return invalid("ORDER_NOT_FOUND", "No such order");
            if (o->status != 0)
                return invalid("ORDER_CLOSED", "This order is not awaiting payment");
            const int64_t total = o->quote.value("total_amount", int64_t(0));
            OperatorResponse out;
            // Comes after the checks on the order, so a refused checkout does not use up the
            // prepared answer. The order itself stays unpaid, with no method or fee recorded.
            if (s.nextCheckout) {
                out.body = base::dumpCompact(*s.nextCheckout);
                s.nextCheckout.reset();
                return out;
            }
            // A free coupon or a large surplus leads here. The order completes at once and the
            // method in the request is not looked at.
            if (total <= 0) {
                s.complete(email, *o);
                out.body = base::dumpCompact(Json{{"type", -1}, {"data", true}});
                return out;
            }
            const int64_t id = body.value("method", int64_t(0));
            const Method* method = nullptr;
            // Stays null when no method has this id, as with the 0 used for a missing field.
            for (const Method& m : methods())
                method = m.id == id ? &m : method;
            if (!method)
                return invalid("PAYMENT_METHOD_INVALID", "Choose a payment method");
            o->methodId = id;
            // The two parts are rounded separately to whole cents. Card on 1990 is 49.75, rounded
            // to 50, plus 30, so 80; USDT is 29.85, rounded to 30. Another checkout of the unpaid
            // order overwrites the fee and the method.
            o->handling = std::llround(double(total) * feeNumber(method->percent) / 100) +
                          std::llround(feeNumber(method->fixed));
            // A payment text that is the page's address: the client shows its QR code and
            // opens it, as payment providers' checkout codes are.
            const std::string url = s.page->linkFor(o->tradeNumber);
            out.body = base::dumpCompact(Json{{"type", 0}, {"data", url}});
            return out;
        });
        on("GET", "user/order/check", [](Orders& s, Email email, Request r) {
            Order* o = s.find(email, queryValue(r, "trade_no"));
            if (!o)
                return invalid("ORDER_NOT_FOUND", "No such order");
            // Counted before the status is read, so the check that uses up the count already
            // reports the new status.
            s.countCheck(email, *o);
            return OperatorResponse::envelope(o->status);
        });
        on("POST", "user/order/cancel", [](Orders& s, Email email, Request r) {
            Order* o = s.find(email, parse(r).value("trade_no", ""));
            if (!o)
                return invalid("ORDER_NOT_FOUND", "No such order");
            if (o->status != 0)
                return invalid("ORDER_CLOSED", "Only an unpaid order can be cancelled");
            // The order stays in the list as cancelled and no longer blocks a new save.
            o->status = 2;
            return OperatorResponse::envelope(true);
        });
        on("GET", "user/order/fetch", [](Orders& s, Email email, Request) {
            Json list = Json::array();
            const auto& orders = s.byAccount[email];
            // Orders are stored oldest first, so walking backwards lists the newest first.
            for (auto it = orders.rbegin(); it != orders.rend(); ++it)
                list.push_back(s.orderJson(*it));
            return OperatorResponse::envelope(list);
        });
        on("GET", "user/order/detail", [](Orders& s, Email email, Request r) {
            const Order* o = s.find(email, queryValue(r, "trade_no"));
            if (!o)
                return invalid("ORDER_NOT_FOUND", "No such order");
            return OperatorResponse::envelope(s.orderJson(*o));
        });
        on("GET", "user/order/getPaymentMethod", [](Orders&, Email, Request) {
            Json list = Json::array();
            for (const Method& m : methods()) {
                Json j = {{"id", m.id}, {"name", m.name}, {"icon", m.icon}};
                // A method without a fee leaves the key out instead of sending null. Text fees go
                // out as stored, with their spaces.
                if (!m.fixed.is_null())
                    j["handling_fee_fixed"] = m.fixed;
                if (!m.percent.is_null())
                    j["handling_fee_percent"] = m.percent;
                list.push_back(j);
            }
            return OperatorResponse::envelope(list);
        });
        installPaymentSwitches(op, self);
        installOrderSwitch(op, self);
        // Test switch: the payment provider reports an order paid; it completes.
        op.route("POST", "/__control/orders/pay", [self](const OperatorRequest& r) {
            const std::string trade = parse(r).value("trade_no", "");
            std::lock_guard lock(self->mutex);
            for (auto& [email, orders] : self->byAccount) {
                for (Order& o : orders) {
                    // Only an unpaid order matches; one in another status gets the same 404 as an
                    // unknown number.
                    if (o.tradeNumber == trade && o.status == 0) {
                        self->complete(email, o);
                        return OperatorResponse::envelope(true);
                    }
                }
            }
            return OperatorResponse::error(404, "ORDER_NOT_FOUND", "No such unpaid order");
        });
    }
};

// The plans on sale: the guest list and the account's list, or a scenario's list.
struct Catalogue {
    // Guards scenario only; the orders have a lock of their own.
    std::mutex mutex;
    // Changes what the lists show, not what can be bought: quoteOf prices from kPlans, so plan 12
    // of "tiers" is answered with PLAN_INVALID.
    std::string scenario = "default";

    // The same fields for every listed plan; the scenarios add, replace or erase keys on the
    // result.
    static Json plan(int64_t id, const std::string& name, int64_t monthCents) {
        return {{"id", id},
                {"name", name},
                {"content", "<ul><li>All lines</li><li>3 devices</li></ul>"},
                {"month_price", monthCents},
                {"year_price", monthCents * 10},
                {"transfer_enable", 100},
                {"device_limit", 3},
                {"show", true},
                {"sell", true}};
    }

    // Two tiers, the first one listed twice under its id, with three-year, one-time and reset
    // prices beside the periods on offer.
    static Json tiers() {
        Json pro = plan(7, "Velquin Pro", 1990);
        pro["quarter_price"] = 5490;
        pro["half_year_price"] = 10490;
        pro["three_year_price"] = 49900;
        pro["onetime_price"] = 99900;
        pro["reset_price"] = 990;
        pro["reset_traffic_method"] = 0;
        pro["speed_limit"] = 500;
        Json proPlus = plan(7, "Velquin Pro Plus", 2990);
        // The second entry for id 7 offers two years in place of one, so the two entries differ in
        // their periods as well as their prices.
        proPlus.erase("year_price");
        proPlus["two_year_price"] = 53900;
        proPlus["device_limit"] = 5;
        proPlus["transfer_enable"] = 300;
        proPlus["content"] =
            "<ul><li>All lines</li><li>5 devices</li><li>Streaming lines</li></ul>";
        Json max = plan(12, "Velquin Max", 3990);
        max["quarter_price"] = 10990;
        max["transfer_enable"] = 1000;
        max["device_limit"] = 10;
        max["reset_traffic_method"] = 1;
        max["content"] = "<ul><li>All lines</li><li>10 devices</li><li>Dedicated lines</li></ul>";
        return Json::array({pro, proPlus, max});
    }

    // Reads scenario, so the caller holds the mutex. "fail" is answered before this is called, and
    // "default" is what remains at the end.
    Json plans(bool signedIn) const {
        if (scenario == "tiers")
            return tiers();
        if (scenario == "restricted") {
            Json pro = plan(7, "Velquin Pro", 1990);
            pro["quarter_price"] = 5490;
            // The year price stays in the plan; the restriction adds a reason under the same
            // period key.
            pro["purchase_restrictions"] = {{"year_price", "Only for new accounts"}};
            return Json::array({pro});
        }
        if (scenario == "none")
            return Json::array();
        // Signed-in accounts also see plan 9, which the guest list leaves out.
        if (signedIn)
            return Json::array({plan(7, "Velquin Pro", 1990), plan(9, "Velquin Renewal", 990)});
        return Json::array({plan(7, "Velquin Pro", 1990)});
    }

    // POST /__control/plans {"scenario": "default" | "tiers" | "restricted" | "none" |
    // "fail"}: what both plan lists answer from now on ("fail": a service error).
    void install(FakeOperator& op, const std::shared_ptr<Catalogue>& self,
                 const SessionEmail& sessionEmail) {
        // Shared by both list routes, so a scenario switch reaches guests and accounts together.
        auto answer = [self](bool signedIn) {
            std::lock_guard lock(self->mutex);
            if (self->scenario == "fail")
                return OperatorResponse::error(503, "UNAVAILABLE", "Service unavailable");
            return OperatorResponse::envelope(self->plans(signedIn));
        };
        op.route("GET", "/api/v1/guest/plan/fetch",
                 [answer](const OperatorRequest&) { return answer(false); });
        op.route("GET", "/api/v1/user/plan/fetch",
                 [answer, sessionEmail](const OperatorRequest& r) {
                     if (!sessionEmail(r))
                         return OperatorResponse::error(401, "SESSION_INVALID",
                                                        "Your session has ended");
                     return answer(true);
                 });
        op.route("POST", "/__control/plans", [self](const OperatorRequest& r) {
            const std::string scenario =
                base::tryParseJson(r.body).value_or(Json::object()).value("scenario", "default");
            // Checked before the scenario is stored, so an unknown name leaves the current one in
            // place.
            static const char* const known[] = {"default", "tiers", "restricted", "none", "fail"};
            if (std::find(std::begin(known), std::end(known), scenario) == std::end(known))
                return OperatorResponse::error(400, "UNKNOWN_SCENARIO", "Unknown plan scenario");
            std::lock_guard lock(self->mutex);
            self->scenario = scenario;
            return OperatorResponse::envelope(true);
        });
    }
};

}  // namespace

void installOrderRoutes(FakeOperator& op, SessionEmail sessionEmail, AccountPlans plans,
                        const base::Clock& clock) {
    auto catalogue = std::make_shared<Catalogue>();
    // Must come before the move below: the catalogue's account route copies sessionEmail here.
    catalogue->install(op, catalogue, sessionEmail);
    auto state = std::make_shared<Orders>();
    state->sessionEmail = std::move(sessionEmail);
    state->plans = std::move(plans);
    // Only the address is kept, so the clock must outlive the routes and the pay page.
    state->clock = &clock;
    // The page's callbacks use a plain pointer because the state owns the page; a shared_ptr in
    // them would form a cycle and neither would be freed.
    Orders* orders = state.get();
    // The order with this trade number and its account's e-mail.
    auto find = [orders](const std::string& trade) -> std::pair<std::string, Order*> {
        // Takes no lock itself. The callers hold the mutex for as long as they use the returned
        // pointer.
        for (auto& [email, list] : orders->byAccount)
            for (Order& o : list)
                if (o.tradeNumber == trade)
                    return {email, &o};
        return {{}, nullptr};
    };
    // The page gets two callbacks, one to read an order and one to pay or cancel it. Both take the
    // orders' lock themselves, as they do not come through the routes.
    state->page = std::make_unique<PayPage>(
        [orders, find](const std::string& trade) -> std::optional<PayPage::OrderView> {
            std::lock_guard lock(orders->mutex);
            const Order* o = find(trade).second;
            if (!o)
                return std::nullopt;
            // The amount shown is the total with the fee: 1990 by card reads 2070.
            return PayPage::OrderView{o->plan ? o->plan->name : "",
                                      o->quote.value("total_amount", int64_t(0)) + o->handling,
                                      o->status};
        },
        [orders, find](const std::string& trade, bool pay) {
            std::lock_guard lock(orders->mutex);
            auto [email, o] = find(trade);
            // False tells the page that nothing changed, because the order is unknown or no longer
            // unpaid. Checking under the same lock as the change keeps a payment and a
            // cancellation from both taking effect.
            if (!o || o->status != 0)
                return false;
            if (pay)
                orders->complete(email, *o);
            else
                o->status = 2;
            return true;
        });
    // Last, once the session, plans, clock and page that the handlers use are in place.
    state->install(op, state);
}

}  // namespace velquin::fake
