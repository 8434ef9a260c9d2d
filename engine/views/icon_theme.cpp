/*
 * Resolves icon styles field by field: a set value wins, then the enclosing theme's, then the
 * default.
 */
#include "engine/views/icon_theme.h"

#include <algorithm>

namespace engine {

IconThemeData IconThemeData::mergedOver(const IconThemeData& base) const {
    return {color ? color : base.color, opacity ? opacity : base.opacity, size ? size : base.size,
            fill ? fill : base.fill};
}

IconThemeData IconThemeData::resolved() const {
    return {color.value_or(Color(Qt::black)), opacity.value_or(1.0), size.value_or(kDefaultSize),
            fill.value_or(0.0)};
}

Color IconThemeData::effectiveColor() const {
    Color c = color.value_or(Color(Qt::black));
    // Multiplies rather than replaces: alpha 0.5 with opacity 0.5 gives 0.25. Opacity is clamped,
    // so 1.5 counts as 1.
    c.setAlphaF(c.alphaF() * std::clamp(opacity.value_or(1.0), 0.0, 1.0));
    return c;
}

IconThemeData IconTheme::maybeOf(BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<IconTheme>();
    return scope ? scope->data : IconThemeData{};
}

IconThemeData IconTheme::of(BuildContext& context) {
    return maybeOf(context).resolved();
}

ViewPtr IconThemeMerge::build(BuildContext& context) const {
    // Uses maybeOf, not of, so unset values stay unset in the new theme.
    return make<IconTheme>(data.mergedOver(IconTheme::maybeOf(context)), child);
}

}  // namespace engine
