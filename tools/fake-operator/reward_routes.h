#pragma once
// Invitation, daily draw and agent programme endpoints of the operator double, per signed-in
// account: the invitation routes (invite_routes.h); the day's draw
// (eight cells, three chances, draws idempotent by request id, history pages) with switches
// that make draws unavailable or lose their answers (a 503 after drawing); the agent overview
// in any stage, the slug check, application, sub-domain change, the three ledgers with their
// filters and withdrawals.
//
// Control routes: POST /__control/lottery {"lose_answers": N, "unavailable": bool,
// "chances": N, "enabled": bool, "audience": "free" or "paid", "sold_out": [CELL…],
// "today": N (draws already made today), "next_cell": CELL or null, "next_kind": WORD or null,
// "answer_delay_ms": MS, "fail_state": bool, "fail_history": bool, "history_pages": 3 (forty
// past draws, then coupons on the third page only)}; POST /__control/agent {"status": WORD,
// "available": FEN, "eligible": BOOL, "fail_overview": BOOL, "change_available_at": SECONDS,
// "pending_slug": TEXT or null, "sample_withdrawals": true}.

#include "tools/fake-operator/order_routes.h"

namespace velquin::fake {

void installRewardRoutes(FakeOperator& op, SessionEmail sessionEmail);

}  // namespace velquin::fake
