#pragma once
// The account's calls of the operator's service, over PlatformApi's transport and envelope.
// Every reader failure reaches the caller as the generic service error. The calls' frames
// refer to this object: keep it alive (a local of the awaiting coroutine) until they finish.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/common/platform_account_records.h"
#include "app/common/platform_api.h"

namespace velquin {

class PlatformAccountApi {
public:
    explicit PlatformAccountApi(PlatformApi& api, std::shared_ptr<void> keeper = nullptr)
        : api_(api), keeper_(std::move(keeper)) {}

    using Token = const std::string&;
    using Cancel = base::CancellationToken;

    base::Task<PlatformAuthSession> login(std::string email, std::string password,
                                          base::Json fields, Cancel cancel = {});
    base::Task<PlatformAuthSession> registerAccount(std::string email, std::string password,
                                                    base::Json fields, std::string emailCode,
                                                    std::string inviteCode,
                                                    std::string inviteSource, Cancel cancel = {});
    base::Task<PlatformAuthSession> replaceDevices(std::string ticket, std::vector<int64_t> ids,
                                                   Cancel cancel = {});
    base::Task<void> logoutDevice(std::string token, Cancel cancel = {});
    base::Task<void> heartbeat(std::string token, std::optional<std::string> fingerprint,
                               Cancel cancel = {});
    base::Task<PlatformSubscription> subscription(std::string token, Cancel cancel = {});
    base::Task<PlatformLineCatalog> lineCatalog(std::string token, Cancel cancel = {});
    base::Task<PlatformDeviceSummary> devices(std::string token, Cancel cancel = {});
    base::Task<void> revokeDevice(std::string token, int64_t id, Cancel cancel = {});

    base::Task<PlatformQrCode> createQrCode(base::Json fields, Cancel cancel = {});
    base::Task<PlatformQrStatus> qrStatus(PlatformQrCode code);
    base::Task<PlatformQrStatus> cancelQr(PlatformQrCode code);
    base::Task<PlatformAuthSession> exchangeQr(PlatformQrCode code);
    base::Task<PlatformQrStatus> qrScanStatus(PlatformQrPayload payload);
    base::Task<PlatformQrScan> scanQr(std::string token, PlatformQrPayload payload);
    base::Task<PlatformQrStatus> confirmQr(std::string token, PlatformQrPayload payload,
                                           std::vector<int64_t> revokeIds, bool confirmSelfLogout);
    base::Task<PlatformQrStatus> cancelMobileQr(std::string token, PlatformQrPayload payload);

    base::Task<base::Json> googleChallenge(base::Json body, Cancel cancel = {});
    base::Task<PlatformAuthSession> googleLogin(base::Json body, Cancel cancel = {});
    // The Google exchange's whole "data" map: a session ("auth_data", "is_new_user") or
    // "requires_email_verification" with the "email" to verify first.
    base::Task<base::Json> googleExchange(base::Json body, Cancel cancel = {});
    // Mails a six-digit code to `email` (registration, password reset, linking an account).
    base::Task<void> sendEmailCode(std::string email, Cancel cancel = {});
    base::Task<void> resetPassword(std::string email, std::string password, std::string emailCode,
                                   Cancel cancel = {});
    base::Task<base::Json> registrationOptions(Cancel cancel = {});

private:
    base::Task<base::Json> post(std::string path, base::Json body, std::optional<std::string> token,
                                Cancel cancel, bool expectTrue = false);
    base::Task<base::Json> get(std::string path, std::string token, Cancel cancel);

    PlatformApi& api_;
    std::shared_ptr<void> keeper_;
};

}  // namespace velquin
