#pragma once
// The defaults a text field's decoration takes for what it leaves unset, and the scope that
// carries them.

#include <memory>
#include <optional>

#include "engine/foundation/geometry.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/input_border.h"
#include "orlith_ui/shape.h"

namespace orlith {

struct InputDecorationThemeData {
    std::optional<engine::EdgeInsets> contentPadding;
    bool isDense = false;
    bool isCollapsed = false;
    bool filled = false;
    std::optional<Color> fillColor;
    std::optional<Color> hoverColor;
    std::optional<InputBorder> border;
    std::optional<InputBorder> enabledBorder;
    std::optional<InputBorder> disabledBorder;
    std::optional<InputBorder> focusedBorder;
    std::optional<InputBorder> errorBorder;
    std::optional<InputBorder> focusedErrorBorder;

    // Not dense, not collapsed, not filled; a radius-16 border with a black 1.0 inside side.
    static const std::shared_ptr<const InputDecorationThemeData>& defaults();

    struct Changes {
        std::optional<engine::EdgeInsets> contentPadding;
        std::optional<bool> isDense, isCollapsed, filled;
        std::optional<Color> fillColor, hoverColor;
        std::optional<InputBorder> border, enabledBorder, disabledBorder, focusedBorder,
            errorBorder, focusedErrorBorder;
    };
    InputDecorationThemeData copyWith(const Changes& changes) const;
    friend bool operator==(const InputDecorationThemeData&,
                           const InputDecorationThemeData&) = default;
};

using InputDecorationThemeDataPtr = std::shared_ptr<const InputDecorationThemeData>;

class InputDecorationTheme final : public engine::InheritedView {
public:
    InputDecorationTheme(InputDecorationThemeDataPtr data, engine::ViewPtr child,
                         engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), data(std::move(data)) {}
    InputDecorationThemeDataPtr data;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const InputDecorationTheme&>(old).data != data;
    }
    // The nearest theme's data (registering a dependency); the defaults without a theme or
    // when it carries none.
    static InputDecorationThemeDataPtr of(engine::BuildContext& context);
};

}  // namespace orlith
