#pragma once
// The support chat page of the operator's service: a signed-out visitor keeps one visitor key
// in the preferences so the service can continue the same conversation.

#include <optional>
#include <string>

#include "app/common/platform_api.h"
#include "app/common/preferences.h"
#include "base/cancellation.h"
#include "base/task.h"

namespace velquin {

// "supportVisitor:" and the configuration's platform id (without one, the fallback origin).
std::string supportVisitorKey(const PlatformApi& api);

// The HTML of the support chat; signed out (no token) it sends and keeps the visitor key.
base::Task<std::string> supportPage(PlatformApi& api, SharedPreferences& preferences,
                                    std::optional<std::string> token, std::string appVersion,
                                    base::CancellationToken cancel = {});

}  // namespace velquin
