#include "app/common/platform_subscription.h"

#include <zlib.h>

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <cmath>
#include <limits>
#include <set>

#include "app/common/platform_crypto.h"
#include "app/l10n/current_localizations.h"
#include "base/worker.h"

namespace velquin {
namespace {

constexpr const char* kFormat = "velquin-subscription";
// Shared with the service: the key-derivation label (its closing zero byte is part of the key
// input) and the associated data of every envelope.
constexpr std::string_view kKeyLabel{"velquin-subscription-v1\0", 24};
constexpr std::string_view kAssociatedData{"velquin-subscription"};
constexpr int64_t kLastSecond = 253'402'300'799;  // 9999-12-31T23:59:59Z
constexpr int64_t kLastMillisecond = 253'402'300'799'999;

[[noreturn]] void invalid() {
    throw PlatformFormatError("Invalid platform subscription");
}

// A JSON number truncated to a 64-bit integer; none for anything else.
std::optional<int64_t> truncated(const base::Json& value) {
    if (value.is_number_integer())
        return base::asInt(value);
    if (!value.is_number_float())
        return std::nullopt;
    const double d = value.get<double>();
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
        return std::nullopt;
    return static_cast<int64_t>(std::trunc(d));
}

const base::Json* present(const base::Json& object, std::string_view key) {
    const base::Json* v = base::findMember(object, key);
    return v != nullptr && !v->is_null() ? v : nullptr;
}

int64_t requiredNumber(const base::Json& object, std::string_view key) {
    const base::Json* v = present(object, key);
    const auto n = v ? truncated(*v) : std::nullopt;
    if (!n)
        invalid();
    return *n;
}

bool literalTrue(const base::Json& object, std::string_view key) {
    const base::Json* v = base::findMember(object, key);
    return v != nullptr && v->is_boolean() && v->get<bool>();
}

bool validSubscribeUrl(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
           !url.host().isEmpty() && url.userInfo().isEmpty() && !url.hasFragment();
}

std::optional<std::string> originOf(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
    return (scheme + "://" + url.host().toLower() + ":" + QString::number(port)).toStdString();
}

std::optional<std::string> originOf(const std::string& text) {
    return originOf(QUrl(QString::fromStdString(text), QUrl::StrictMode));
}

PlatformApiException unavailable(std::optional<int> status, bool sessionEnded) {
    PlatformApiException::Fields f;
    f.message = localizedPlatformText(&AppLocalizations::platformConfigUnavailable,
                                      u"No available lines. Update your plan or contact support.");
    f.sessionEnded = sessionEnded;
    f.statusCode = status;
    return PlatformApiException(std::move(f));
}

std::string accessToken(const std::string& url) {
    const QUrl u(QString::fromStdString(url));
    const QUrlQuery query(u);
    if (query.hasQueryItem(QStringLiteral("token")))
        return query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toStdString();
    const QString path = u.path(QUrl::FullyEncoded);
    const qsizetype slash = path.lastIndexOf('/');
    const QString last = slash < 0 ? path : path.mid(slash + 1);
    return QUrl::fromPercentEncoding(last.toUtf8()).toStdString();
}

std::string envelopeKey(std::string_view token, std::string_view salt) {
    std::string input(kKeyLabel);
    input += token;
    input.push_back('\0');
    input += salt;
    return sha256(input);
}

enum class Inflated { ok, failed };

// Inflates `in` (gzip when `gzip`, else zlib) into `out`, stopping at `limit` bytes.
Inflated inflateInto(const std::string& in, bool gzip, size_t limit, std::string& out) {
    z_stream z{};
    if (inflateInit2(&z, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK)
        return Inflated::failed;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(std::min<size_t>(in.size(), std::numeric_limits<uInt>::max()));
    char chunk[64 * 1024];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            return Inflated::failed;
        }
        const size_t produced = sizeof chunk - z.avail_out;
        if (out.size() + produced > limit) {
            inflateEnd(&z);
            throw DecompressedTooLargeError();
        }
        out.append(chunk, produced);
        if (rc == Z_OK && produced == 0 && z.avail_in == 0) {
            inflateEnd(&z);
            return Inflated::failed;  // truncated stream
        }
    }
    inflateEnd(&z);
    return Inflated::ok;
}

}  // namespace

std::optional<int64_t> PlatformSubscription::parseExpiry(const base::Json* value) {
    if (value == nullptr || value->is_null())
        return std::nullopt;
    const auto t = truncated(*value);
    if (!t)
        throw PlatformFormatError("Invalid subscription expiry");
    if (*t <= kLastSecond)
        return *t;
    if (*t <= kLastMillisecond)
        return *t / 1000;
    throw PlatformFormatError("Invalid subscription expiry");
}

PlatformSubscription PlatformSubscription::fromJson(const base::Json& object) {
    if (!object.is_object())
        invalid();
    PlatformSubscription s;
    const auto email = base::getString(object, "email");
    if (!email || email->empty())
        invalid();
    s.email = *email;
    if (const base::Json* free = base::findMember(object, "is_free"); free && free->is_boolean()) {
        s.isFree = free->get<bool>();
        s.paid = !free->get<bool>();
    }
    if (const base::Json* plan = present(object, "plan")) {
        if (!plan->is_object())
            invalid();
        if (const base::Json* name = present(*plan, "name")) {
            if (!name->is_string())
                invalid();
            s.planName = name->get<std::string>();
        }
        if (const base::Json* level = present(*plan, "level"); level && !level->is_number())
            invalid();
        if (const base::Json* reset = present(*plan, "reset_traffic_method")) {
            const auto method = truncated(*reset);
            if (!method)
                invalid();
            s.dailyReset = *method == 5;
        }
    }
    s.advancedFeatures = literalTrue(object, "advanced_features_enabled");
    s.socks5Chain = literalTrue(object, "socks5_chain_enabled");
    if (const base::Json* id = present(object, "plan_id")) {
        s.planId = truncated(*id);
        if (!s.planId)
            invalid();
    }
    s.upload = requiredNumber(object, "u");
    s.download = requiredNumber(object, "d");
    s.transferEnable = requiredNumber(object, "transfer_enable");
    s.expiredAt = parseExpiry(base::findMember(object, "expired_at"));
    s.nextResetAt = parseExpiry(base::findMember(object, "next_reset_at"));
    const auto url = base::getString(object, "subscribe_url");
    if (!url || !validSubscribeUrl(*url))
        invalid();
    s.subscribeUrl = *url;
    return s;
}

std::string PlatformSubscription::status(int64_t nowSeconds) const {
    if (!planId || !planName)
        return "no_subscription";
    if (transferEnable < 0 || upload < 0 || download < 0)
        return "unavailable";
    if (expiredAt && nowSeconds >= *expiredAt)
        return "expired";
    // Both are non-negative here, so the sum cannot wrap below the allowance unnoticed.
    const bool within = upload < transferEnable && download < transferEnable - upload;
    return within ? "active" : "exhausted";
}

base::Task<PlatformSubscription> platformSubscription(PlatformApi& api, std::string token) {
    PlatformCall call;
    call.token = std::move(token);
    const base::Json data = co_await api.request("user/getSubscribe", std::move(call));
    co_return parsePlatformRecord<PlatformSubscription>(PlatformSubscription::fromJson, data);
}

bool managesSubscription(const PlatformApi& api, const std::string& text) {
    if (!api.config())
        return false;
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || !url.userInfo().isEmpty() ||
        url.hasFragment())
        return false;
    const auto origin = originOf(url);
    if (!origin)
        return false;
    std::set<std::string> origins;
    for (const auto* list :
         {&api.config()->apiOrigins, &api.config()->legacyOrigins, &api.endpoints()->origins()}) {
        for (const auto& o : *list) {
            if (auto known = originOf(o))
                origins.insert(*known);
        }
    }
    if (!origins.contains(*origin))
        return false;
    static const QRegularExpression shortPath(QStringLiteral("^/s/[^/]+$"));
    const QString path = url.path(QUrl::FullyEncoded);
    return path == u"/api/v1/client/subscribe" || shortPath.match(path).hasMatch();
}

base::Task<PlatformResponse> downloadSubscription(PlatformApi& api, std::string url,
                                                  std::optional<std::string> token,
                                                  std::string userAgent) {
    if (!managesSubscription(api, url))
        throw PlatformFormatError("Untrusted platform subscription URL");
    const net::Headers headers = {{"User-Agent", userAgent}};
    try {
        std::optional<PlatformResponse> answer;
        if (token) {
            PlatformCall call;
            call.token = token;
            call.headers = headers;
            call.bytes = true;
            PlatformResponse r = co_await api.transport("user/app/subscribe", std::move(call));
            if (r.statusCode == 401 || r.statusCode == 403)
                throw unavailable(r.statusCode, r.statusCode == 401);
            if (r.statusCode != 404 && r.statusCode != 405)
                answer = std::move(r);
        }
        if (!answer) {
            const QUrl u(QString::fromStdString(url));
            PlatformCall call;
            call.headers = headers;
            call.bytes = true;
            for (const auto& [k, v] : QUrlQuery(u).queryItems(QUrl::FullyDecoded))
                call.query.emplace_back(k.toStdString(), v.toStdString());
            answer =
                co_await api.transport(u.path(QUrl::FullyEncoded).toStdString(), std::move(call));
        }
        if (answer->statusCode != 200)
            throw unavailable(std::nullopt, false);
        co_return std::move(*answer);
    } catch (const PlatformEndpointsUnavailable&) {
        throw genericPlatformError();
    }
}

std::string decryptSubscription(const std::string& body, const std::string& url) {
    const auto fail = [] { return PlatformFormatError("Invalid encrypted subscription"); };
    const auto json = base::tryParseJson(body);
    if (!json || !json->is_object() || base::getString(*json, "format") != kFormat ||
        base::getString(*json, "algorithm") != "aes-256-gcm")
        throw fail();
    const base::Json* version = base::findMember(*json, "version");
    if (version == nullptr || !version->is_number() || version->get<double>() != 1.0)
        throw fail();
    const auto salt = base::getString(*json, "salt");
    const auto nonceText = base::getString(*json, "nonce");
    const auto tagText = base::getString(*json, "tag");
    const auto dataText = base::getString(*json, "data");
    if (!salt || !nonceText || !tagText || !dataText)
        throw fail();
    const auto nonce = decodeBase64(*nonceText);
    const auto tag = decodeBase64(*tagText);
    const auto data = decodeBase64(*dataText);
    const std::string token = accessToken(url);
    const qsizetype saltLength = QString::fromStdString(*salt).size();
    if (!nonce || !tag || !data || saltLength < 16 || saltLength > 128 || nonce->size() != 12 ||
        tag->size() != 16 || token.empty())
        throw fail();
    auto plain = aes256GcmDecrypt(envelopeKey(token, *salt), *nonce, *data, *tag, kAssociatedData);
    if (!plain)
        throw fail();
    return std::move(*plain);
}

base::Task<std::string> decodeSubscriptionContent(std::string body, std::string url) {
    const std::string_view head(body.data(), std::min<size_t>(body.size(), 128));
    const size_t start = head.find_first_not_of(" \t\r\n\f\v");
    const bool envelope = start != std::string_view::npos && head[start] == '{' &&
                          head.find("\"velquin-subscription\"") != std::string_view::npos;
    if (!envelope)
        co_return body;
    auto job = [body = std::move(body), url = std::move(url)] {
        return decryptSubscription(body, url);
    };
    co_return co_await base::onWorker(std::move(job));
}

std::string decompressUnlabeled(const std::string& bytes, size_t limit) {
    if (bytes.size() < 2)
        return bytes;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    bool gzip = false;
    if (b0 == 0x1F && b1 == 0x8B)
        gzip = true;
    else if (!(b0 == 0x78 && (0x78 * 256 + b1) % 31 == 0))
        return bytes;
    std::string out;
    if (inflateInto(bytes, gzip, limit, out) == Inflated::failed)
        return bytes;
    return out;
}

}  // namespace velquin
