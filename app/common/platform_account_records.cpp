/*
 * Reads account answers from JSON into plain records and applies a few rules to the results, such
 * as a summary with one device removed, line lookup, and QR payloads written and read back. The
 * fromJson readers build on platformNumber and platformText, where an absent or null member gives
 * no value and a wrong type throws, so a caller picks a default or insists on the value. Several
 * members are read and their result dropped: that call still refuses the answer when the type is
 * wrong. Larger records nest smaller ones, so one bad device or line fails the whole read, while
 * about channels are skipped one by one.
 */
#include "app/common/platform_account_records.h"

#include <QUrl>

#include <cmath>
#include <set>
#include <stdexcept>

#include "app/common/platform_config.h"

namespace velquin {
namespace {

using base::Json;

[[noreturn]] void typeError(const char* key) {
    throw std::invalid_argument(std::string("unexpected type of ") + key);
}

// Goes through platformInteger, so 3.9 reads as 3, while text, null or a number outside the 64-bit
// range throws with the key in the message.
int64_t truncated(const Json& v, const char* key) {
    const auto n = platformInteger(v);
    if (!n)
        typeError(key);
    return *n;
}

// Does not throw on an odd type: 1, "true", null and a missing member all read as false.
bool literalTrue(const Json& object, const char* key) {
    const Json* v = base::findMember(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

// The fallback stands in for an absent or null member. An empty string is a value and is kept, and
// a non-string still throws.
std::string textOr(const Json& object, const char* key, std::string fallback) {
    return platformText(object, key).value_or(std::move(fallback));
}

bool webUrl(const std::string& text, bool allowFragment) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    if (scheme != "http" && scheme != "https")
        return false;
    if (url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    return allowFragment || !url.hasFragment();
}

}  // namespace

std::optional<int64_t> platformInteger(const Json& v) {
    // This test has to come first: is_number_integer() is also true for unsigned numbers, and
    // reading one above INT64_MAX as int64_t would turn it negative.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        return u <= uint64_t(INT64_MAX) ? std::optional<int64_t>(int64_t(u)) : std::nullopt;
    }
    if (v.is_number_integer())
        return v.get<int64_t>();
    if (!v.is_number_float())
        return std::nullopt;
    // 2^63 is exact as a double; everything in [-2^63, 2^63) converts without overflow.
    const double d = std::trunc(v.get<double>());
    // The upper bound is exclusive because INT64_MAX has no exact double; the nearest one is 2^63,
    // which does not fit. Casting an out-of-range double is undefined, so the test must precede
    // the cast.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<int64_t>(d);
}

std::optional<int64_t> platformRounded(double d) {
    const double r = std::round(d);
    if (!std::isfinite(r) || r < -9223372036854775808.0 || r >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<int64_t>(r);
}

std::optional<int64_t> platformNumber(const Json& object, const char* key) {
    const Json* v = base::findMember(object, key);
    if (!v || v->is_null())
        return std::nullopt;
    return truncated(*v, key);
}

std::optional<std::string> platformText(const Json& object, const char* key) {
    const Json* v = base::findMember(object, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_string())
        typeError(key);
    return v->get<std::string>();
}

// Keeps nothing: the readers are called for the exception they throw on a wrong type. Absent or
// null members pass.
void checkPlatformDevicePlan(const Json& json) {
    for (const char* k : {"status", "plan_name"})
        platformText(json, k);
    for (const char* k : {"plan_id", "upload", "download", "total", "expires_at"})
        platformNumber(json, k);
}

PlatformDevice PlatformDevice::fromJson(const Json& json) {
    if (!json.is_object())
        typeError("device");
    PlatformDevice d;
    // The one required member of a device. With id absent or null the optional is empty and
    // value() throws, so no device is built with a made-up id of 0.
    d.id = platformNumber(json, "id").value();
    d.type = textOr(json, "type", "");
    d.platform = textOr(json, "platform", "");
    d.model = textOr(json, "model", "");
    d.osVersion = textOr(json, "os_version", "");
    d.appVersion = textOr(json, "app_version", "");
    d.isCurrent = literalTrue(json, "is_current");
    d.status = textOr(json, "status", "offline");
    d.lastActiveAt = platformNumber(json, "last_active_at");
    // Not stored, yet a wrong type here still fails the device.
    platformNumber(json, "last_login_at");
    return d;
}

PlatformDeviceSummary PlatformDeviceSummary::fromJson(const Json& json) {
    if (!json.is_object())
        typeError("device summary");
    PlatformDeviceSummary s;
    // Without a limit the account is taken to allow one device, the same default as the field's.
    s.limit = platformNumber(json, "limit").value_or(1);
    s.unlimited = literalTrue(json, "unlimited");
    s.used = platformNumber(json, "used").value_or(0);
    s.remaining = platformNumber(json, "remaining");
    s.serverTime = platformNumber(json, "server_time");
    s.heartbeatSeconds = platformNumber(json, "heartbeat_seconds");
    s.offlineSeconds = platformNumber(json, "offline_seconds");
    // A subscription that is not an object counts as none. If it is one, its member types are
    // checked first, so hasSubscription is set after the plan has passed.
    if (const Json* plan = base::findMember(json, "subscription"); plan && plan->is_object()) {
        checkPlatformDevicePlan(*plan);
        s.hasSubscription = true;
    }
    // A missing or non-array list leaves devices empty, but inside an array each element must be a
    // readable device or the whole summary throws.
    if (const Json* list = base::findMember(json, "devices"); list && list->is_array()) {
        for (const auto& d : *list)
            s.devices.push_back(PlatformDevice::fromJson(d));
    }
    return s;
}

// Works on a copy and leaves this summary as it was. With used 3 and remaining 0, removing a
// listed id gives used 2 and remaining 1.
PlatformDeviceSummary PlatformDeviceSummary::without(int64_t id) const {
    PlatformDeviceSummary s = *this;
    s.devices.clear();
    for (const auto& d : devices) {
        if (d.id != id)
            s.devices.push_back(d);
    }
    // The size differs when the id was in the list; for an unknown id the counts must stay
    // untouched. An absent remaining stays absent.
    if (s.devices.size() != devices.size()) {
        s.used = std::max<int64_t>(0, used - 1);
        if (s.remaining)
            *s.remaining += 1;
    }
    return s;
}

PlatformLoginLimit PlatformLoginLimit::fromJson(const Json& json) {
    // Testing is_object() first makes a non-object answer end in the same format error as a
    // missing ticket.
    const auto ticket = json.is_object() ? base::getString(json, "login_ticket") : std::nullopt;
    if (!ticket || ticket->empty())
        throw PlatformFormatError("Invalid login ticket");
    PlatformLoginLimit l;
    l.loginTicket = *ticket;
    l.limit = platformNumber(json, "limit").value_or(1);
    l.used = platformNumber(json, "used").value_or(0);
    platformNumber(json, "remaining");
    platformNumber(json, "ticket_expires_at");
    // The summary is read from this same object, not from a nested one, so limit and used end up
    // both here and in the summary. It must come before devices, which is copied from it.
    l.summary = PlatformDeviceSummary::fromJson(json);
    l.devices = l.summary.devices;
    return l;
}

PlatformAuthSession PlatformAuthSession::fromJson(const Json& json) {
    const auto auth = json.is_object() ? base::getString(json, "auth_data") : std::nullopt;
    // The prefix "Bearer " is 7 characters long, so a size above 7 demands at least one character
    // of token. rfind with position 0 is a case-sensitive prefix test.
    if (!auth || auth->size() <= 7 || auth->rfind("Bearer ", 0) != 0)
        throw PlatformFormatError("Invalid platform session");
    platformNumber(json, "device_id");
    platformNumber(json, "expires_at");
    // Parsed for its type checks and then dropped; a malformed summary therefore fails the sign-in
    // answer too.
    if (const Json* s = base::findMember(json, "device_summary"); s && s->is_object())
        PlatformDeviceSummary::fromJson(*s);
    return {*auth};
}

PlatformLine PlatformLine::fromJson(const Json& json) {
    if (!json.is_object())
        typeError("line");
    PlatformLine l;
    l.key = textOr(json, "key", "");
    // The name is required: value() throws when it is absent or null.
    l.name = platformText(json, "name").value();
    l.displayName = platformText(json, "display_name");
    if (auto code = platformText(json, "country_code"))
        l.countryCode = QString::fromStdString(*code).toUpper().toStdString();
    l.countryName = platformText(json, "country_name");
    // An empty optional compares unequal to "relay", so a line without a kind is not a relay.
    l.relay = platformText(json, "kind") == "relay";
    l.relayLabel = platformText(json, "relay_label");
    l.tag = textOr(json, "tag", "");
    // Null or absent keeps the default rate of 1.0; any other non-number throws.
    if (const Json* rate = base::findMember(json, "rate"); rate && !rate->is_null()) {
        if (!rate->is_number())
            typeError("rate");
        l.rate = rate->get<double>();
    }
    l.rank = platformNumber(json, "rank");
    if (const Json* available = base::findMember(json, "available");
        available && !available->is_null() && !available->is_boolean())
        typeError("available");
    if (const Json* unlock = base::findMember(json, "unlock"); unlock && unlock->is_object()) {
        // A plan_id that does not convert to an integer leaves unlock empty instead of failing the
        // line. Once it converts, a wrong type in plan_name or tag does throw.
        if (const Json* id = base::findMember(*unlock, "plan_id"); id && platformInteger(*id)) {
            PlatformLinePlan p;
            p.planId = *platformInteger(*id);
            p.planName = textOr(*unlock, "plan_name", "");
            p.tag = platformText(*unlock, "tag");
            l.unlock = p;
        }
    }
    return l;
}

PlatformLineCatalog PlatformLineCatalog::fromJson(const Json& json) {
    const Json* lines = json.is_object() ? base::findMember(json, "lines") : nullptr;
    if (!lines || !lines->is_array())
        throw PlatformFormatError("Invalid line catalog");
    PlatformLineCatalog c;
    c.status = textOr(json, "status", "active");
    for (const auto& l : *lines)
        c.lines.push_back(PlatformLine::fromJson(l));
    if (const Json* current = base::findMember(json, "current"); current && current->is_object()) {
        // The number test means a rank of another type is ignored, and a number out of range also
        // leaves rank empty.
        if (const Json* rank = base::findMember(*current, "rank"); rank && rank->is_number())
            c.rank = platformInteger(*rank);
    }
    return c;
}

// Returns the first match as a pointer into lines, valid until that vector changes or the catalog
// goes away.
const PlatformLine* PlatformLineCatalog::lineNamed(const std::string& name) const {
    for (const auto& l : lines) {
        if (l.name == name)
            return &l;
    }
    return nullptr;
}

const PlatformLine* PlatformLineCatalog::lineKeyed(const std::string& key) const {
    // Lines sent without a key are stored with an empty one, so an empty search would match the
    // first of them.
    if (key.empty())
        return nullptr;
    for (const auto& l : lines) {
        if (l.key == key)
            return &l;
    }
    return nullptr;
}

// Hides the tag of a line ranked below the catalog's own rank. With catalog rank 3, a line of rank
// 2 hides it and ranks 3 and 4 show it; if either rank is missing, a non-empty tag shows.
bool PlatformLineCatalog::showsTag(const PlatformLine& line) const {
    if (line.tag.empty())
        return false;
    if (!line.rank)
        return true;
    return !(rank && *line.rank < *rank);
}

PlatformQrCode PlatformQrCode::fromJson(const Json& json) {
    PlatformQrCode c;
    auto required = [&](const char* key) {
        const auto v = json.is_object() ? base::getString(json, key) : std::nullopt;
        if (!v)
            throw PlatformFormatError("Invalid QR code");
        return *v;
    };
    c.qrId = required("qr_id");
    c.scanSecret = required("scan_secret");
    c.pollSecret = required("poll_secret");
    // With no expiry the value 0 makes expired() true for any present-day clock.
    c.expiresAt = platformNumber(json, "expires_at").value_or(0);
    c.pollSeconds = platformNumber(json, "poll_seconds").value_or(2);
    return c;
}

// Leaves out pollSecret, which must not end up in the displayed code. The version and both key
// names have to match what tryParse looks for.
std::string PlatformQrCode::payload() const {
    Json j = Json::object();
    j["version"] = 1;
    j["qr_id"] = qrId;
    j["scan_secret"] = scanSecret;
    return base::dumpCompact(j);
}

std::optional<PlatformQrPayload> PlatformQrPayload::tryParse(const std::string& text) {
    const auto json = base::tryParseJson(text);
    if (!json || !json->is_object())
        return std::nullopt;
    const Json* version = base::findMember(*json, "version");
    // Compared as a double so that 1 and 1.0 both pass; the string "1" does not.
    if (!version || !version->is_number() || version->get<double>() != 1.0)
        return std::nullopt;
    const auto id = base::getString(*json, "qr_id");
    const auto secret = base::getString(*json, "scan_secret");
    if (!id || id->empty() || !secret || secret->empty())
        return std::nullopt;
    return PlatformQrPayload{*id, *secret};
}

PlatformQrStatus PlatformQrStatus::fromJson(const Json& json) {
    PlatformQrStatus s;
    s.state = textOr(json, "state", "pending");
    s.failureCode = platformText(json, "failure_code");
    platformNumber(json, "expires_at");
    return s;
}

PlatformQrScan PlatformQrScan::fromJson(const Json& json) {
    PlatformQrScan s;
    if (const Json* d = base::findMember(json, "desktop"); d && d->is_object()) {
        s.platform = textOr(*d, "platform", "");
        s.model = textOr(*d, "model", "");
        s.osVersion = textOr(*d, "os_version", "");
        s.appVersion = textOr(*d, "app_version", "");
    }
    platformText(json, "state");
    platformNumber(json, "expires_at");
    // An absent target also differs from "web" and so needs a summary. If there is no nested
    // device_summary object, the summary's members are read from the answer itself.
    if (platformText(json, "target") != "web") {
        const Json* summary = base::findMember(json, "device_summary");
        s.deviceSummary =
            PlatformDeviceSummary::fromJson(summary && summary->is_object() ? *summary : json);
    }
    return s;
}

std::vector<PlatformAboutChannel> PlatformAboutChannel::parseList(const Json& value) {
    std::vector<PlatformAboutChannel> out;
    if (!value.is_array())
        return out;
    std::set<std::string> ids;
    size_t seen = 0;
    for (const auto& e : value) {
        // Counts entries looked at, not entries kept: skipped ones use up the 50 as well.
        if (seen++ >= 50)
            break;
        if (!e.is_object() || !literalTrue(e, "enabled"))
            continue;
        const auto id = base::getString(e, "id");
        const auto title = base::getString(e, "title");
        const auto url = base::getString(e, "url");
        if (!id || id->empty() || !title || !url)
            continue;
        const QString trimmed = QString::fromStdString(*title).trimmed();
        if (trimmed.isEmpty())
            continue;
        bool control = false;
        // The unsigned type matters: where char is signed, UTF-8 bytes above 0x7f would be
        // negative and count as control characters.
        for (unsigned char c : *url)
            control = control || c <= 0x20 || c == 0x7f;
        if (control || !webUrl(*url, true))
            continue;
        // Comes after the other tests, so a rejected entry does not claim its id. Among valid
        // entries with the same id the first one wins.
        if (!ids.insert(*id).second)
            continue;
        PlatformAboutChannel ch;
        ch.id = *id;
        ch.title = trimmed.toStdString();
        ch.url = *url;
        ch.description = base::getString(e, "description").value_or("");
        ch.icon = base::getString(e, "icon").value_or("link");
        out.push_back(std::move(ch));
    }
    return out;
}

}  // namespace velquin
