#pragma once
// Whether the signed-in account's plan includes the advanced settings (private-address bypass,
// LAN access). Settings the plan does not include keep their stored values but do not reach
// the core.

#include "reactive/reactive.h"

namespace velquin {

// True while the account holds a session and an active subscription with the
// "advanced_features_enabled" flag.
extern const reactive::Provider<bool> advancedFeaturesProvider;

}  // namespace velquin
