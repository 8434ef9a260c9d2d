/*
 * Derives the storage key of a per-account setting from the platform and the e-mail, and reads the
 * clock in whole seconds.
 */
#include "app/providers/account_settings.h"

#include "app/common/platform_credentials.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "base/executor.h"

namespace velquin {

std::optional<std::string> accountSettingKey(reactive::Ref& ref, std::string_view kind,
                                             const std::optional<std::string>& email) {
    // The e-mail is tested first, so without one neither the account nor the service client is
    // touched.
    if (!email || email->empty() || !ref.notifier(platformAccountProvider).token())
        return std::nullopt;
    std::shared_ptr<PlatformService> service = ref.watch(platformApiProvider);
    PlatformApi& api = service->api();
    std::string id;
    if (api.config() && !api.config()->platformId.empty())
        id = api.config()->platformId;
    else
        id = api.baseUri().value_or("");
    // With platform id "p1" and e-mail "me" the name passed on is "p1|me".
    return platformCredentialKey(kind, id + "|" + *email);
}

int64_t accountNowSeconds() {
    return base::Executor::current().clock().wallMillis() / 1000;
}

}  // namespace velquin
