#pragma once
// Notification endpoints of the operator double: the guest and the account feeds (centre
// items, banner-tagged items and "banners", pop-ups of each mode, frequency and trigger, the
// unread count and the server time), read, read-all and acknowledge per account, the
// quick-login link on the console origin, and a control switch that publishes or updates an
// item.

#include "tools/fake-operator/order_routes.h"

namespace velquin::fake {

void installNotificationRoutes(FakeOperator& op, SessionEmail sessionEmail);

}  // namespace velquin::fake
