/*
 * Prints a set of interaction states, and changes the shared holder through a single path that
 * drops updates leaving the set equal.
 */
#include "orlith_ui/interaction_states.h"

namespace orlith {

std::string InteractionStates::toString() const {
    // Indexed by enumerator value, so the order must match InteractionState.
    static const char* const kNames[] = {"disabled", "selected", "pressed", "hovered", "focused"};
    std::string out = "{";
    for (int i = 0; i < 5; ++i) {
        if (has(InteractionState(i))) {
            if (out.size() > 1) {
                out += ", ";
            }
            out += kNames[i];
        }
    }
    return out + "}";
}

void InteractionStatesController::update(InteractionState state, bool on) {
    setValue(value_.with(state, on));
}

void InteractionStatesController::setValue(InteractionStates states) {
    if (states == value_) {
        return;
    }
    // Stored before notifying, so listeners read the new set.
    value_ = states;
    notifyListeners();
}

}  // namespace orlith
