/*
 * Both lookups go through maybeOf, whose dependency lets the caller hear of a changed direction;
 * of() only adds the ltr fallback.
 */
#include "engine/views/directionality.h"

namespace engine {

TextDirection Directionality::of(BuildContext& context) {
    return maybeOf(context).value_or(TextDirection::ltr);
}

std::optional<TextDirection> Directionality::maybeOf(BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<Directionality>();
    if (!scope)
        return std::nullopt;
    return scope->direction;
}

}  // namespace engine
