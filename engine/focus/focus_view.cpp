/*
 * Ties focus nodes to the view tree. The state of a focus view makes a node or borrows the
 * caller's, applies the options to it, attaches it during build below the node it finds through
 * the nearest marker, and wraps the child in a marker of its own. Focus changes travel back
 * through a listener on the node, which reports them and rebuilds the view, so the new marker
 * carries the state on to its dependents. Exclusion and traversal groups reuse this with
 * unfocusable, skipped nodes, and a group also provides an inherited policy.
 */
#include "engine/focus/focus_view.h"

namespace engine {

namespace {

constexpr int kNodeAspect = 1;   // which node is above
constexpr int kFocusAspect = 2;  // whether it has focus

// Tells the subtree which focus node encloses it; dependents on the focus aspect rebuild
// when that node's focus changes.
class FocusMarker final : public InheritedView {
public:
    FocusMarker(FocusNode* node, bool hasFocus, ViewPtr child)
        : InheritedView(std::move(child)), node(node), hasFocus(hasFocus) {}
    FocusNode* node;
    bool hasFocus;
    bool updateShouldNotify(const InheritedView& o) const override {
        auto& old = static_cast<const FocusMarker&>(o);
        return old.node != node || old.hasFocus != hasFocus;
    }
    // Filters by what the dependent asked for. When focus enters the same node, `node` is equal
    // and `hasFocus` differs: a nested focus view, registered for the node aspect, is left alone,
    // while a caller of `isAt` rebuilds. Without the split, each focus change would rebuild the
    // nested focus views too.
    bool updateShouldNotifyDependent(const InheritedView& o,
                                     const std::set<int>& aspects) const override {
        auto& old = static_cast<const FocusMarker&>(o);
        return (aspects.count(kNodeAspect) && old.node != node) ||
               (aspects.count(kFocusAspect) && (old.node != node || old.hasFocus != hasFocus));
    }
};

class FocusState final : public State<Focus> {
public:
    void initState() override { adopt(); }

    void didUpdateView(const Focus& old) override {
        if (old.options.focusNode != view().options.focusNode) {
            // The listener has to leave the old node before `adopt` overwrites `listener_`. The
            // new node is not attached here but in `build`.
            release();
            adopt();
        } else {
            applyOptions();
        }
    }

    void dispose() override { release(); }

    ViewPtr build(BuildContext& context) override {
        FocusNode* n = node();
        // A caller's node is held weakly and can be gone by now; the child is then shown without a
        // marker.
        if (!n)
            return view().child;
        // Re-parented on every build, so that a moved subtree follows its new ancestors.
        FocusNode* parent = nullptr;
        if (auto* m = context.dependOnInheritedViewOfExactType<FocusMarker>(kNodeAspect))
            parent = m->node;
        // Attaching comes before `canRequestFocus` and `hasFocus` are read below, since both
        // depend on the node's place in the tree.
        if (FocusManager* manager = FocusManager::of(context))
            n->attach(context, *manager, parent);
        element_ = &context;
        // Tried once per state, not on each rebuild. The callback can outlive this state or its
        // node, hence the weak reference and the checks. The scope ignores the request when
        // something in it has had focus, so of two such views in one scope the callback that runs
        // first wins.
        if (view().options.autofocus && !autofocused_) {
            autofocused_ = true;
            auto w = weak(this);
            context.addPostFrameCallback([w] {
                if (!w || !w->node() || !w->node()->attached())
                    return;
                if (FocusScopeNode* scope = w->node()->enclosingScope())
                    scope->autofocus(*w->node());
            });
        }
        ViewPtr child = view().child;
        // A scope only passes focus on to what it holds: the controls inside say they are
        // focusable, not every first node below the scope.
        if (view().options.includeSemantics && !view().isScope()) {
            SemanticsConfiguration c;
            c.annotatesChild = true;
            c.isFocusable = n->canRequestFocus();
            c.isFocused = n->hasPrimaryFocus();
            if (c.isFocusable) {
                auto w = n->weak();
                c.actions[SemanticsAction::focus] = [w] {
                    if (w)
                        w->requestFocus();
                };
            }
            child = make<Semantics>(std::move(c), std::move(child));
        }
        return make<FocusMarker>(n, n->hasFocus(), std::move(child));
    }

private:
    FocusNode* node() const { return external_ ? external_.get() : own_.get(); }

    // Leaves either `external_` or `own_` set, which is how the other methods tell a borrowed node
    // from an owned one. `hadFocus_` starts from the node's present state, so a borrowed node that
    // already has focus does not report a gain.
    void adopt() {
        const FocusOptions& o = view().options;
        if (o.focusNode) {
            external_ = o.focusNode->weak();
        } else {
            own_ = view().isScope() ? std::make_unique<FocusScopeNode>(o.debugLabel)
                                    : std::make_unique<FocusNode>(o.debugLabel);
        }
        hadFocus_ = node()->hasFocus();
        auto w = weak(this);
        listener_ = node()->addListener([w] {
            if (w)
                w->focusChanged();
        });
        applyOptions();
    }

    // An owned node must lose its listener and its place in the focus tree before `own_.reset()`
    // destroys it.
    void release() {
        if (FocusNode* n = node()) {
            n->removeListener(listener_);
            // A caller's node may already be attached by the view that replaced this one.
            if (!external_ || n->context() == element_)
                n->detach();
        }
        external_ = {};
        own_.reset();
    }

    // An unset flag puts an owned node back to the default, so dropping an option takes effect:
    // `skipTraversal` going from true to unset becomes false. On a borrowed node the same change
    // leaves true in place, as the flag is the caller's.
    void applyOptions() {
        FocusNode* n = node();
        const FocusOptions& o = view().options;
        bool own = !external_;
        auto apply = [&](const std::optional<bool>& v, bool fallback, auto setter) {
            if (v)
                (n->*setter)(*v);
            else if (own)
                (n->*setter)(fallback);
        };
        apply(o.canRequestFocus, true, &FocusNode::setCanRequestFocus);
        apply(o.skipTraversal, false, &FocusNode::setSkipTraversal);
        apply(o.descendantsAreFocusable, true, &FocusNode::setDescendantsAreFocusable);
        apply(o.descendantsAreTraversable, true, &FocusNode::setDescendantsAreTraversable);
        if (o.onKeyEvent || own)
            n->onKeyEvent = o.onKeyEvent;
        if (!o.debugLabel.isEmpty())
            n->debugLabel = o.debugLabel;
        // Asks the node and not the view, since the cast depends on the node's real type.
        if (n->isScope()) {
            auto* s = static_cast<FocusScopeNode*>(n);
            if (o.traversalEdgeBehavior)
                s->traversalEdgeBehavior = *o.traversalEdgeBehavior;
            if (o.directionalTraversalEdgeBehavior)
                s->directionalTraversalEdgeBehavior = *o.directionalTraversalEdgeBehavior;
        }
    }

    // Reports only changes of `hasFocus` but rebuilds on every notification. When focus moves from
    // this node to one below it, `hasFocus` stays true and `onFocusChange` is not called, yet
    // `hasPrimaryFocus` turns false and the semantics need the rebuild.
    void focusChanged() {
        FocusNode* n = node();
        if (!n || !mounted())
            return;
        bool has = n->hasFocus();
        if (has != hadFocus_) {
            hadFocus_ = has;
            if (view().options.onFocusChange)
                view().options.onFocusChange(has);
        }
        setState();
    }

    WeakRef<FocusNode> external_;
    std::unique_ptr<FocusNode> own_;
    ListenerId listener_ = 0;
    bool hadFocus_ = false;
    bool autofocused_ = false;
    Element* element_ = nullptr;
};

// Carries the group's policy to the nodes below.
class PolicyScope final : public InheritedView {
public:
    PolicyScope(std::shared_ptr<FocusTraversalPolicy> policy, ViewPtr child)
        : InheritedView(std::move(child)), policy(std::move(policy)) {}
    std::shared_ptr<FocusTraversalPolicy> policy;
    // Identity counts: a policy made afresh on each build notifies dependents each time, even if
    // it sorts the same way.
    bool updateShouldNotify(const InheritedView& o) const override {
        return static_cast<const PolicyScope&>(o).policy != policy;
    }
};

}  // namespace

std::shared_ptr<StateBase> Focus::createState() const {
    return std::make_shared<FocusState>();
}

FocusNode* Focus::maybeOf(BuildContext& context, bool createDependency) {
    if (createDependency) {
        auto* m = context.dependOnInheritedViewOfExactType<FocusMarker>(kFocusAspect);
        return m ? m->node : nullptr;
    }
    // Reads the marker without registering, so neither a focus change nor a new enclosing node
    // rebuilds the caller.
    InheritedElement* e = context.getElementForInheritedViewOfExactType<FocusMarker>();
    return e ? static_cast<const FocusMarker&>(e->view()).node : nullptr;
}

bool Focus::isAt(BuildContext& context) {
    auto* m = context.dependOnInheritedViewOfExactType<FocusMarker>(kFocusAspect);
    return m && m->hasFocus;
}

FocusScopeNode* FocusScope::maybeOf(BuildContext& context) {
    if (FocusNode* n = Focus::maybeOf(context, false))
        return n->nearestScope();
    FocusManager* m = FocusManager::of(context);
    return m ? &m->rootScope() : nullptr;
}

// The node is there whether or not `excluding` is set; only `descendantsAreFocusable` flips, so
// toggling keeps the shape of the view tree. The node itself takes no focus in either case.
ViewPtr excludeFocus(ViewPtr child, bool excluding) {
    FocusOptions o;
    o.canRequestFocus = false;
    o.skipTraversal = true;
    o.descendantsAreFocusable = !excluding;
    o.includeSemantics = false;
    o.debugLabel = "exclude focus";
    return make<Focus>(std::move(o), std::move(child));
}

ViewPtr FocusTraversalGroup::build(BuildContext&) const {
    FocusOptions o;
    o.canRequestFocus = false;
    o.skipTraversal = true;
    o.descendantsAreFocusable = descendantsAreFocusable;
    o.descendantsAreTraversable = descendantsAreTraversable;
    o.includeSemantics = false;
    o.debugLabel = "traversal group";
    // The policy sits outside the focus view so that the group's own node finds it too: lookups
    // start at a node's element and go up.
    return make<PolicyScope>(policy, make<Focus>(std::move(o), child));
}

FocusTraversalPolicy* FocusTraversalGroup::maybeOf(const BuildContext& context) {
    InheritedElement* e = context.getElementForInheritedViewOfExactType<PolicyScope>();
    return e ? static_cast<const PolicyScope&>(e->view()).policy.get() : nullptr;
}

}  // namespace engine
