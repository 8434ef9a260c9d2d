#pragma once
// The mascot's expressions: one per account status and per connection state.

namespace velquin {

enum class PobbiMascotExpression {
    guest,
    free,
    paid,
    noPlan,
    expired,
    exhausted,
    disconnected,
    connecting,
    connected,
    failed,
};

}  // namespace velquin
