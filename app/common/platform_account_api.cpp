#include "app/common/platform_account_api.h"

#include <QString>

#include "app/common/util/string.h"

namespace velquin {
namespace {

base::Json merged(base::Json head, const base::Json& fields) {
    if (fields.is_object()) {
        for (auto it = fields.begin(); it != fields.end(); ++it)
            head[it.key()] = it.value();
    }
    return head;
}

base::Json qrKeys(const std::string& id, const char* secretName, const std::string& secret) {
    base::Json j = base::Json::object();
    j["qr_id"] = id;
    j[secretName] = secret;
    return j;
}

template <class T>
T read(const base::Json& data) {
    return parsePlatformRecord<T>([](const base::Json& j) { return T::fromJson(j); }, data);
}

}  // namespace

base::Task<base::Json> PlatformAccountApi::post(std::string path, base::Json body,
                                                std::optional<std::string> token, Cancel cancel,
                                                bool expectTrue) {
    PlatformCall call;
    call.data = std::move(body);
    call.token = std::move(token);
    call.cancel = cancel;
    co_return co_await api_.request(std::move(path), std::move(call), expectTrue);
}

base::Task<base::Json> PlatformAccountApi::get(std::string path, std::string token, Cancel cancel) {
    PlatformCall call;
    call.token = std::move(token);
    call.cancel = cancel;
    co_return co_await api_.request(std::move(path), std::move(call));
}

base::Task<PlatformAuthSession> PlatformAccountApi::login(std::string email, std::string password,
                                                          base::Json fields, Cancel cancel) {
    base::Json body = base::Json::object();
    body["email"] = trimmed(email);
    body["password"] = password;
    body = merged(std::move(body), fields);
    const base::Json data =
        co_await post("passport/app/login", std::move(body), std::nullopt, cancel);
    co_return read<PlatformAuthSession>(data);
}

base::Task<PlatformAuthSession> PlatformAccountApi::registerAccount(
    std::string email, std::string password, base::Json fields, std::string emailCode,
    std::string inviteCode, std::string inviteSource, Cancel cancel) {
    base::Json body = base::Json::object();
    body["email"] = trimmed(email);
    body["password"] = password;
    body = merged(std::move(body), fields);
    if (!trimmed(emailCode).empty())
        body["email_code"] = trimmed(emailCode);
    if (!trimmed(inviteCode).empty()) {
        body["invite_code"] = trimmed(inviteCode);
        if (!inviteSource.empty())
            body["invite_source"] = inviteSource;
    }
    const base::Json data =
        co_await post("passport/app/register", std::move(body), std::nullopt, cancel);
    co_return read<PlatformAuthSession>(data);
}

base::Task<PlatformAuthSession> PlatformAccountApi::replaceDevices(std::string ticket,
                                                                   std::vector<int64_t> ids,
                                                                   Cancel cancel) {
    base::Json body = base::Json::object();
    body["login_ticket"] = ticket;
    body["revoke_device_ids"] = ids;
    const base::Json data =
        co_await post("passport/app/replace", std::move(body), std::nullopt, cancel);
    co_return read<PlatformAuthSession>(data);
}

base::Task<void> PlatformAccountApi::logoutDevice(std::string token, Cancel cancel) {
    base::Json empty = base::Json::object();
    co_await post("user/devices/logout", std::move(empty), std::move(token), cancel, true);
}

base::Task<void> PlatformAccountApi::heartbeat(std::string token,
                                               std::optional<std::string> fingerprint,
                                               Cancel cancel) {
    base::Json body = base::Json::object();
    if (fingerprint)
        body["device_fingerprint"] = *fingerprint;
    const base::Json data =
        co_await post("user/devices/heartbeat", std::move(body), std::move(token), cancel);
    auto check = [](const base::Json& j) {
        if (const base::Json* s = base::findMember(j, "subscription"); s && !s->is_null()) {
            if (!s->is_object())
                throw std::invalid_argument("subscription");
            checkPlatformDevicePlan(*s);
        }
        platformNumber(j, "server_time");
        platformNumber(j, "heartbeat_seconds");
        return 0;
    };
    parsePlatformRecord<int>(check, data);
}

base::Task<PlatformSubscription> PlatformAccountApi::subscription(std::string token,
                                                                  Cancel cancel) {
    const base::Json data = co_await get("user/getSubscribe", std::move(token), cancel);
    co_return read<PlatformSubscription>(data);
}

base::Task<PlatformLineCatalog> PlatformAccountApi::lineCatalog(std::string token, Cancel cancel) {
    const base::Json data = co_await get("user/app/catalog", std::move(token), cancel);
    co_return read<PlatformLineCatalog>(data);
}

base::Task<PlatformDeviceSummary> PlatformAccountApi::devices(std::string token, Cancel cancel) {
    const base::Json data = co_await get("user/devices", std::move(token), cancel);
    co_return read<PlatformDeviceSummary>(data);
}

base::Task<void> PlatformAccountApi::revokeDevice(std::string token, int64_t id, Cancel cancel) {
    base::Json body = base::Json::object();
    body["device_id"] = id;
    co_await post("user/devices/revoke", std::move(body), std::move(token), cancel, true);
}

base::Task<PlatformQrCode> PlatformAccountApi::createQrCode(base::Json fields, Cancel cancel) {
    const base::Json data =
        co_await post("passport/app/qr/create", std::move(fields), std::nullopt, cancel);
    co_return read<PlatformQrCode>(data);
}

base::Task<PlatformQrStatus> PlatformAccountApi::qrStatus(PlatformQrCode code) {
    base::Json keys = qrKeys(code.qrId, "poll_secret", code.pollSecret);
    const Cancel none;
    const base::Json data =
        co_await post("passport/app/qr/status", std::move(keys), std::nullopt, none);
    co_return read<PlatformQrStatus>(data);
}

base::Task<PlatformQrStatus> PlatformAccountApi::cancelQr(PlatformQrCode code) {
    base::Json keys = qrKeys(code.qrId, "poll_secret", code.pollSecret);
    const Cancel none;
    const base::Json data =
        co_await post("passport/app/qr/cancel", std::move(keys), std::nullopt, none);
    co_return read<PlatformQrStatus>(data);
}

base::Task<PlatformAuthSession> PlatformAccountApi::exchangeQr(PlatformQrCode code) {
    base::Json keys = qrKeys(code.qrId, "poll_secret", code.pollSecret);
    const Cancel none;
    const base::Json data =
        co_await post("passport/app/qr/exchange", std::move(keys), std::nullopt, none);
    co_return read<PlatformAuthSession>(data);
}

base::Task<PlatformQrStatus> PlatformAccountApi::qrScanStatus(PlatformQrPayload payload) {
    base::Json keys = qrKeys(payload.qrId, "scan_secret", payload.scanSecret);
    const Cancel none;
    const base::Json data =
        co_await post("passport/app/qr/scan-status", std::move(keys), std::nullopt, none);
    co_return read<PlatformQrStatus>(data);
}

base::Task<PlatformQrScan> PlatformAccountApi::scanQr(std::string token,
                                                      PlatformQrPayload payload) {
    base::Json keys = qrKeys(payload.qrId, "scan_secret", payload.scanSecret);
    const Cancel none;
    const base::Json data =
        co_await post("user/devices/qr/scan", std::move(keys), std::move(token), none);
    co_return read<PlatformQrScan>(data);
}

base::Task<PlatformQrStatus> PlatformAccountApi::confirmQr(std::string token,
                                                           PlatformQrPayload payload,
                                                           std::vector<int64_t> revokeIds,
                                                           bool confirmSelfLogout) {
    base::Json body = qrKeys(payload.qrId, "scan_secret", payload.scanSecret);
    body["revoke_device_ids"] = revokeIds;
    body["confirm_self_logout"] = confirmSelfLogout;
    const Cancel none;
    const base::Json data =
        co_await post("user/devices/qr/confirm", std::move(body), std::move(token), none);
    co_return read<PlatformQrStatus>(data);
}

base::Task<PlatformQrStatus> PlatformAccountApi::cancelMobileQr(std::string token,
                                                                PlatformQrPayload payload) {
    base::Json keys = qrKeys(payload.qrId, "scan_secret", payload.scanSecret);
    const Cancel none;
    const base::Json data =
        co_await post("user/devices/qr/cancel", std::move(keys), std::move(token), none);
    co_return read<PlatformQrStatus>(data);
}

base::Task<base::Json> PlatformAccountApi::googleChallenge(base::Json body, Cancel cancel) {
    co_return co_await post("passport/app/google/challenge", std::move(body), std::nullopt, cancel);
}

base::Task<PlatformAuthSession> PlatformAccountApi::googleLogin(base::Json body, Cancel cancel) {
    const base::Json data =
        co_await post("passport/app/google/login", std::move(body), std::nullopt, cancel);
    co_return read<PlatformAuthSession>(data);
}

base::Task<base::Json> PlatformAccountApi::googleExchange(base::Json body, Cancel cancel) {
    co_return co_await post("passport/app/google/login", std::move(body), std::nullopt, cancel);
}

base::Task<void> PlatformAccountApi::sendEmailCode(std::string email, Cancel cancel) {
    base::Json body = base::Json::object();
    body["email"] = trimmed(email);
    co_await post("passport/comm/sendEmailVerify", std::move(body), std::nullopt, cancel, true);
}

base::Task<void> PlatformAccountApi::resetPassword(std::string email, std::string password,
                                                   std::string emailCode, Cancel cancel) {
    base::Json body = base::Json::object();
    body["email"] = trimmed(email);
    body["password"] = password;
    body["email_code"] = trimmed(emailCode);
    co_await post("passport/auth/forget", std::move(body), std::nullopt, cancel, true);
}

base::Task<base::Json> PlatformAccountApi::registrationOptions(Cancel cancel) {
    PlatformCall call;
    call.cancel = cancel;
    co_return co_await api_.request("guest/comm/config", std::move(call));
}

}  // namespace velquin
