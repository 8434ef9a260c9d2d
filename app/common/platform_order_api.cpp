/*
 * Builds the plan and order requests, awaits PlatformApi and turns the replies into records.
 * Replies read as whole records come through request or requestList and are parsed inside
 * parsePlatformRecord; where a method needs a single envelope member it uses send and checks that
 * member itself. The quote type that previewOrder returns is what createOrder expects, and the
 * trade number then identifies the order in the detail, status, cancel and checkout calls. Strings
 * are taken by value so that each coroutine owns them while it is suspended.
 */
#include "app/common/platform_order_api.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "app/common/platform_account_records.h"

namespace velquin {
namespace {

using base::Json;

PlatformCall callWith(std::optional<std::string> token, std::optional<Json> body = std::nullopt) {
    PlatformCall call;
    call.token = std::move(token);
    call.data = std::move(body);
    return call;
}

// Puts the trade number in the query, as the detail and status calls need; cancelOrder and
// checkout send the same key in the JSON body instead.
PlatformCall tradeQuery(std::string token, std::string tradeNumber) {
    PlatformCall call = callWith(std::move(token));
    call.query.emplace_back("trade_no", std::move(tradeNumber));
    return call;
}

template <class T>
std::vector<T> readList(const std::vector<Json>& items) {
    // The reader ignores its argument and loops over the captured items; the Json() passed below
    // only satisfies the signature. Having the whole loop inside one parsePlatformRecord call
    // means a single unreadable element fails the entire list rather than being dropped.
    return parsePlatformRecord<std::vector<T>>(
        [&items](const Json&) {
            std::vector<T> out;
            out.reserve(items.size());
            for (const auto& item : items)
                out.push_back(T::fromJson(item));
            return out;
        },
        Json());
}

// Shared by preview and creation, so both describe the plan, period and coupon in the same way. An
// empty coupon leaves the key out instead of sending an empty text.
Json orderBody(int64_t planId, PlatformPlanPeriod period, const std::string& couponCode) {
    Json body = Json::object();
    body["plan_id"] = planId;
    body["period"] = priceKey(period);
    if (!couponCode.empty())
        body["coupon_code"] = couponCode;
    return body;
}

}  // namespace

base::Task<PlatformPlanList> PlatformOrderApi::plans(std::optional<std::string> token) {
    // Presence decides, not content: an engaged but empty token still selects the account's list.
    const char* path = token ? "user/plan/fetch" : "guest/plan/fetch";
    const std::vector<Json> items = co_await api_.requestList(path, callWith(std::move(token)));
    const PlatformPlanList read = readList<PlatformPlan>(items);
    // A plan is listed once, where the service first names it. Plans that share an id and
    // differ are the variants of one tier (the store groups them); a plan named again is not.
    PlatformPlanList plans;
    // Maps a plan id to positions in the result. Positions stay valid when the vector grows, which
    // pointers to its elements would not. For plans 7a, 7b, 7a, 9c the entry for 7 holds 0 and 1,
    // the third plan is dropped and 9c lands at position 2.
    std::unordered_map<int64_t, std::vector<size_t>> byId;
    for (const PlatformPlan& plan : read) {
        std::vector<size_t>& kept = byId[plan.id];
        const bool again =
            std::any_of(kept.begin(), kept.end(), [&](size_t i) { return plans[i] == plan; });
        if (!again) {
            // The size is taken before the plan is appended, so it is the position the plan is
            // about to get.
            kept.push_back(plans.size());
            plans.push_back(plan);
        }
    }
    co_return plans;
}

base::Task<PlatformOrderQuote> PlatformOrderApi::previewOrder(std::string token, int64_t planId,
                                                              PlatformPlanPeriod period,
                                                              std::string couponCode) {
    const Json data = co_await api_.request(
        "user/order/preview", callWith(std::move(token), orderBody(planId, period, couponCode)));
    co_return parsePlatformRecord<PlatformOrderQuote>(
        [](const Json& j) { return PlatformOrderQuote::fromJson(j); }, data);
}

base::Task<std::string> PlatformOrderApi::createOrder(std::string token, int64_t planId,
                                                      PlatformPlanPeriod period,
                                                      PlatformOrderQuote quote,
                                                      std::string couponCode) {
    Json body = orderBody(planId, period, couponCode);
    // The total goes out twice, alone here and again among the amounts of expected_quote. Both
    // come from the same quote and therefore agree.
    body["expected_total_amount"] = quote.totalCents;
    body["expected_quote"] = quote.expectedJson();
    const Json envelope =
        co_await api_.send("user/order/save", callWith(std::move(token), std::move(body)));
    const Json* data = base::findMember(envelope, "data");
    // The type test must come before get, which throws a JSON error on a non-string. A missing,
    // non-text or empty value ends in the generic error, although the service has already answered
    // the save request by then.
    if (!data || !data->is_string() || data->get<std::string>().empty())
        throw genericPlatformError();
    co_return data->get<std::string>();
}

base::Task<void> PlatformOrderApi::cancelOrder(std::string token, std::string tradeNumber) {
    Json body = Json::object();
    body["trade_no"] = std::move(tradeNumber);
    // The reply is discarded; finishing without an exception is the only sign of success.
    co_await api_.send("user/order/cancel", callWith(std::move(token), std::move(body)));
}

base::Task<std::vector<PlatformOrder>> PlatformOrderApi::orders(std::string token) {
    const std::vector<Json> items =
        co_await api_.requestList("user/order/fetch", callWith(std::move(token)));
    co_return readList<PlatformOrder>(items);
}

base::Task<PlatformOrder> PlatformOrderApi::orderDetail(std::string token,
                                                        std::string tradeNumber) {
    const Json data = co_await api_.request("user/order/detail",
                                            tradeQuery(std::move(token), std::move(tradeNumber)));
    co_return parsePlatformRecord<PlatformOrder>(
        [](const Json& j) { return PlatformOrder::fromJson(j); }, data);
}

base::Task<int64_t> PlatformOrderApi::orderStatus(std::string token, std::string tradeNumber,
                                                  Cancel cancel) {
    PlatformCall call = tradeQuery(std::move(token), std::move(tradeNumber));
    call.cancel = cancel;
    const Json envelope = co_await api_.send("user/order/check", std::move(call));
    const Json* data = base::findMember(envelope, "data");
    const auto status = data ? platformInteger(*data) : std::nullopt;
    // The test is on the optional, not the number, so a status of 0 is returned as a normal
    // result.
    if (!status)
        throw genericPlatformError();
    co_return *status;
}

base::Task<std::vector<PlatformPaymentMethod>> PlatformOrderApi::paymentMethods(std::string token,
                                                                                Cancel cancel) {
    PlatformCall call = callWith(std::move(token));
    call.cancel = cancel;
    const std::vector<Json> items =
        co_await api_.requestList("user/order/getPaymentMethod", std::move(call));
    co_return readList<PlatformPaymentMethod>(items);
}

base::Task<PlatformCheckout> PlatformOrderApi::checkout(std::string token, std::string tradeNumber,
                                                        int64_t methodId) {
    Json body = Json::object();
    body["trade_no"] = std::move(tradeNumber);
    body["method"] = methodId;
    const Json envelope =
        co_await api_.send("user/order/checkout", callWith(std::move(token), std::move(body)));
    // The type sits beside "data" in the envelope, which is why this call uses send. It must be an
    // integer, whereas "data" is optional and is passed on unparsed.
    const Json* type = base::findMember(envelope, "type");
    const auto code = type ? platformInteger(*type) : std::nullopt;
    if (!code)
        throw genericPlatformError();
    PlatformCheckout out;
    out.type = *code;
    if (const Json* data = base::findMember(envelope, "data"))
        out.data = *data;
    co_return out;
}

}  // namespace velquin
