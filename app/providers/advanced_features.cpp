/*
 * Derives one flag from the account state: false while restoring or without a token or
 * subscription.
 */
#include "app/providers/advanced_features.h"

#include "app/providers/account_settings.h"
#include "app/providers/platform_account.h"

namespace velquin {

const reactive::Provider<bool> advancedFeaturesProvider(
    "advancedFeaturesProvider",
    [](reactive::Ref& ref) {
        const PlatformAccountState& state = ref.watch(platformAccountProvider);
        if (state.restoring || !ref.notifier(platformAccountProvider).token() ||
            !state.subscription)
            return false;
        // The clock is read, not watched: a new account state takes the answer anew.
        return state.subscription->active(accountNowSeconds()) &&
               state.subscription->advancedFeatures;
    },
    reactive::Lifetime::keepAlive);

}  // namespace velquin
