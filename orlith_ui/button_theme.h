#pragma once
// Button styles and the button theme. A style holds every visual decision of a button, many as
// functions of its interaction states; a button combines its own style, its kind's slot in the
// nearest ButtonTheme and the kind's defaults, field by field in that order.

#include <functional>
#include <memory>
#include <optional>

#include "engine/foundation/geometry.h"
#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"
#include "orlith_ui/card_surface.h"
#include "orlith_ui/edge_insets.h"
#include "orlith_ui/interaction_states.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/theme_data.h"
#include "orlith_ui/theme_enums.h"

namespace orlith {

// Wraps a button's padded content (in a glass or goo pane, say).
using ButtonBackgroundFn =
    std::function<engine::ViewPtr(engine::BuildContext&, InteractionStates, engine::ViewPtr)>;
using ButtonBackgroundBuilder = std::shared_ptr<const ButtonBackgroundFn>;

struct ButtonStyle {
    std::optional<StateValue<Color>> foregroundColor;
    std::optional<StateValue<Color>> backgroundColor;
    // Laid over the fill; a visible value for the hovered set also turns off the surface's own
    // hover tint.
    std::optional<StateValue<Color>> overlayColor;
    std::optional<engine::TextStyle> textStyle;
    std::optional<StateValue<BorderSide>> side;
    std::optional<RoundedSuperellipseBorder> shape;
    std::optional<EdgeInsetsGeometry> padding;
    std::optional<engine::Size> minimumSize;
    // A component that is not finite leaves that dimension free.
    std::optional<engine::Size> fixedSize;
    std::optional<engine::Size> maximumSize;
    std::optional<double> iconSize;
    std::optional<VisualDensity> visualDensity;
    std::optional<TapTargetSize> tapTargetSize;
    std::optional<ButtonBackgroundBuilder> backgroundBuilder;
    std::optional<PressLook> pressLook;
    std::optional<bool> ringStandsOff;

    // The parameters of `from`; every one optional.
    struct From {
        std::optional<ButtonBackgroundBuilder> backgroundBuilder;
        std::optional<Color> backgroundColor;
        std::optional<Color> disabledBackgroundColor;
        std::optional<engine::Size> fixedSize;
        std::optional<Color> foregroundColor;
        std::optional<Color> disabledForegroundColor;
        std::optional<double> iconSize;
        std::optional<engine::Size> minimumSize;
        std::optional<EdgeInsetsGeometry> padding;
        std::optional<PressLook> pressLook;
        std::optional<bool> ringStandsOff;
        std::optional<RoundedSuperellipseBorder> shape;
        std::optional<TapTargetSize> tapTargetSize;
        std::optional<engine::TextStyle> textStyle;
        std::optional<VisualDensity> visualDensity;
    };
    // Plain colours become state values that give the disabled colour for disabled sets and
    // the colour otherwise (a missing one yields nothing for its sets); overlay, side and
    // maximum size stay absent.
    static ButtonStyle from(const From& p);
    // A colour by enabled state, as `from` builds it; none when both are absent.
    static std::optional<StateValue<Color>> byEnabled(std::optional<Color> color,
                                                      std::optional<Color> disabled);

    // Each field this style's when present, else the other's; whole fields, never combined.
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
using ButtonThemeDataPtr = std::shared_ptr<const ButtonThemeData>;

// One style per button kind for a subtree. Dependants are told of a change only when the data
// is another object: the styles hold functions, which have no equality.
class ButtonTheme final : public engine::InheritedView {
public:
    ButtonTheme(ButtonThemeDataPtr data, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), data(std::move(data)) {}
    ButtonTheme(ButtonThemeData data, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : ButtonTheme(std::make_shared<const ButtonThemeData>(std::move(data)), std::move(child),
                      std::move(key)) {}
    ButtonThemeDataPtr data;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const ButtonTheme&>(old).data != data;
    }
    // The nearest theme's data (registering a dependency), or an empty record.
    static const ButtonThemeData& of(engine::BuildContext& context);
    // The nearest data object itself; none without a theme.
    static ButtonThemeDataPtr maybeOf(engine::BuildContext& context);
    // A ButtonTheme of `data` merged over the one inherited where it is placed (the nearer
    // theme wins field by field).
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
