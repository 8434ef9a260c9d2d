#pragma once
// Support endpoints of the operator double: the live-chat session for a guest (who gets a
// visitor key to continue with) and for a signed-in account, both answering the chat page's
// HTML; and the few pages that page links to on the support origin.

#include "tools/fake-operator/order_routes.h"

namespace velquin::fake {

void installSupportRoutes(FakeOperator& op, SessionEmail sessionEmail);

}  // namespace velquin::fake
