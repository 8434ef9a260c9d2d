/*
 * Splits a text into spans by a pattern and gives the matches another font family. build() looks
 * up the EmojiFont and shows what spanOf() returns in one text view.
 */
#include "orlith_ui/emoji_text.h"

#include <QRegularExpression>

#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"

namespace orlith {

engine::TextSpan EmojiText::spanOf(const QString& text, const engine::TextStyle& style,
                                   const EmojiFont* font) {
    if (!font || !font->pattern) {
        return engine::TextSpan{text, style, {}};
    }
    engine::TextSpan root;
    engine::TextStyle emoji = style;
    emoji.fontFamily = font->family;
    qsizetype at = 0;
    auto matches = font->pattern->globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch m = matches.next();
        // An empty match has nothing to draw and would only add an empty span.
        if (m.capturedLength() == 0) {
            continue;
        }
        if (m.capturedStart() > at) {
            root.children.push_back({text.mid(at, m.capturedStart() - at), style, {}});
        }
        root.children.push_back({m.captured(), emoji, {}});
        at = m.capturedEnd();
    }
    // For "Hi ", an emoji of two UTF-16 units and "!", the match covers 3 to 5 and the tail starts
    // at 5. A text that ends in a match gets no tail span.
    if (at < text.size()) {
        root.children.push_back({text.mid(at), style, {}});
    }
    return root;
}

engine::ViewPtr EmojiText::build(engine::BuildContext& context) const {
    const engine::TextStyle s = style.value_or(engine::TextStyle{});
    engine::Text::Options o;
    o.style = s;
    o.maxLines = maxLines;
    o.overflow = engine::TextOverflow::ellipsis;
    return engine::make<engine::Text>(spanOf(text, s, EmojiFont::of(context)), o);
}

}  // namespace orlith
