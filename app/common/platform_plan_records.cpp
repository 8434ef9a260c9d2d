/*
 * Turns the service's JSON for a plan into a typed record, and amounts in cents into display text.
 * PlatformPlan::fromJson drives most of it: it reads the members, collects a price and a
 * restriction per billing period through the shared period list and priceKey, and hands the HTML
 * content to parsePlanBenefits. A missing id fails the whole plan, while an unusable price is just
 * left out. periodOfPriceKey searches the same keys backwards, so the list and the switch have to
 * cover the same periods.
 */
#include "app/common/platform_plan_records.h"

#include <QRegularExpression>
#include <QString>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "app/common/platform_account_records.h"

namespace velquin {
namespace {

using base::Json;

// A period missing from this list is neither read by fromJson nor found by periodOfPriceKey, even
// if priceKey has a name for it.
constexpr PlatformPlanPeriod kPeriods[] = {
    PlatformPlanPeriod::month,   PlatformPlanPeriod::quarter,     PlatformPlanPeriod::halfYear,
    PlatformPlanPeriod::year,    PlatformPlanPeriod::twoYear,     PlatformPlanPeriod::threeYear,
    PlatformPlanPeriod::onetime, PlatformPlanPeriod::resetTraffic};

// A price in cents: a number of 0 or more, rounded half away from zero; anything else none.
std::optional<int64_t> priceOf(const Json* v) {
    if (!v || !v->is_number())
        return std::nullopt;
    // Whole numbers do not pass through a double, which cannot hold every integer above 2^53.
    if (!v->is_number_float()) {
        const auto n = platformInteger(*v);
        return n && *n >= 0 ? n : std::nullopt;
    }
    const double d = v->get<double>();
    // Written as a negation so that NaN is refused along with negative numbers.
    if (!(d >= 0))
        return std::nullopt;
    return platformRounded(d);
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
    // Line breaks are converted before the other tags go; otherwise two words with a br between
    // them would end up joined. Entities are decoded last, so an encoded angle bracket stays as
    // text and is not stripped as part of a tag.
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

}  // namespace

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

// The lazy match ends an item at the first closing li. When no item holds text, the whole content
// is split at its line breaks instead. Blank lines are dropped on both paths, so absent content
// gives an empty list.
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
    // These values are not kept; the members are read for the type check alone.
    platformNumber(json, "group_id");
    platformText(json, "group_name");
    checkList(json, "tags");
    // Has to follow the price loop: a plan with both flags set but no usable price is not on sale.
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

std::optional<PlatformPlanPeriod> periodOfPriceKey(const std::string& key) {
    for (PlatformPlanPeriod period : kPeriods) {
        if (key == priceKey(period))
            return period;
    }
    return std::nullopt;
}

// C++ gives a negative remainder for a negative amount, so it is lifted into 0 to 99 first: -1950
// leaves -50, then 50, and the amount is printed as -19.50.
std::string formatPlatformPrice(int64_t cents) {
    char text[64];
    const double yuan = double(cents) / 100;
    std::snprintf(text, sizeof text, (cents % 100 + 100) % 100 != 0 ? "%.2f" : "%.0f", yuan);
    return std::string("\u00a5") + text;
}

}  // namespace velquin
