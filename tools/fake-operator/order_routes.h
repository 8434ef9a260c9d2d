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

#include "tools/fake-operator/operator.h"

namespace velquin::fake {

// The e-mail of the request's signed-in session, none without one.
using SessionEmail = std::function<std::optional<std::string>(const OperatorRequest&)>;

// The plan of the request's signed-in session and its expiry (epoch seconds); none without a
// plan or a session.
struct SessionPlan {
    int64_t planId = 0;
    int64_t expiresAt = 0;
};
using SessionSubscription = std::function<std::optional<SessionPlan>(const OperatorRequest&)>;

// A quote for the plan the session already holds is a renewal: it carries the current expiry
// and extends it (from now when it has passed).
void installOrderRoutes(FakeOperator& op, SessionEmail sessionEmail,
                        SessionSubscription subscription = {});

}  // namespace velquin::fake
