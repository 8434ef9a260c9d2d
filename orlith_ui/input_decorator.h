#pragma once
// The frame around a text field: hint, prefix and suffix texts and icons, the border that
// follows the field's state, the fill, and the error line under the field.

#include <optional>

#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/edge_insets.h"
#include "orlith_ui/input_border.h"
#include "orlith_ui/input_decoration_theme.h"

namespace orlith {

struct InputDecoration {
    engine::ViewPtr hint;
    std::optional<QString> hintText;
    std::optional<engine::TextStyle> hintStyle;
    std::optional<int> hintMaxLines;
    // Present: the field is in error (error borders, error line).
    std::optional<QString> errorText;
    std::optional<QString> prefixText;
    std::optional<QString> suffixText;
    engine::ViewPtr prefixIcon;
    engine::ViewPtr suffixIcon;
    std::optional<engine::BoxConstraints> prefixIconConstraints;
    std::optional<engine::BoxConstraints> suffixIconConstraints;
    std::optional<engine::BoxConstraints> constraints;
    std::optional<EdgeInsetsGeometry> contentPadding;
    std::optional<bool> isDense;
    std::optional<bool> isCollapsed;
    std::optional<bool> filled;
    std::optional<Color> fillColor;
    std::optional<Color> hoverColor;
    std::optional<InputBorder> border;
    std::optional<InputBorder> enabledBorder, disabledBorder, focusedBorder, errorBorder,
        focusedErrorBorder;
    bool enabled = true;

    struct Changes {
        std::optional<InputBorder> border;
        std::optional<EdgeInsetsGeometry> contentPadding;
        std::optional<InputBorder> disabledBorder;
        std::optional<bool> enabled;
        std::optional<InputBorder> enabledBorder, errorBorder;
        std::optional<Color> fillColor;
        std::optional<bool> filled;
        std::optional<InputBorder> focusedBorder, focusedErrorBorder;
        std::optional<int> hintMaxLines;
        std::optional<Color> hoverColor;
        std::optional<bool> isCollapsed, isDense;
    };
    InputDecoration copyWith(const Changes& changes) const;
    // Each absent value taken from the theme; dense and collapsed become false when absent.
    InputDecoration applyDefaults(const InputDecorationThemeData& theme) const;
};

class InputDecorator final : public engine::StatelessView {
public:
    struct Options {
        InputDecoration decoration;
        std::optional<engine::TextStyle> baseStyle;
        engine::TextAlign textAlign = engine::TextAlign::start;
        // y in -1 (top) .. 1 (bottom); none: centred for a superellipse border, else top.
        std::optional<double> textAlignVertical;
        bool isFocused = false;
        bool isHovering = false;
        bool isEmpty = false;
        engine::ViewPtr child;
    };
    explicit InputDecorator(Options o, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), options(std::move(o)) {}
    Options options;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    // The border for the decoration's state, with its side recoloured when it is a base
    // superellipse border. `decoration` has the theme's defaults applied.
    static InputBorder borderFor(const InputDecoration& decoration, const ColorScheme& scheme,
                                 bool isFocused, bool isHovering);
    // The insets used without `contentPadding`, in start, top, end, bottom order.
    static EdgeInsetsGeometry defaultPadding(bool collapsed, bool dense, bool filled,
                                             bool outlined);

    static constexpr engine::Duration kBorderDuration = std::chrono::milliseconds(167);
    static constexpr engine::Duration kHintFade = std::chrono::milliseconds(20);
};

// The kit's filled look for the fields below: fill of the raised surface level, no outline
// until focused.
class FilledInputTheme final : public engine::StatelessView {
public:
    FilledInputTheme(EdgeInsetsGeometry contentPadding, engine::ViewPtr child,
                     engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), contentPadding(contentPadding), child(std::move(child)) {}
    EdgeInsetsGeometry contentPadding;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace orlith
