#pragma once
// Plain text whose emoji runs are drawn in the app's emoji font (the nearest EmojiFont scope's
// family), cut with an ellipsis after `maxLines`.

#include <QString>
#include <optional>

#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"

namespace orlith {

class EmojiFont;

class EmojiText final : public engine::StatelessView {
public:
    EmojiText(QString text, std::optional<engine::TextStyle> style = {},
              std::optional<int> maxLines = {}, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), text(std::move(text)), style(style), maxLines(maxLines) {}
    QString text;
    std::optional<engine::TextStyle> style;
    std::optional<int> maxLines;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    // Without a scope, one span of the whole text; otherwise the text between matches of the
    // scope's pattern in `style` and each match in `style` with the scope's family.
    static engine::TextSpan spanOf(const QString& text, const engine::TextStyle& style,
                                   const EmojiFont* font);
};

}  // namespace orlith
