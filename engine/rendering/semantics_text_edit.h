// Editing a text field from an assistive tool. A text field's semantics carry its edit
// functions as one more entry of its actions, under a key of its own that no gesture or
// platform action uses, so that they travel with the field's node through merges.
#pragma once

#include <QString>
#include <functional>

#include "engine/rendering/semantics.h"

namespace engine {

struct SemanticsTextEdit {
    // Replaces [start, end) of the text (UTF-16 offsets, clamped; a negative start means the
    // current selection) with `text`, as typing it would, the caret after it.
    std::function<void(int start, int end, const QString& text)> replace;
    // Moves the selection; the caret is the extent.
    std::function<void(int base, int extent)> select;
    // Not a gesture: nothing happens when it is performed.
    void operator()() const {}
};

inline constexpr SemanticsAction kSemanticsTextEditKey = static_cast<SemanticsAction>(0x100);

inline void setTextEdit(SemanticsConfiguration& c, SemanticsTextEdit edit) {
    c.actions[kSemanticsTextEditKey] = std::move(edit);
}

inline const SemanticsTextEdit* textEditOf(const SemanticsConfiguration& c) {
    auto it = c.actions.find(kSemanticsTextEditKey);
    return it == c.actions.end() ? nullptr : it->second.target<SemanticsTextEdit>();
}

}  // namespace engine
