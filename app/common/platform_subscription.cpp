#include "app/common/platform_subscription.h"

#include <QUrl>

#include <cmath>

#include "app/common/platform_account_records.h"
#include "app/common/platform_config.h"

namespace velquin {
namespace {

using base::Json;

bool subscriptionUrl(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") &&
           !url.host().isEmpty() && url.userInfo().isEmpty() && !url.hasFragment();
}

bool literalTrue(const Json& object, const char* key) {
    const Json* v = base::findMember(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

}  // namespace

std::optional<int64_t> PlatformSubscription::parseExpiry(const Json* v) {
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_number() || (v->is_number_float() && !std::isfinite(v->get<double>())))
        throw PlatformFormatError("Invalid subscription expiry");
    const int64_t t = v->is_number_integer() ? v->get<int64_t>()
                                             : static_cast<int64_t>(std::trunc(v->get<double>()));
    if (t <= 253402300799LL)
        return t;
    if (t <= 253402300799999LL)
        return t / 1000;
    throw PlatformFormatError("Invalid subscription expiry");
}

PlatformSubscription PlatformSubscription::fromJson(const Json& json) {
    constexpr const char* kInvalid = "Invalid platform subscription";
    if (!json.is_object())
        throw PlatformFormatError(kInvalid);
    PlatformSubscription s;
    try {
        s.email = platformText(json, "email").value();
        const Json* free = base::findMember(json, "is_free");
        s.isFree = free && free->is_boolean() && free->get<bool>();
        s.paid = free && free->is_boolean() && !free->get<bool>();
        if (const Json* plan = base::findMember(json, "plan"); plan && !plan->is_null()) {
            if (!plan->is_object())
                throw PlatformFormatError(kInvalid);
            s.planName = platformText(*plan, "name");
            platformNumber(*plan, "level");
            s.dailyReset = platformNumber(*plan, "reset_traffic_method") == 5;
        }
        s.advancedFeatures = literalTrue(json, "advanced_features_enabled");
        s.socks5Chain = literalTrue(json, "socks5_chain_enabled");
        s.planId = platformNumber(json, "plan_id");
        s.upload = platformNumber(json, "u").value();
        s.download = platformNumber(json, "d").value();
        s.transferEnable = platformNumber(json, "transfer_enable").value();
        s.subscribeUrl = platformText(json, "subscribe_url").value();
    } catch (const PlatformFormatError&) {
        throw;
    } catch (const std::exception&) {
        throw PlatformFormatError(kInvalid);
    }
    s.expiredAt = parseExpiry(base::findMember(json, "expired_at"));
    s.nextResetAt = parseExpiry(base::findMember(json, "next_reset_at"));
    if (s.email.empty() || !subscriptionUrl(s.subscribeUrl))
        throw PlatformFormatError(kInvalid);
    return s;
}

std::string PlatformSubscription::status(int64_t nowSeconds) const {
    if (!planId || !planName)
        return "no_subscription";
    if (transferEnable < 0 || upload < 0 || download < 0)
        return "unavailable";
    if (expiredAt && nowSeconds >= *expiredAt)
        return "expired";
    if (upload + download < transferEnable)
        return "active";
    return "exhausted";
}

}  // namespace velquin
