/*
 * Theme carries a ThemeData and a child, and its build puts the data into an InheritedTheme that
 * of() finds from any context below. The icon colour goes down beside it in an IconTheme,
 * converted to the engine's colour type.
 */
#include "orlith_ui/theme.h"

#include "engine/views/icon_theme.h"
#include "orlith_ui/engine_color.h"

namespace orlith {

engine::ViewPtr Theme::build(engine::BuildContext&) const {
    engine::IconThemeData icons;
    icons.color = toEngineColor(data->iconColor());
    return engine::make<InheritedTheme>(data, engine::make<engine::IconTheme>(icons, child));
}

engine::ViewPtr InheritedTheme::wrap(engine::BuildContext&, engine::ViewPtr child) const {
    return engine::make<Theme>(data, std::move(child));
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
