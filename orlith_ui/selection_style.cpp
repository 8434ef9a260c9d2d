/*
 * Derives the default cursor and selection colours from a scheme and finds the nearest inherited
 * style.
 */
#include "orlith_ui/selection_style.h"

namespace orlith {

Color textSelectionColorOf(const ColorScheme& scheme) {
    return scheme.primary.withAlpha(scheme.isDark() ? 0.35f : 0.2f);
}

SelectionStyle DefaultSelectionStyle::forScheme(const ColorScheme& scheme) {
    return {scheme.primary, textSelectionColorOf(scheme)};
}

// Makes the caller depend on the scope, so a changed style rebuilds it. The pointer refers into
// that view and is not a copy.
const SelectionStyle* DefaultSelectionStyle::maybeOf(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<DefaultSelectionStyle>();
    return scope ? &scope->style : nullptr;
}

}  // namespace orlith
