#pragma once
// The simple screens' one type scale: each role a size and a line height in logical pixels.

#include <optional>

#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"

namespace velquin {

enum class SimpleTextStyle {
    badge,
    caption,
    body,
    emptyTitle,
    account,
    plan,
    title,
    speed,
    price,
    value,
    pageTitle,
};

struct SimpleTextMetrics {
    double fontSize;
    double lineHeight;
};
SimpleTextMetrics metricsOf(SimpleTextStyle role);

struct SimpleTextOptions {
    bool muted = false;   // the scheme's onSurfaceVariant instead of onSurface
    bool strong = false;  // semi-bold
    std::optional<int> weight;
};

// The role's style on the kit's custom text style, coloured from the current scheme.
engine::TextStyle simpleTextStyleOf(engine::BuildContext& context, SimpleTextStyle role,
                                    SimpleTextOptions options = {});
// The same with the two common options.
engine::TextStyle simpleTextStyleOf(engine::BuildContext& context, SimpleTextStyle role, bool muted,
                                    bool strong = false);

// A text in `style`; with `maxLines`, cut there with an ellipsis.
engine::ViewPtr simpleText(QString text, engine::TextStyle style = {},
                           std::optional<int> maxLines = {},
                           engine::TextAlign align = engine::TextAlign::start);

}  // namespace velquin
