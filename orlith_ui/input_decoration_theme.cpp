/*
 * Supplies the shared default decoration values, makes changed copies of them and finds the ones
 * in force at a place in the view tree. The data is handed around as pointers to const, so a
 * change means building a new object with copyWith and putting it in a new theme.
 */
#include "orlith_ui/input_decoration_theme.h"

namespace orlith {

const std::shared_ptr<const InputDecorationThemeData>& InputDecorationThemeData::defaults() {
    static const auto value = [] {
        InputDecorationThemeData d;
        d.border = AppInputBorder(BorderSide{}, BorderRadius::all(16));
        return std::make_shared<const InputDecorationThemeData>(d);
    }();
    return value;
}

// An unset change means keep, so an optional value can be replaced here but not cleared.
InputDecorationThemeData InputDecorationThemeData::copyWith(const Changes& c) const {
    InputDecorationThemeData out = *this;
    auto apply = [](auto& field, const auto& value) {
        if (value) {
            field = *value;
        }
    };
    if (c.contentPadding) {
        out.contentPadding = c.contentPadding;
    }
    apply(out.isDense, c.isDense);
    apply(out.isCollapsed, c.isCollapsed);
    apply(out.filled, c.filled);
    if (c.fillColor) {
        out.fillColor = c.fillColor;
    }
    if (c.hoverColor) {
        out.hoverColor = c.hoverColor;
    }
    for (auto [field, value] :
         {std::pair{&out.border, &c.border}, std::pair{&out.enabledBorder, &c.enabledBorder},
          std::pair{&out.disabledBorder, &c.disabledBorder},
          std::pair{&out.focusedBorder, &c.focusedBorder},
          std::pair{&out.errorBorder, &c.errorBorder},
          std::pair{&out.focusedErrorBorder, &c.focusedErrorBorder}}) {
        if (*value) {
            *field = *value;
        }
    }
    return out;
}

InputDecorationThemeDataPtr InputDecorationTheme::of(engine::BuildContext& context) {
    const auto* theme = context.dependOnInheritedViewOfExactType<InputDecorationTheme>();
    // A theme with null data ends the search: the result is the defaults, not the data of a theme
    // further up.
    return theme && theme->data ? theme->data : InputDecorationThemeData::defaults();
}

}  // namespace orlith
