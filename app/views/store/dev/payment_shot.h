#pragma once
// The payment page for `velquin-dev shot store-payment`: each state fills the page with fixed
// records (a plan, three methods, an order) over the signed-in account instead of loading.

#include <string>
#include <vector>

#include "engine/views/framework.h"

namespace velquin::dev {

const std::vector<std::string>& storePaymentShotStates();
// The page in `state` (one of the list); it opens its sheet or dialog once shown.
engine::ViewPtr storePaymentShotPage(const std::string& state);

}  // namespace velquin::dev
