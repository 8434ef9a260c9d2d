#pragma once
// The app's monospace face for figures that must line up (delays).

#include "engine/painting/paragraph.h"

namespace velquin::FontFamilyTextStyle {

// The same style in "JetBrainsMono", nothing else changed.
inline engine::TextStyle toJetBrainsMono(engine::TextStyle style) {
    style.fontFamily = QStringLiteral("JetBrainsMono");
    return style;
}

}  // namespace velquin::FontFamilyTextStyle
