// Keyboard focus: a tree of focus nodes (mirroring the element tree of the Focus views that
// attach them), scopes that remember which child had focus, and a manager per host that
// keeps the primary focus, routes key events to it and up its ancestors, and tracks whether
// focus highlights should show (after keys) or not (after touches).
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "engine/foundation/listenable.h"
#include "engine/foundation/weak.h"
#include "engine/gestures/events.h"
#include "engine/views/framework.h"

namespace engine {

class FrameHost;
class FocusManager;
class FocusScopeNode;

enum class KeyEventResult {
    handled,                // consumed: stops here
    ignored,                // goes on to the parent
    skipRemainingHandlers,  // not consumed, but no ancestor sees it (the window may)
};

enum class TraversalDirection { up, right, down, left };

// What traversal does at the end of a scope.
enum class TraversalEdgeBehavior {
    closedLoop,   // wraps around within the scope
    leaveView,    // focus leaves the view (unfocused), for the embedder to take over
    parentScope,  // continues in the enclosing scope
    stop,         // stays on the edge node
};

enum class UnfocusDisposition {
    scope,                   // the enclosing scope keeps focus itself
    previouslyFocusedChild,  // the scope's previous focused child gets it back
};

class FocusNode : public ChangeNotifier {
public:
    using KeyHandler = std::function<KeyEventResult(FocusNode&, const KeyEvent&)>;

    explicit FocusNode(QString debugLabel = {});
    ~FocusNode() override;

    QString debugLabel;
    KeyHandler onKeyEvent;

    // Whether this node can take focus: its own flag and every ancestor's
    // descendantsAreFocusable.
    bool canRequestFocus() const;
    void setCanRequestFocus(bool v);
    bool skipTraversal() const { return skipTraversal_; }
    void setSkipTraversal(bool v) { skipTraversal_ = v; }
    bool descendantsAreFocusable() const { return descendantsAreFocusable_; }
    void setDescendantsAreFocusable(bool v);
    bool descendantsAreTraversable() const { return descendantsAreTraversable_; }
    void setDescendantsAreTraversable(bool v) { descendantsAreTraversable_ = v; }

    virtual bool isScope() const { return false; }
    FocusNode* parent() const { return parent_; }
    const std::vector<FocusNode*>& children() const { return children_; }
    // The scope this node belongs to (never itself).
    FocusScopeNode* enclosingScope() const;
    // This node when it is a scope, else its enclosing scope.
    FocusScopeNode* nearestScope();
    std::vector<FocusNode*> ancestors() const;
    // Depth first, children before their parent.
    std::vector<FocusNode*> descendants() const;
    // Descendants that traversal may visit: focusable, not skipped, not scopes, and not
    // below a node whose descendants are not traversable.
    std::vector<FocusNode*> traversalDescendants() const;
    bool isAncestorOf(const FocusNode& other) const;

    bool hasFocus() const;         // this node or a descendant is the primary focus
    bool hasPrimaryFocus() const;  // this node is
    FocusManager* manager() const { return manager_; }
    bool attached() const { return manager_ != nullptr; }

    // The element of the Focus view that attached this node, while attached.
    BuildContext* context() const { return context_ ? context_.get() : nullptr; }
    // The global bounding rectangle of the node's render box (empty before layout).
    Rect rect() const;

    // Focus takes effect at once; listeners of every node whose focus changed are told.
    void requestFocus();
    void unfocus(UnfocusDisposition disposition = UnfocusDisposition::scope);
    // Traversal through the policy that governs this node; true when focus moved.
    bool nextFocus();
    bool previousFocus();
    bool focusInDirection(TraversalDirection direction);

    // Attachment, done by the Focus views: `context` is the view's element, `parent` the
    // nearest enclosing node (the root scope when null).
    void attach(BuildContext& context, FocusManager& manager, FocusNode* parent);
    void detach();

    WeakRef<FocusNode> weak() { return liveness_.weak(this); }

protected:
    friend class FocusManager;
    friend class FocusScopeNode;
    void notifyFocusChange() { notifyListeners(); }
    void setManagerRecursively(FocusManager* m);
    void removeChild(FocusNode& child);

    FocusNode* parent_ = nullptr;
    std::vector<FocusNode*> children_;
    FocusManager* manager_ = nullptr;
    WeakRef<Element> context_;
    bool canRequestFocus_ = true;
    bool skipTraversal_ = false;
    bool descendantsAreFocusable_ = true;
    bool descendantsAreTraversable_ = true;
    Liveness liveness_;
};

class FocusScopeNode : public FocusNode {
public:
    explicit FocusScopeNode(QString debugLabel = {});
    bool isScope() const override { return true; }

    // The descendant that has focus or had it last (a nested scope for focus deeper down).
    FocusNode* focusedChild() const;
    // Gives focus to `node` when nothing in this scope has had focus yet.
    void autofocus(FocusNode& node);
    // Focuses `scope` (a child scope) as if it had been focused last in this scope.
    void setFirstFocus(FocusScopeNode& scope);

    TraversalEdgeBehavior traversalEdgeBehavior = TraversalEdgeBehavior::closedLoop;
    TraversalEdgeBehavior directionalTraversalEdgeBehavior = TraversalEdgeBehavior::stop;

private:
    friend class FocusNode;
    friend class FocusManager;
    void forget(const FocusNode* node);
    void remember(FocusNode* child);
    // Most recent last.
    std::vector<FocusNode*> history_;
};

enum class FocusHighlightMode { touch, traditional };
enum class FocusHighlightStrategy { automatic, alwaysTouch, alwaysTraditional };

// One per host. Notifies its listeners when the primary focus changes.
class FocusManager : public ChangeNotifier {
public:
    // Routes the host's key events and watches its pointer events.
    explicit FocusManager(FrameHost& host);
    ~FocusManager() override;
    FocusManager(const FocusManager&) = delete;
    FocusManager& operator=(const FocusManager&) = delete;

    // The manager that serves the tree `context` is in, if any.
    static FocusManager* of(const BuildContext& context);

    FocusScopeNode& rootScope() { return rootScope_; }
    // The host whose keys and pointers this manager sees.
    FrameHost& host() const { return host_; }
    FocusNode* primaryFocus() const { return primary_; }

    // Key routing: the raw handlers first (in the order added; one that returns true
    // consumes the event), then the primary focus and its ancestors.
    bool handleKeyEvent(const KeyEvent& event);
    using RawKeyHandler = std::function<bool(const KeyEvent&)>;
    void addKeyHandler(const void* owner, RawKeyHandler handler);
    void removeKeyHandler(const void* owner);

    // Highlight mode: traditional after a key or a mouse press, touch after a touch or a
    // stylus, unless the strategy fixes it.
    FocusHighlightMode highlightMode() const { return highlightMode_; }
    FocusHighlightStrategy highlightStrategy() const { return strategy_; }
    void setHighlightStrategy(FocusHighlightStrategy s);
    ListenerId addHighlightModeListener(std::function<void()> fn) {
        return highlightListeners_.addListener(std::move(fn));
    }
    void removeHighlightModeListener(ListenerId id) { highlightListeners_.removeListener(id); }

    WeakRef<FocusManager> weak() { return liveness_.weak(this); }

private:
    friend class FocusNode;
    class Notifier final : public ChangeNotifier {
    public:
        void notify() { notifyListeners(); }
    };
    void setPrimary(FocusNode* node);
    void nodeDetaching(FocusNode& node);
    void revalidate();
    void handlePointer(const PointerEvent& e);
    void setHighlightMode(FocusHighlightMode m);

    FrameHost& host_;
    BuildOwner* owner_;
    FocusScopeNode rootScope_;
    FocusNode* primary_ = nullptr;
    std::vector<std::pair<const void*, RawKeyHandler>> keyHandlers_;
    // A desktop starts in traditional mode: a keyboard is assumed.
    FocusHighlightMode highlightMode_ = FocusHighlightMode::traditional;
    FocusHighlightStrategy strategy_ = FocusHighlightStrategy::automatic;
    Notifier highlightListeners_;
    Liveness liveness_;
};

}  // namespace engine
