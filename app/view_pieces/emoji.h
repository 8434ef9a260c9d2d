#pragma once
// Where the emoji font applies: runs of emoji (pictographs, flags, keycaps and their joiners
// and modifiers).

#include <QRegularExpression>

#include <memory>

namespace velquin {

inline std::shared_ptr<const QRegularExpression> emojiPattern() {
    static const auto pattern = std::make_shared<const QRegularExpression>(
        QStringLiteral("(?:\\p{Extended_Pictographic}|\\p{Regional_Indicator}|[#*0-9]\\x{FE0F}?"
                       "\\x{20E3})(?:[\\x{FE0F}\\x{200D}\\p{Extended_Pictographic}"
                       "\\x{1F3FB}-\\x{1F3FF}])*"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

}  // namespace velquin
