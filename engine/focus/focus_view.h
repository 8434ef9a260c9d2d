// Views that put focus nodes into the tree: Focus (a node for its subtree), FocusScope (a
// scope), ExcludeFocus (nothing below can take focus) and FocusTraversalGroup (the policy
// that orders the nodes below it).
#pragma once

#include <optional>

#include "engine/focus/traversal.h"
#include "engine/views/basic.h"

namespace engine {

struct FocusOptions {
    // A node owned by the caller; without one the view makes and owns its own. The
    // flags below are applied to a caller's node only when given.
    FocusNode* focusNode = nullptr;
    bool autofocus = false;
    // Called with hasFocus whenever it changes (focus on this node or anywhere below).
    std::function<void(bool)> onFocusChange;
    FocusNode::KeyHandler onKeyEvent;
    std::optional<bool> canRequestFocus, skipTraversal, descendantsAreFocusable,
        descendantsAreTraversable;
    // Marks the child's semantics node as focusable (and focused) with a focus action.
    bool includeSemantics = true;
    QString debugLabel;
    // Scopes only.
    std::optional<TraversalEdgeBehavior> traversalEdgeBehavior, directionalTraversalEdgeBehavior;
};

class Focus : public StatefulView {
public:
    Focus(FocusOptions options, ViewPtr child, KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)), child(std::move(child)) {}
    FocusOptions options;
    ViewPtr child;
    std::shared_ptr<StateBase> createState() const override;
    virtual bool isScope() const { return false; }

    // The nearest node above `context` (scopes included); with a dependency, the caller
    // rebuilds when that node's focus changes.
    static FocusNode* maybeOf(BuildContext& context, bool createDependency = true);
    // Whether the nearest node above `context` has focus (registers a dependency).
    static bool isAt(BuildContext& context);
};

class FocusScope final : public Focus {
public:
    // `focusNode`, when given, must be a FocusScopeNode.
    FocusScope(FocusOptions options, ViewPtr child, KeyPtr key = nullptr)
        : Focus(std::move(options), std::move(child), std::move(key)) {}
    bool isScope() const override { return true; }
    // The nearest scope above `context` (the root scope when there is none but a manager).
    static FocusScopeNode* maybeOf(BuildContext& context);
};

// Nothing in the subtree can take focus while `excluding`; focus inside it moves out.
ViewPtr excludeFocus(ViewPtr child, bool excluding = true);

class FocusTraversalGroup final : public StatelessView {
public:
    FocusTraversalGroup(std::shared_ptr<FocusTraversalPolicy> policy, ViewPtr child,
                        bool descendantsAreFocusable = true, bool descendantsAreTraversable = true,
                        KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          policy(std::move(policy)),
          child(std::move(child)),
          descendantsAreFocusable(descendantsAreFocusable),
          descendantsAreTraversable(descendantsAreTraversable) {}
    std::shared_ptr<FocusTraversalPolicy> policy;
    ViewPtr child;
    bool descendantsAreFocusable, descendantsAreTraversable;
    ViewPtr build(BuildContext& context) const override;
    // The policy of the nearest group above `context`, none without one.
    static FocusTraversalPolicy* maybeOf(const BuildContext& context);
};

}  // namespace engine
