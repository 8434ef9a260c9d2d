#pragma once
// Plan and order endpoints of the operator double: the plans on sale (guest and account lists,
// with scenario switches), per-account orders (0 unpaid, 1 activating, 2 cancelled,
// 3 completed, 4 credited), quotes with coupon codes, creation that checks the quote the client
// accepted, checkout, status, cancel, detail and the payment methods, and control switches for
// the orders and payments.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/clock.h"
#include "tools/fake-operator/operator.h"

namespace velquin::fake {

// The e-mail of the request's signed-in session, none without one.
using SessionEmail = std::function<std::optional<std::string>(const OperatorRequest&)>;

// The plan an account holds and when it runs out (epoch seconds).
struct HeldPlan {
    int64_t planId = 0;
    std::string name;
    int64_t expiresAt = 0;
};

// The accounts' plans as the order routes read and move them: the plan an account holds (none
// without a paid plan), and the plan it holds once an order of its has completed.
struct AccountPlans {
    std::function<std::optional<HeldPlan>(const std::string& email)> held;
    std::function<void(const std::string& email, const HeldPlan& plan)> settle;
};

// An order completes as the service activates it: a new plan runs for its period from now, a
// renewal of the plan held extends its expiry (from now when it has passed), and a change to
// another plan starts the new one now, the value left of the old one taken off its price.
// Times are read from `clock`.
void installOrderRoutes(FakeOperator& op, SessionEmail sessionEmail, AccountPlans plans = {},
                        const base::Clock& clock = base::SystemClock::instance());

}  // namespace velquin::fake
