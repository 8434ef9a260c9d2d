// Focus traversal: the order Tab and Shift+Tab follow inside a scope, and the nearest node
// in a direction for the arrow keys (with a per-scope history, so that moving back retraces
// the path). What happens at the end of a scope follows the scope's edge behaviours.
#pragma once

#include <map>

#include "engine/focus/focus_manager.h"

namespace engine {

// How a node that traversal moved to is brought into view.
enum class ScrollAlignmentPolicy { explicitAlignment, keepVisibleAtEnd, keepVisibleAtStart };

class FocusTraversalPolicy {
public:
    using RequestFocusCallback = std::function<void(FocusNode&, ScrollAlignmentPolicy)>;

    explicit FocusTraversalPolicy(RequestFocusCallback requestFocus = {});
    virtual ~FocusTraversalPolicy() = default;

    // Focuses the node and asks the ensure-visible handler (set by scrolling) to show it.
    static void defaultTraversalRequestFocusCallback(FocusNode& node,
                                                     ScrollAlignmentPolicy alignment);
    // Set by the scrolling layer: scrolls every enclosing scrollable so the node shows.
    static std::function<void(FocusNode&, ScrollAlignmentPolicy)>& ensureVisibleHandler();

    // True when focus moved.
    bool next(FocusNode& current) { return moveFocus(current, true); }
    bool previous(FocusNode& current) { return moveFocus(current, false); }
    virtual bool inDirection(FocusNode& current, TraversalDirection direction);

    // The node to focus first in `current`'s scope (the last one with `fromEnd`).
    FocusNode* findFirstFocus(FocusNode& current, bool fromEnd = false);
    // The node to focus first in the direction when nothing in the scope has focus: the
    // top-most for down, the bottom-most for up, the left-most for right, and so on.
    FocusNode* findFirstFocusInDirection(FocusNode& current, TraversalDirection direction);

    // Traversal order of `nodes` (the traversal descendants of a scope).
    virtual std::vector<FocusNode*> sortDescendants(std::vector<FocusNode*> nodes,
                                                    const FocusNode& current) const = 0;
    // Forgets the directional history of `scope`.
    virtual void invalidateScopeData(FocusScopeNode& scope);

    // The nearest of `candidates` in `direction` from `from`: only those whose centre
    // lies ahead of the edge; those overlapping across the direction first (smallest gap,
    // then smallest offset), else the one whose centre is closest.
    static FocusNode* nearestInDirection(const Rect& from,
                                         const std::vector<FocusNode*>& candidates,
                                         TraversalDirection direction);

    // The policy that governs `node`: the nearest traversal group's, else reading order.
    static FocusTraversalPolicy& of(const FocusNode& node);

protected:
    void requestFocus(FocusNode& node, ScrollAlignmentPolicy alignment) {
        requestFocus_(node, alignment);
    }

private:
    bool moveFocus(FocusNode& current, bool forward);
    struct Step {
        TraversalDirection direction;
        WeakRef<FocusNode> from, to;
    };
    struct ScopeHistory {
        WeakRef<FocusNode> scope;
        std::vector<Step> steps;
    };
    RequestFocusCallback requestFocus_;
    std::map<const FocusScopeNode*, ScopeHistory> history_;
};

// Rows from top to bottom (nodes whose vertical extents overlap the top-most one form a
// row), each from left to right.
class ReadingOrderTraversalPolicy : public FocusTraversalPolicy {
public:
    using FocusTraversalPolicy::FocusTraversalPolicy;
    std::vector<FocusNode*> sortDescendants(std::vector<FocusNode*> nodes,
                                            const FocusNode& current) const override;
};

}  // namespace engine
