#pragma once
// Hands a ThemeData down the view tree. Dependants are told when the theme is a different
// object (identity, not content). Routes and overlays opened inside a themed subtree carry the
// theme along (engine::InheritedTheme::capture).

#include "engine/views/framework.h"
#include "engine/views/inherited_theme.h"
#include "orlith_ui/theme_data.h"

namespace orlith {

class InheritedTheme final : public engine::InheritedTheme {
public:
    InheritedTheme(ThemeDataPtr data, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : engine::InheritedTheme(std::move(child), std::move(key)), data(std::move(data)) {}
    ThemeDataPtr data;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const InheritedTheme&>(old).data != data;
    }
    // A whole Theme, so the icon colour of this theme comes along too.
    engine::ViewPtr wrap(engine::BuildContext& context, engine::ViewPtr child) const override;
};

class Theme final : public engine::StatelessView {
public:
    Theme(ThemeDataPtr data, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), data(std::move(data)), child(std::move(child)) {}
    ThemeDataPtr data;
    engine::ViewPtr child;

    engine::ViewPtr build(engine::BuildContext& context) const override;

    // The nearest theme, registering the dependency; the platform's fallback theme without.
    static ThemeDataPtr of(engine::BuildContext& context);
    static Brightness brightnessOf(engine::BuildContext& context);
};

}  // namespace orlith
