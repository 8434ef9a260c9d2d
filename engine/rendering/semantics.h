// The semantics tree: what the screen means (labels, roles, states, actions), for tests now
// and for the platform's accessibility bridge later.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/foundation/geometry.h"

namespace engine {

enum class SemanticsAction {
    tap,
    longPress,
    increase,
    decrease,
    scrollUp,
    scrollDown,
    focus,
    dismiss
};

struct SemanticsConfiguration {
    bool isSemanticBoundary = false;
    bool explicitChildNodes = false;
    QString label, value, hint, tooltip;
    bool isButton = false, isHeader = false, isTextField = false, isLink = false, isImage = false,
         isHidden = false, isFocused = false, isSelected = false;
    std::optional<bool> isEnabled, isChecked, isToggled;
    std::map<SemanticsAction, std::function<void()>> actions;

    bool hasContent() const {
        return !label.isEmpty() || !value.isEmpty() || !hint.isEmpty() || !tooltip.isEmpty() ||
               isButton || isHeader || isTextField || isLink || isImage || isEnabled || isChecked ||
               isToggled || !actions.empty();
    }
};

struct SemanticsNode {
    int id = 0;
    Rect rect;  // in root logical pixels
    SemanticsConfiguration config;
    std::vector<std::unique_ptr<SemanticsNode>> children;

    // Depth-first search by label (exact) among this node and its descendants.
    const SemanticsNode* findByLabel(const QString& label) const;
    void visit(const std::function<void(const SemanticsNode&)>& fn) const;
};

}  // namespace engine
