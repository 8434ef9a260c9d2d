// The handles an editable text shows at the ends of its selection. A platform kit supplies
// them: their size, the point of each that sits on the selection's end, and their view.
#pragma once

#include "engine/views/framework.h"

namespace engine {

// left: the selection's start; right: its end; collapsed: the caret of an empty selection.
enum class TextSelectionHandleType { left, right, collapsed };

class TextSelectionControls {
public:
    virtual ~TextSelectionControls() = default;
    virtual Size handleSize(double lineHeight) const = 0;
    // The point of the handle, in its own box, that sits on the selection's end (the bottom
    // of the caret there).
    virtual Offset handleAnchor(TextSelectionHandleType type, double lineHeight) const = 0;
    virtual ViewPtr buildHandle(BuildContext& context, TextSelectionHandleType type,
                                double lineHeight) const = 0;
};

}  // namespace engine
