#include "app/providers/platform_plans.h"

#include <QRegularExpression>
#include <QString>

#include <cmath>

#include "app/common/platform_account_records.h"
#include "app/common/platform_api.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "base/delay.h"

namespace velquin {
namespace {

using base::Json;

constexpr PlatformPlanPeriod kPeriods[] = {
    PlatformPlanPeriod::month,   PlatformPlanPeriod::quarter,     PlatformPlanPeriod::halfYear,
    PlatformPlanPeriod::year,    PlatformPlanPeriod::twoYear,     PlatformPlanPeriod::threeYear,
    PlatformPlanPeriod::onetime, PlatformPlanPeriod::resetTraffic};

// A price in cents: a number of 0 or more, rounded half away from zero; anything else none.
std::optional<int64_t> priceOf(const Json* v) {
    if (!v || !v->is_number())
        return std::nullopt;
    if (v->is_number_unsigned())
        return v->get<uint64_t>() <= uint64_t(INT64_MAX)
                   ? std::optional<int64_t>(int64_t(v->get<uint64_t>()))
                   : std::nullopt;
    if (v->is_number_integer())
        return v->get<int64_t>() >= 0 ? std::optional<int64_t>(v->get<int64_t>()) : std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d) || d < 0 || d >= 9.2e18)
        return std::nullopt;
    return std::llround(d);
}

void checkList(const Json& json, const char* key) {
    const Json* v = base::findMember(json, key);
    if (v && !v->is_null() && !v->is_array())
        throw std::invalid_argument(key);
}

bool literalTrue(const Json& json, const char* key) {
    const Json* v = base::findMember(json, key);
    return v && v->is_boolean() && v->get<bool>();
}

QString plainText(QString text) {
    static const QRegularExpression lineBreak(QStringLiteral("<(br|/p|/div|/li|/ul)[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    text.replace(lineBreak, QStringLiteral("\n"));
    text.remove(tag);
    // In this order: an encoded ampersand before "lt;" ends as "<".
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    return text.trimmed();
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 misreads the empty optional of an error without earlier data as uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
reactive::AsyncValue<PlatformPlanList> errorValue(std::exception_ptr error) {
    return reactive::AsyncValue<PlatformPlanList>::error(std::move(error), std::nullopt);
}
reactive::AsyncValue<PlatformPlanList> loadingValue() {
    return reactive::AsyncValue<PlatformPlanList>::loading(std::nullopt);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace

const reactive::NotifierProvider<PlatformPlans> platformPlansProvider("platformPlansProvider");

const char* priceKey(PlatformPlanPeriod period) {
    switch (period) {
        case PlatformPlanPeriod::month:
            return "month_price";
        case PlatformPlanPeriod::quarter:
            return "quarter_price";
        case PlatformPlanPeriod::halfYear:
            return "half_year_price";
        case PlatformPlanPeriod::year:
            return "year_price";
        case PlatformPlanPeriod::twoYear:
            return "two_year_price";
        case PlatformPlanPeriod::threeYear:
            return "three_year_price";
        case PlatformPlanPeriod::onetime:
            return "onetime_price";
        case PlatformPlanPeriod::resetTraffic:
            return "reset_price";
    }
    return "";
}

std::vector<std::string> parsePlanBenefits(const std::optional<std::string>& content) {
    static const QRegularExpression item(
        QStringLiteral("<li[^>]*>(.*?)</li>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QString text = QString::fromStdString(content.value_or(""));
    std::vector<std::string> lines;
    for (auto it = item.globalMatch(text); it.hasNext();) {
        const QString line = plainText(it.next().captured(1));
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    }
    if (!lines.empty())
        return lines;
    for (const QString& piece : plainText(text).split(QLatin1Char('\n'))) {
        const QString line = piece.trimmed();
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    }
    return lines;
}

PlatformPlan PlatformPlan::fromJson(const Json& json) {
    if (!json.is_object())
        throw std::invalid_argument("plan");
    PlatformPlan p;
    const auto id = platformNumber(json, "id");
    if (!id)
        throw std::invalid_argument("id");
    p.id = *id;
    p.name = platformText(json, "name").value_or("");
    p.benefits = parsePlanBenefits(platformText(json, "content"));
    for (PlatformPlanPeriod period : kPeriods) {
        if (auto price = priceOf(base::findMember(json, priceKey(period))))
            p.prices[period] = *price;
    }
    p.trafficGb = platformNumber(json, "transfer_enable");
    p.speedMbps = platformNumber(json, "speed_limit");
    p.maxDevices = platformNumber(json, "device_limit");
    p.trafficReset = platformNumber(json, "reset_traffic_method");
    platformNumber(json, "group_id");
    platformText(json, "group_name");
    checkList(json, "tags");
    p.onSale = literalTrue(json, "show") && literalTrue(json, "sell") && !p.prices.empty();
    if (const Json* r = base::findMember(json, "purchase_restrictions"); r && r->is_object()) {
        for (PlatformPlanPeriod period : kPeriods) {
            const Json* v = base::findMember(*r, priceKey(period));
            if (v && v->is_string())
                p.restrictions[period] = v->get<std::string>();
        }
    }
    return p;
}

reactive::AsyncValue<PlatformPlanList> PlatformPlans::build(reactive::Ref& ref) {
    // Another signed-in account (or none) has another list.
    ref.watch(platformAccountProvider,
              [](const PlatformAccountState& s) -> std::optional<std::string> {
                  return s.subscription ? std::optional<std::string>(s.subscription->email)
                                        : std::nullopt;
              });
    const int64_t g = ++generation_;
    load(shared_from_this(), g).detach();
    return loadingValue();
}

base::Task<void> PlatformPlans::load(Self self, int64_t g) {
    // Let the build finish before the answer may set the state.
    co_await base::delay(base::Millis(0));
    if (!self->mounted() || self->generation_ != g)
        co_return;
    std::shared_ptr<PlatformService> service = self->ref().read(platformApiProvider);
    const std::optional<std::string> token = self->ref().notifier(platformAccountProvider).token();
    std::exception_ptr failure;
    PlatformPlanList plans;
    try {
        PlatformCall call;
        call.token = token;
        auto request =
            service->api().requestList(token ? "user/plan/fetch" : "guest/plan/fetch", call);
        const std::vector<Json> items = co_await std::move(request);
        auto read = [&items] {
            PlatformPlanList out;
            for (const auto& item : items)
                out.push_back(PlatformPlan::fromJson(item));
            return out;
        };
        plans =
            parsePlatformRecord<PlatformPlanList>([&read](const Json&) { return read(); }, Json());
    } catch (...) {
        failure = std::current_exception();
    }
    if (self->mounted() && self->generation_ == g)
        self->setState(failure ? errorValue(failure)
                               : reactive::AsyncValue<PlatformPlanList>::data(std::move(plans)));
}

}  // namespace velquin
