#pragma once
// One emoji sequence: a flag, a keycap, or an emoji with an optional modifier (skin tone,
// presentation selector with keycap, tag sequence) and any joined parts. The root view hands
// it with the emoji family to the kit, which draws matching runs in that family.

#include <QRegularExpression>
#include <memory>

namespace velquin {

std::shared_ptr<const QRegularExpression> emojiPattern();

}  // namespace velquin
