#include "app/models/subscription_info.h"

#include <QString>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "app/models/core_payload.h"

namespace velquin {

std::string toString(const SubscriptionInfo& i) {
    return "SubscriptionInfo(upload: " + std::to_string(i.upload) +
           ", download: " + std::to_string(i.download) + ", total: " + std::to_string(i.total) +
           ", expire: " + std::to_string(i.expire) + ")";
}

nlohmann::ordered_json toJson(const SubscriptionInfo& i) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["upload"] = i.upload;
    j["download"] = i.download;
    j["total"] = i.total;
    j["expire"] = i.expire;
    return j;
}

namespace {
SubscriptionInfo readWith(const nlohmann::ordered_json& json, const char* up, const char* down,
                          const char* total, const char* expire) {
    if (!json.is_object()) {
        throw PayloadTypeError("subscription info: expected a JSON object");
    }
    using payload_json::optionalInt;
    return SubscriptionInfo{optionalInt(json, up).value_or(0), optionalInt(json, down).value_or(0),
                            optionalInt(json, total).value_or(0),
                            optionalInt(json, expire).value_or(0)};
}
}  // namespace

SubscriptionInfo subscriptionInfoFromJson(const nlohmann::ordered_json& json) {
    return readWith(json, "upload", "download", "total", "expire");
}

std::optional<SubscriptionInfo> subscriptionInfoFormCore(const nlohmann::ordered_json* json) {
    if (json == nullptr || json->is_null()) {
        return std::nullopt;
    }
    return readWith(*json, "Upload", "Download", "Total", "Expire");
}

namespace {

// An integer (optional sign, decimal or "0x" hexadecimal), else a finite decimal number
// truncated toward zero.
std::optional<int64_t> headerNumber(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::size_t start = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        start = 1;
    }
    int base = 10;
    if (text.size() > start + 2 && text[start] == '0' &&
        (text[start + 1] == 'x' || text[start + 1] == 'X')) {
        base = 16;
        start += 2;
    }
    if (start < text.size() && text[start] != '+' && text[start] != '-') {
        uint64_t magnitude = 0;
        const char* first = text.data() + start;
        const char* last = text.data() + text.size();
        auto [end, ec] = std::from_chars(first, last, magnitude, base);
        const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
        if (ec == std::errc() && end == last && magnitude <= limit) {
            return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
        }
        if (base == 16) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const double value = QString::fromStdString(text).toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    const double t = std::trunc(value);
    if (t >= 9.2233720368547758e18) {
        return std::numeric_limits<int64_t>::max();
    }
    if (t <= -9.2233720368547758e18) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(t);
}

}  // namespace

SubscriptionInfo subscriptionInfoFormHString(const std::optional<std::string>& header) {
    if (!header) {
        return {};
    }
    std::map<std::string, int64_t> values;
    std::size_t pos = 0;
    const std::string& text = *header;
    while (pos <= text.size()) {
        const std::size_t semi = text.find(';', pos);
        const std::string part =
            text.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
        pos = semi == std::string::npos ? text.size() + 1 : semi + 1;
        const std::size_t eq = part.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string name =
            QString::fromStdString(part.substr(0, eq)).trimmed().toLower().toStdString();
        const std::string value =
            QString::fromStdString(part.substr(eq + 1)).trimmed().toStdString();
        if (auto number = headerNumber(value)) {
            values[name] = *number;
        }
    }
    auto get = [&values](const char* name) {
        auto it = values.find(name);
        return it == values.end() ? int64_t{0} : it->second;
    };
    return {get("upload"), get("download"), get("total"), get("expire")};
}

}  // namespace velquin
