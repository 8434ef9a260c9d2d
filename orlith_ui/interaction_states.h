#pragma once
// Interaction states of a control (disabled, selected, pressed, hovered, focused), values that
// depend on them, and the notifying holder that buttons, cards and rows share with the press
// surface that reports pressed, hovered and focused into it.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "engine/foundation/listenable.h"

namespace orlith {

enum class InteractionState : std::uint8_t { disabled, selected, pressed, hovered, focused };

class InteractionStates {
public:
    constexpr InteractionStates() = default;
    constexpr InteractionStates(std::initializer_list<InteractionState> states) {
        for (InteractionState s : states) {
            bits_ |= bit(s);
        }
    }
    constexpr bool has(InteractionState s) const { return (bits_ & bit(s)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr InteractionStates with(InteractionState s, bool on = true) const {
        InteractionStates out = *this;
        out.bits_ = on ? std::uint8_t(bits_ | bit(s)) : std::uint8_t(bits_ & ~bit(s));
        return out;
    }
    constexpr InteractionStates without(InteractionState s) const { return with(s, false); }
    friend constexpr bool operator==(InteractionStates, InteractionStates) = default;
    // "{disabled, hovered}".
    std::string toString() const;

private:
    static constexpr std::uint8_t bit(InteractionState s) {
        return std::uint8_t(1u << unsigned(s));
    }
    std::uint8_t bits_ = 0;
};

// A value as a function of the interaction states; it may yield nothing for a set. Two values
// are equal only when they are the same function object.
template <class T>
class StateValue {
public:
    using Fn = std::function<std::optional<T>(InteractionStates)>;
    explicit StateValue(Fn fn) : fn_(std::make_shared<const Fn>(std::move(fn))) {}
    // The same value in every state.
    static StateValue all(T value) {
        return StateValue([value](InteractionStates) -> std::optional<T> { return value; });
    }
    std::optional<T> resolve(InteractionStates states) const { return (*fn_)(states); }
    friend bool operator==(const StateValue& a, const StateValue& b) { return a.fn_ == b.fn_; }

private:
    std::shared_ptr<const Fn> fn_;
};

// The current interaction states of one control; tells its listeners when they change.
class InteractionStatesController final : public engine::ChangeNotifier {
public:
    explicit InteractionStatesController(InteractionStates initial = {}) : value_(initial) {}
    InteractionStates value() const { return value_; }
    void update(InteractionState state, bool on);
    void setValue(InteractionStates states);

private:
    InteractionStates value_;
};
using InteractionStatesControllerPtr = std::shared_ptr<InteractionStatesController>;

}  // namespace orlith
