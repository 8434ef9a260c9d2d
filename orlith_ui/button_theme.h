#pragma once
// Button styles and the button theme: one optional style per kind of button, merged with what
// is inherited, and the compact icon-button theme.

#include <memory>
#include <optional>

#include "engine/foundation/geometry.h"
#include "engine/views/framework.h"
#include "orlith_ui/theme_data.h"
#include "orlith_ui/theme_enums.h"

namespace orlith {

// The fields of a button style the theme records use; every one may be unset.
struct ButtonStyle {
    std::optional<engine::EdgeInsets> padding;
    std::optional<double> iconSize;
    std::optional<VisualDensity> visualDensity;
    std::optional<TapTargetSize> tapTargetSize;

    // The fields set here win; unset ones come from `other`. Without `other`, this style.
    ButtonStyle merge(const std::optional<ButtonStyle>& other) const;
    friend bool operator==(const ButtonStyle&, const ButtonStyle&) = default;
};

struct ButtonThemeData {
    std::optional<ButtonStyle> icon;
    std::optional<ButtonStyle> text;
    std::optional<ButtonStyle> filled;
    std::optional<ButtonStyle> outlined;

    struct Changes {
        std::optional<ButtonStyle> icon;
        std::optional<ButtonStyle> text;
        std::optional<ButtonStyle> filled;
    };
    // Given styles replace their slots; `outlined` is always kept.
    ButtonThemeData copyWith(const Changes& changes) const;
    // Per slot: this style merged over the other's when this one is set, else the other's.
    ButtonThemeData merge(const ButtonThemeData& other) const;
    friend bool operator==(const ButtonThemeData&, const ButtonThemeData&) = default;
};

class ButtonTheme final : public engine::InheritedView {
public:
    ButtonTheme(ButtonThemeData data, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), data(std::move(data)) {}
    ButtonThemeData data;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const ButtonTheme&>(old).data != data;
    }
    // The nearest theme's data (registering a dependency), or the empty record.
    static ButtonThemeData of(engine::BuildContext& context);
    // A ButtonTheme of `data` merged over the one inherited where it is placed.
    static engine::ViewPtr merge(engine::ViewPtr child, ButtonThemeData data);
};

// Compact icon buttons: padding 4 × 0, icon size 20 × the adaptive scale (not capped),
// density -2/-2, shrink-wrapped tap target, over the inherited icon style.
class MinIconButtonTheme final : public engine::StatelessView {
public:
    explicit MinIconButtonTheme(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace orlith
