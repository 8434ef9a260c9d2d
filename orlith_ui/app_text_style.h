#pragma once
// The type ramp applied over the theme's base text styles, and the emoji font scope.

#include <QRegularExpression>
#include <QString>
#include <memory>

#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"
#include "orlith_ui/theme_data.h"
#include "orlith_ui/typography.h"

namespace orlith {

// The ramp member's style for a theme: size, height (line height / size), the regular or
// emphasized weight and letter spacing 0 over the display (20 and up) or body base style.
engine::TextStyle textStyleFor(const ThemeData& theme, AppTextStyle style, bool emphasized = false);
// The same for the theme of the context (registering the dependency).
engine::TextStyle textStyleOf(engine::BuildContext& context, AppTextStyle style,
                              bool emphasized = false);
// A size outside the ramp, on the base style a ramp member of that size would use.
engine::TextStyle customTextStyle(engine::BuildContext& context, double size, double lineHeight,
                                  int weight);
engine::TextStyle customTextStyleFor(const ThemeData& theme, double size, double lineHeight,
                                     int weight);

namespace TextStyleExtension {
// The colour at alpha 0.8 (replaced, not multiplied); a style without colour is unchanged.
engine::TextStyle toLight(const engine::TextStyle& style);
}  // namespace TextStyleExtension

// The family that emoji runs are drawn in and the pattern that finds them.
class EmojiFont final : public engine::InheritedView {
public:
    EmojiFont(QString family, std::shared_ptr<const QRegularExpression> pattern,
              engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)),
          family(std::move(family)),
          pattern(std::move(pattern)) {}
    QString family;
    std::shared_ptr<const QRegularExpression> pattern;

    bool updateShouldNotify(const engine::InheritedView& old) const override;
    // The nearest one (registering a dependency), or none.
    static const EmojiFont* of(engine::BuildContext& context);
};

}  // namespace orlith
