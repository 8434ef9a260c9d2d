/*
 * Builds complete text styles by laying a size, line height and weight over the theme's body or
 * display base style. The context versions look up the theme and pass it on, and ramp styles and
 * custom sizes end in the same builder. The emoji font scope's lookup and change test are here
 * too.
 */
#include "orlith_ui/app_text_style.h"

#include <algorithm>

#include "orlith_ui/theme.h"

namespace orlith {

namespace {

// Rounds to the nearest hundred, then limits to 100 to 900: 449 gives 400, 450 gives 500, and 20
// rounds to 0 and comes out as 100.
engine::FontWeight weightOf(int weight) {
    const int clamped = std::clamp((weight + 50) / 100 * 100, 100, 900);
    return engine::FontWeight(clamped);
}

}  // namespace

engine::TextStyle customTextStyleFor(const ThemeData& theme, double size, double lineHeight,
                                     int weight) {
    engine::TextStyle style =
        usesDisplayBase(size) ? theme.displayTextStyle() : theme.bodyTextStyle();
    style.fontSize = size;
    // Stored as a multiple of the font size: a line height of 25 at size 20 gives 1.25.
    style.height = lineHeight / size;
    style.fontWeight = weightOf(weight);
    style.letterSpacing = 0.0;
    return style;
}

engine::TextStyle textStyleFor(const ThemeData& theme, AppTextStyle style, bool emphasized) {
    const AppTextStyleSpec& spec = specOf(style);
    return customTextStyleFor(theme, spec.size, spec.lineHeight,
                              emphasized ? spec.emphasizedWeight : spec.regularWeight);
}

engine::TextStyle textStyleOf(engine::BuildContext& context, AppTextStyle style, bool emphasized) {
    return textStyleFor(*Theme::of(context), style, emphasized);
}

engine::TextStyle customTextStyle(engine::BuildContext& context, double size, double lineHeight,
                                  int weight) {
    return customTextStyleFor(*Theme::of(context), size, lineHeight, weight);
}

engine::TextStyle TextStyleExtension::toLight(const engine::TextStyle& style) {
    if (!style.color) {
        return style;
    }
    engine::TextStyle out = style;
    out.color->setAlphaF(0.8f);
    return out;
}

bool EmojiFont::updateShouldNotify(const engine::InheritedView& old) const {
    const auto& before = static_cast<const EmojiFont&>(old);
    // Patterns are compared by pointer, so an equal expression in a new object still notifies
    // dependents.
    return before.family != family || before.pattern != pattern;
}

const EmojiFont* EmojiFont::of(engine::BuildContext& context) {
    return context.dependOnInheritedViewOfExactType<EmojiFont>();
}

}  // namespace orlith
