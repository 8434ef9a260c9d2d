#pragma once
// Invitation reward endpoints of the operator double: the overview (code, link, rules, invitee
// bonus days, statistics) and 45 invited accounts of mixed statuses over pages of 20.
//
// Control route: POST /__control/invite {"enabled": bool, "code": TEXT, "link": TEXT,
// "rules": [{"period": WORD, "days": N}], "invitee_bonus_days": N, "stats": {...},
// "records": N (how many of the record set are served, 0 to 45), "fail": bool}; each field
// given replaces the current one.

#include "tools/fake-operator/order_routes.h"

namespace velquin::fake {

void installInviteRoutes(FakeOperator& op, SessionEmail sessionEmail);

}  // namespace velquin::fake
