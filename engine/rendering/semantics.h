// The semantics tree: what the screen means (labels, roles, states, actions), read by tests
// and by the platform's accessibility bridge.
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
    dismiss,
    // The screen reader's cursor arrived at or left the node (desktop assistive tools move it
    // apart from the keyboard focus).
    didGainAccessibilityFocus,
    didLoseAccessibilityFocus
};

struct SemanticsConfiguration {
    bool isSemanticBoundary = false;
    bool explicitChildNodes = false;
    QString label, value, hint, tooltip;
    bool isButton = false, isHeader = false, isTextField = false, isLink = false, isImage = false,
         isHidden = false, isFocused = false, isSelected = false, isFocusable = false;
    // Route scopes: a node that holds a route's content and the node that names it.
    bool scopesRoute = false, namesRoute = false;
    // Changes of this node's content are announced as they happen (a transient notice).
    bool liveRegion = false;
    // Folds the whole subtree into this one node (labels joined by newlines, flags and
    // actions combined), as a button does with its content.
    bool mergesDescendants = false;
    // Makes no node of its own: adds its flags and actions to the first node made in each
    // branch below it (a focus annotation over the control it wraps).
    bool annotatesChild = false;
    std::optional<bool> isEnabled, isChecked, isToggled;
    // A text field's length in user-perceived characters.
    std::optional<int> currentValueLength;
    // A text field that hides what is typed in it (its value stays empty).
    bool isObscured = false;
    // A text field's selection in UTF-16 offsets of its value; the caret is the extent.
    int textSelectionBase = -1, textSelectionExtent = -1;
    std::map<SemanticsAction, std::function<void()>> actions;
    // A text field's edits from an assistive tool. `replaceText` replaces [start, end) of the
    // text (UTF-16 offsets, clamped; a negative start means the current selection) as typing
    // would, the caret after it; `selectText` moves the selection, the caret at the extent.
    std::function<void(int start, int end, const QString& text)> replaceText;
    std::function<void(int base, int extent)> selectText;

    bool hasContent() const {
        return !label.isEmpty() || !value.isEmpty() || !hint.isEmpty() || !tooltip.isEmpty() ||
               isButton || isHeader || isTextField || isLink || isImage || isEnabled || isChecked ||
               isToggled || isFocusable || scopesRoute || namesRoute || liveRegion ||
               !actions.empty() || replaceText || selectText;
    }
    // Adds `other`'s content: labels joined by a newline, flags or-ed, actions and edits kept
    // when this one has none of the same.
    void absorb(const SemanticsConfiguration& other);
};

enum class SemanticsRole { button, header, textField, link, image, toggle, checkbox };

struct SemanticsNode {
    int id = 0;
    Rect rect;  // in root logical pixels
    SemanticsConfiguration config;
    std::vector<std::unique_ptr<SemanticsNode>> children;

    // Depth-first search by label (exact) among this node and its descendants.
    const SemanticsNode* findByLabel(const QString& label) const;
    // Depth first, in tree order.
    std::vector<const SemanticsNode*> findAll(
        const std::function<bool(const SemanticsNode&)>& match) const;
    std::vector<const SemanticsNode*> findByRole(SemanticsRole role) const;
    // The first node with this role and label (none when there is none).
    const SemanticsNode* find(SemanticsRole role, const QString& label) const;
    bool hasRole(SemanticsRole role) const;
    bool hasAction(SemanticsAction a) const { return config.actions.count(a) != 0; }
    // Runs the action; false when the node does not offer it.
    bool perform(SemanticsAction a) const;
    void visit(const std::function<void(const SemanticsNode&)>& fn) const;
    // One line per node, indented by depth: role flags, label, value, states, actions.
    QString toString(int depth = 0) const;
};

}  // namespace engine
