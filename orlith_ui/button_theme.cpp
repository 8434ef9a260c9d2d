#include "orlith_ui/button_theme.h"

#include "orlith_ui/layout_metrics.h"
#include "orlith_ui/media_query.h"

namespace orlith {

ButtonStyle ButtonStyle::merge(const std::optional<ButtonStyle>& other) const {
    if (!other) {
        return *this;
    }
    ButtonStyle out = *this;
    if (!out.padding) {
        out.padding = other->padding;
    }
    if (!out.iconSize) {
        out.iconSize = other->iconSize;
    }
    if (!out.visualDensity) {
        out.visualDensity = other->visualDensity;
    }
    if (!out.tapTargetSize) {
        out.tapTargetSize = other->tapTargetSize;
    }
    return out;
}

ButtonThemeData ButtonThemeData::copyWith(const Changes& c) const {
    ButtonThemeData out = *this;
    if (c.icon) {
        out.icon = c.icon;
    }
    if (c.text) {
        out.text = c.text;
    }
    if (c.filled) {
        out.filled = c.filled;
    }
    return out;
}

ButtonThemeData ButtonThemeData::merge(const ButtonThemeData& other) const {
    auto slot = [](const std::optional<ButtonStyle>& mine,
                   const std::optional<ButtonStyle>& theirs) -> std::optional<ButtonStyle> {
        return mine ? std::optional(mine->merge(theirs)) : theirs;
    };
    return {slot(icon, other.icon), slot(text, other.text), slot(filled, other.filled),
            slot(outlined, other.outlined)};
}

ButtonThemeData ButtonTheme::of(engine::BuildContext& context) {
    const ButtonTheme* theme = context.dependOnInheritedViewOfExactType<ButtonTheme>();
    return theme ? theme->data : ButtonThemeData{};
}

namespace {

class MergedButtonTheme final : public engine::StatelessView {
public:
    MergedButtonTheme(ButtonThemeData data, engine::ViewPtr child)
        : data(std::move(data)), child(std::move(child)) {}
    ButtonThemeData data;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override {
        return engine::make<ButtonTheme>(data.merge(ButtonTheme::of(context)), child);
    }
};

}  // namespace

engine::ViewPtr ButtonTheme::merge(engine::ViewPtr child, ButtonThemeData data) {
    return engine::make<MergedButtonTheme>(std::move(data), std::move(child));
}

engine::ViewPtr MinIconButtonTheme::build(engine::BuildContext& context) const {
    const double s = adaptiveScaleFor(MediaQuery::textScaleOf(context));
    ButtonStyle icon;
    icon.padding = engine::EdgeInsets::symmetric(4, 0);
    icon.iconSize = 20 * s;
    icon.visualDensity = VisualDensity{-2, -2};
    icon.tapTargetSize = TapTargetSize::shrinkWrap;
    ButtonThemeData data;
    data.icon = icon;
    return ButtonTheme::merge(child, data);
}

}  // namespace orlith
