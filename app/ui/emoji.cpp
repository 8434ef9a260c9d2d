/*
 * Compiles the pattern once, on the first call, and shares it among all callers; the lookbehind
 * keeps a lone #, * or digit, which Unicode counts as Emoji, from matching without its keycap.
 */
#include "app/ui/emoji.h"

namespace velquin {

std::shared_ptr<const QRegularExpression> emojiPattern() {
    static const auto pattern = std::make_shared<const QRegularExpression>(
        QStringLiteral("\\p{RI}\\p{RI}|[#*0-9]\\x{FE0F}?\\x{20E3}|"
                       "\\p{Emoji}(?<![#*0-9])"
                       "(?:\\p{EMod}|\\x{FE0F}\\x{20E3}?|[\\x{E0020}-\\x{E007E}]+\\x{E007F})?"
                       "(?:\\x{200D}\\p{Emoji}"
                       "(?:\\p{EMod}|\\x{FE0F}\\x{20E3}?|[\\x{E0020}-\\x{E007E}]+\\x{E007F})?)*"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

}  // namespace velquin
