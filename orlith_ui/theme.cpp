#include "orlith_ui/theme.h"

namespace orlith {

engine::ViewPtr Theme::build(engine::BuildContext&) const {
    // The engine has no icon theme yet; icons read ThemeData::iconColor.
    return engine::make<InheritedTheme>(data, child);
}

ThemeDataPtr Theme::of(engine::BuildContext& context) {
    if (const InheritedTheme* scope = context.dependOnInheritedViewOfExactType<InheritedTheme>()) {
        return scope->data;
    }
    return ThemeData::fallback();
}

Brightness Theme::brightnessOf(engine::BuildContext& context) {
    return of(context)->brightness();
}

}  // namespace orlith
