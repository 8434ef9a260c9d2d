#pragma once
// The cursor and selection colours that the kit's text fields and selectable texts use when
// they are given none.

#include "engine/views/framework.h"
#include "orlith_ui/color_scheme.h"

namespace orlith {

// `primary` at alpha 0.35 in dark schemes, 0.2 in light ones.
Color textSelectionColorOf(const ColorScheme& scheme);

struct SelectionStyle {
    Color cursorColor;
    Color selectionColor;
    bool operator==(const SelectionStyle&) const = default;
};

class DefaultSelectionStyle final : public engine::InheritedView {
public:
    DefaultSelectionStyle(SelectionStyle style, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), style(style) {}
    SelectionStyle style;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return !(static_cast<const DefaultSelectionStyle&>(old).style == style);
    }
    // The style of the scheme's colours, as the root view places it.
    static SelectionStyle forScheme(const ColorScheme& scheme);
    // The nearest style, or none outside every one.
    static const SelectionStyle* maybeOf(engine::BuildContext& context);
};

}  // namespace orlith
