/*
 * Keeps a tree of focus nodes with at most one primary focus per manager, and sends keys from that
 * node upward. Requests, unfocusing, detaching and revalidation settle on a target and hand it to
 * FocusManager::setPrimary, which updates scope histories and tells the nodes affected. A scope's
 * history, oldest first, decides who gets focus when the scope is asked to take it. Parents,
 * children, managers and histories are bare pointers, so a node must be taken out of all of them
 * before it goes away; paths walked while listeners run are held weakly instead.
 */
#include "engine/focus/focus_manager.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/focus/traversal.h"
#include "engine/rendering/box.h"
#include "engine/views/host.h"

namespace engine {

namespace {
// Managers by the build owner of their host, so that views find theirs from a context.
std::map<const BuildOwner*, FocusManager*>& managers() {
    // Filled by FocusManager's constructor and emptied by its destructor, which keeps these bare
    // pointers valid.
    static std::map<const BuildOwner*, FocusManager*> m;
    return m;
}
}  // namespace

// ---- FocusNode ----

FocusNode::FocusNode(QString label) : debugLabel(std::move(label)) {}

FocusNode::~FocusNode() {
    // Runs while the children are still linked, so that the manager can also clear them from the
    // histories and move focus out of this subtree.
    detach();
    // Children outlive a parent only when their own views outlive its view: they fall
    // back to the root scope on their next attach.
    for (FocusNode* c : children_) {
        c->parent_ = nullptr;
        c->setManagerRecursively(nullptr);
    }
}

bool FocusNode::canRequestFocus() const {
    if (!canRequestFocus_)
        return false;
    // Only the ancestors' descendantsAreFocusable_ counts, not their own canRequestFocus_: a node
    // that merely listens for keys does not stop its children from taking focus.
    for (FocusNode* p = parent_; p; p = p->parent_)
        if (!p->descendantsAreFocusable_)
            return false;
    return true;
}

void FocusNode::setCanRequestFocus(bool v) {
    if (v == canRequestFocus_)
        return;
    canRequestFocus_ = v;
    // Only a change to false can take away the right to focus of the node that has it, so a change
    // to true needs no check.
    if (!v && manager_)
        manager_->revalidate();
}

void FocusNode::setDescendantsAreFocusable(bool v) {
    if (v == descendantsAreFocusable_)
        return;
    descendantsAreFocusable_ = v;
    if (!v && manager_)
        manager_->revalidate();
}

FocusScopeNode* FocusNode::enclosingScope() const {
    for (FocusNode* p = parent_; p; p = p->parent_)
        if (p->isScope())
            return static_cast<FocusScopeNode*>(p);
    return nullptr;
}

FocusScopeNode* FocusNode::nearestScope() {
    return isScope() ? static_cast<FocusScopeNode*>(this) : enclosingScope();
}

std::vector<FocusNode*> FocusNode::ancestors() const {
    std::vector<FocusNode*> out;
    for (FocusNode* p = parent_; p; p = p->parent_)
        out.push_back(p);
    return out;
}

// Children come before their parent: for a child A that has a child B, the result is B, A. The
// node itself is not included.
std::vector<FocusNode*> FocusNode::descendants() const {
    std::vector<FocusNode*> out;
    for (FocusNode* c : children_) {
        auto sub = c->descendants();
        out.insert(out.end(), sub.begin(), sub.end());
        out.push_back(c);
    }
    return out;
}

std::vector<FocusNode*> FocusNode::traversalDescendants() const {
    std::vector<FocusNode*> out;
    // Either flag cuts off the whole subtree, while skipTraversal_ below leaves out just the one
    // node and keeps its descendants.
    if (!descendantsAreFocusable_ || !descendantsAreTraversable_)
        return out;
    for (FocusNode* c : children_) {
        auto sub = c->traversalDescendants();
        out.insert(out.end(), sub.begin(), sub.end());
        // The node's own flag is enough here, because the recursion has already stopped at any
        // node that bars its descendants. Restrictions above the starting node are not looked at.
        if (!c->isScope() && !c->skipTraversal_ && c->canRequestFocus_)
            out.push_back(c);
    }
    return out;
}

bool FocusNode::isAncestorOf(const FocusNode& other) const {
    for (FocusNode* p = other.parent_; p; p = p->parent_)
        if (p == this)
            return true;
    return false;
}

bool FocusNode::hasPrimaryFocus() const {
    return manager_ && manager_->primary_ == this;
}

// True for the primary focus and for each of its ancestors.
bool FocusNode::hasFocus() const {
    if (!manager_ || !manager_->primary_)
        return false;
    return manager_->primary_ == this || isAncestorOf(*manager_->primary_);
}

Rect FocusNode::rect() const {
    Element* e = context();
    // An empty rect means no usable geometry: no mounted element, a render object that is not a
    // box, or a box without a size yet.
    if (!e || !e->mounted())
        return {};
    auto* box = dynamic_cast<RenderBox*>(e->findRenderObject());
    if (!box || !box->hasSize())
        return {};
    return box->getTransformTo(nullptr).mapRect(Rect(Offset(), box->size()));
}

void FocusNode::requestFocus() {
    if (!manager_)
        return;
    // The request goes down scope by scope. A scope with no remembered child able to take focus
    // takes it itself, if it may.
    if (isScope()) {
        // A scope passes focus on to the child that had it last.
        if (FocusNode* child = static_cast<FocusScopeNode*>(this)->focusedChild()) {
            child->requestFocus();
            return;
        }
    }
    if (!canRequestFocus())
        return;
    manager_->setPrimary(this);
}

void FocusNode::unfocus(UnfocusDisposition disposition) {
    if (!hasFocus() || !manager_)
        return;
    FocusScopeNode* scope = enclosingScope();
    if (!scope) {
        // The root scope: nothing keeps focus.
        manager_->setPrimary(nullptr);
        return;
    }
    FocusManager* m = manager_;
    // Forget this node and what lies below it in the scope's history.
    scope->forget(this);
    for (FocusNode* d : descendants())
        scope->forget(d);
    if (disposition == UnfocusDisposition::previouslyFocusedChild) {
        // This subtree was just forgotten, so the newest remaining entry is the previous one: with
        // history A, B and B unfocusing, A is asked.
        if (FocusNode* prev = scope->focusedChild()) {
            prev->requestFocus();
            // Done only if focus really left this node; otherwise the scope takes it below.
            if (!hasFocus())
                return;
        }
    }
    // A scope that may not take focus passes the task outward. The outermost scope takes it
    // regardless, which ends the recursion.
    if (scope->canRequestFocus() || !scope->enclosingScope())
        m->setPrimary(scope);
    else
        scope->unfocus(disposition);
}

bool FocusNode::nextFocus() {
    return FocusTraversalPolicy::of(*this).next(*this);
}

bool FocusNode::previousFocus() {
    return FocusTraversalPolicy::of(*this).previous(*this);
}

bool FocusNode::focusInDirection(TraversalDirection d) {
    return FocusTraversalPolicy::of(*this).inDirection(*this, d);
}

void FocusNode::attach(BuildContext& context, FocusManager& manager, FocusNode* parent) {
    // Refreshed even when parent and manager turn out unchanged, since the node may now belong to
    // another element.
    context_ = context.weak();
    if (!parent)
        parent = &manager.rootScope();
    if (parent == this || isAncestorOf(*parent))
        return;  // never a cycle
    if (parent_ == parent && manager_ == &manager)
        return;
    // Read before relinking, while manager_ still names the manager the node is leaving.
    bool hadFocus = hasFocus();
    FocusNode* primary = hadFocus ? manager_->primary_ : nullptr;
    if (parent_) {
        // Moving: the old scopes forget this subtree.
        for (FocusNode* a = parent_; a; a = a->parent_)
            if (a->isScope()) {
                static_cast<FocusScopeNode*>(a)->forget(this);
                for (FocusNode* d : descendants())
                    static_cast<FocusScopeNode*>(a)->forget(d);
            }
        parent_->removeChild(*this);
    }
    parent_ = parent;
    parent->children_.push_back(this);
    setManagerRecursively(&manager);
    if (primary && primary->manager_ == &manager)
        manager.setPrimary(primary);  // re-records the path in the new scopes
    else if (hadFocus)
        manager.setPrimary(nullptr);
    // The new ancestors may bar their descendants from focus, so the current focus is checked
    // again.
    manager.revalidate();
}

void FocusNode::detach() {
    // Must come before unlinking: the manager walks the parent links to clear histories and to
    // find where focus falls back.
    if (manager_)
        manager_->nodeDetaching(*this);
    if (parent_)
        parent_->removeChild(*this);
    parent_ = nullptr;
    setManagerRecursively(nullptr);
    context_ = {};
}

void FocusNode::setManagerRecursively(FocusManager* m) {
    manager_ = m;
    for (FocusNode* c : children_)
        c->setManagerRecursively(m);
}

void FocusNode::removeChild(FocusNode& child) {
    std::erase(children_, &child);
}

// ---- FocusScopeNode ----

FocusScopeNode::FocusScopeNode(QString label) : FocusNode(std::move(label)) {}

// Goes from newest to oldest. Entries that cannot take focus now are passed over but kept, so they
// count again once they can.
FocusNode* FocusScopeNode::focusedChild() const {
    for (auto it = history_.rbegin(); it != history_.rend(); ++it)
        if ((*it)->canRequestFocus())
            return *it;
    return nullptr;
}

void FocusScopeNode::autofocus(FocusNode& node) {
    // A remembered child that can take focus wins over autofocus, so a later autofocus call does
    // not displace an earlier choice.
    if (focusedChild() || !isAncestorOf(node) || !node.canRequestFocus())
        return;
    // A scope that does not have focus only remembers the node for when it gets focus.
    if (hasFocus() || !manager_ || !manager_->primaryFocus()) {
        node.requestFocus();
        return;
    }
    FocusNode* child = &node;
    // Scopes from the node up to and including this one record the path. Those above are
    // untouched, so this does not make them prefer this scope.
    for (FocusNode* p = node.parent_; p; child = p, p = p->parent_) {
        if (p->isScope())
            static_cast<FocusScopeNode*>(p)->remember(child);
        if (p == this)
            break;
    }
}

// Unlike autofocus, this overrides an earlier choice: the given scope becomes the newest history
// entry even when another child was remembered.
void FocusScopeNode::setFirstFocus(FocusScopeNode& scope) {
    if (!isAncestorOf(scope))
        return;
    if (hasFocus()) {
        scope.requestFocus();
        return;
    }
    // Not focused now: only remembered, for when this scope gets focus.
    FocusNode* child = &scope;
    for (FocusNode* p = scope.parent_; p; child = p, p = p->parent_) {
        if (p->isScope())
            static_cast<FocusScopeNode*>(p)->remember(child);
        if (p == this)
            break;
    }
}

void FocusScopeNode::forget(const FocusNode* node) {
    std::erase(history_, node);
}

void FocusScopeNode::remember(FocusNode* child) {
    // Removing first keeps each child in the history once, newest last: A, B, C becomes B, C, A
    // when A is remembered.
    std::erase(history_, child);
    history_.push_back(child);
}

// ---- FocusManager ----

FocusManager::FocusManager(FrameHost& host)
    : host_(host), owner_(&host.buildOwner()), rootScope_("root") {
    // The root is not attached like other nodes, so its manager is set by hand.
    rootScope_.manager_ = this;
    managers()[owner_] = this;
    auto w = weak();
    // The host may still hold these callbacks after the manager is gone; the weak reference then
    // makes keys count as unhandled and pointer events do nothing.
    host.keyHandler = [w](const KeyEvent& e) { return w ? w->handleKeyEvent(e) : false; };
    host.gestures().router().addGlobalRoute(this, [w](const PointerEvent& e) {
        if (w)
            w->handlePointer(e);
    });
}

FocusManager::~FocusManager() {
    // A newer manager for the same owner may have replaced this entry, and then it must stay.
    if (auto it = managers().find(owner_); it != managers().end() && it->second == this)
        managers().erase(it);
    // Nodes that outlive the manager become unattached.
    primary_ = nullptr;
    std::vector<FocusNode*> children = rootScope_.children_;
    // With manager_ cleared, a later detach of these nodes does not call into the destroyed
    // manager.
    for (FocusNode* c : children) {
        c->parent_ = nullptr;
        c->setManagerRecursively(nullptr);
    }
    rootScope_.children_.clear();
    rootScope_.manager_ = nullptr;
}

FocusManager* FocusManager::of(const BuildContext& context) {
    auto it = managers().find(context.owner());
    return it == managers().end() ? nullptr : it->second;
}

// Makes `node` the primary focus, or clears it for null; a node of another manager is ignored.
// Both paths are collected before anyone is told, and held weakly because a listener may destroy
// nodes.
void FocusManager::setPrimary(FocusNode* node) {
    if (node && node->manager_ != this)
        return;
    FocusNode* old = primary_;
    std::vector<WeakRef<FocusNode>> oldPath, newPath;
    std::set<FocusNode*> newSet;
    if (old) {
        oldPath.push_back(old->weak());
        for (FocusNode* a : old->ancestors())
            oldPath.push_back(a->weak());
    }
    if (node) {
        newPath.push_back(node->weak());
        newSet.insert(node);
        // Every scope on the way up remembers the child through which focus came.
        FocusNode* child = node;
        for (FocusNode* a = node->parent_; a; child = a, a = a->parent_) {
            newPath.push_back(a->weak());
            newSet.insert(a);
            if (a->isScope())
                static_cast<FocusScopeNode*>(a)->remember(child);
        }
    }
    // Comes after the histories are written, so calling this with the current primary focus
    // records its path again without telling anyone.
    if (old == node)
        return;
    // Set before any listener runs, so hasFocus already gives the new answer inside the callbacks.
    primary_ = node;
    // Tell every node whose focus changed: those that lost it, then those that gained it.
    for (auto& w : oldPath)
        if (FocusNode* n = w.get(); n && (!newSet.count(n) || n == old))
            n->notifyFocusChange();
    // A node on both paths keeps focus and is told only if it is the old or new primary. Moving
    // from A to its sibling B tells A, then B, but not their parent; moving from a parent to its
    // child tells the parent once, in the first loop.
    std::set<FocusNode*> oldSet;
    for (auto& w : oldPath)
        if (w)
            oldSet.insert(w.get());
    for (auto& w : newPath)
        if (FocusNode* n = w.get(); n && (!oldSet.count(n) || n == node))
            n->notifyFocusChange();
    notifyListeners();
}

void FocusManager::nodeDetaching(FocusNode& node) {
    FocusScopeNode* scope = node.enclosingScope();
    // Collected while the subtree is still linked. All scopes above must forget every node in it,
    // whether or not it has focus, or their histories would keep pointers to nodes that left.
    std::vector<FocusNode*> below = node.descendants();
    for (FocusNode* a = node.parent_; a; a = a->parent_)
        if (a->isScope()) {
            static_cast<FocusScopeNode*>(a)->forget(&node);
            for (FocusNode* d : below)
                static_cast<FocusScopeNode*>(a)->forget(d);
        }
    if (!primary_ || !(primary_ == &node || node.isAncestorOf(*primary_)))
        return;
    // The leaving subtree is not told (its views are going away); the ancestors that lose
    // focus are. Focus falls back to the enclosing scope and from there to what had it
    // before.
    std::vector<WeakRef<FocusNode>> losing;
    for (FocusNode* a : node.ancestors())
        losing.push_back(a->weak());
    // Cleared directly, so setPrimary sees no old path and cannot tell the leaving nodes.
    primary_ = nullptr;
    FocusNode* target = scope;
    // Goes down through remembered children to a node that is no scope, or to a scope with none to
    // offer. The leaving node is still linked but no longer in the histories, so it is not chosen
    // from them.
    while (target && target->isScope()) {
        FocusNode* child = static_cast<FocusScopeNode*>(target)->focusedChild();
        if (!child)
            break;
        target = child;
    }
    setPrimary(target);
    // Ancestors on the new path were told by setPrimary; this reaches those that no longer have
    // focus.
    for (auto& w : losing)
        if (FocusNode* n = w.get(); n && !n->hasFocus())
            n->notifyFocusChange();
}

// Called after a change that may bar the primary focus from keeping it. The root scope is exempt,
// being the last resort.
void FocusManager::revalidate() {
    if (!primary_ || primary_->canRequestFocus() || primary_ == &rootScope_)
        return;
    // The primary focus can no longer have it (excluded, or made unfocusable): the nearest
    // scope that can take focus passes it to the child that had it before, or keeps it.
    FocusScopeNode* s = primary_->enclosingScope();
    // The root scope is accepted even if it cannot request focus, so the search ends there at the
    // latest.
    while (s && s != &rootScope_ && !s->canRequestFocus())
        s = s->enclosingScope();
    if (!s) {
        setPrimary(&rootScope_);
        return;
    }
    // For example, when B becomes unfocusable in a scope with history A, B, focusedChild passes
    // over B and focus goes to A.
    FocusNode* target = s;
    while (target->isScope()) {
        FocusNode* child = static_cast<FocusScopeNode*>(target)->focusedChild();
        if (!child || child == primary_)
            break;
        target = child;
    }
    setPrimary(target);
}

bool FocusManager::handleKeyEvent(const KeyEvent& event) {
    if (strategy_ == FocusHighlightStrategy::automatic)
        setHighlightMode(FocusHighlightMode::traditional);
    // Iterates over a copy, since a handler may add or remove handlers. One removed during this
    // event is skipped by the check below, and one added waits for the next event.
    auto handlers = keyHandlers_;
    for (auto& [owner, fn] : handlers) {
        bool present = std::any_of(keyHandlers_.begin(), keyHandlers_.end(),
                                   [&](const auto& h) { return h.first == owner; });
        if (present && fn(event))
            return true;
    }
    // Without a primary focus, keys reach only the handlers above.
    if (!primary_)
        return false;
    // Up from the primary focus; a handler may move focus or remove nodes, so each step
    // holds the next node weakly.
    std::vector<WeakRef<FocusNode>> path{primary_->weak()};
    // The path is fixed before the first node handler runs, so moving focus during the event does
    // not redirect it.
    for (FocusNode* a : primary_->ancestors())
        path.push_back(a->weak());
    for (auto& w : path) {
        FocusNode* n = w.get();
        if (!n || !n->onKeyEvent)
            continue;
        KeyEventResult r = n->onKeyEvent(*n, event);
        if (r == KeyEventResult::handled)
            return true;
        // Stops the walk but reports the key as unhandled, unlike `handled`; an action that ran
        // without consuming its key ends here.
        if (r == KeyEventResult::skipRemainingHandlers)
            return false;
    }
    return false;
}

void FocusManager::addKeyHandler(const void* owner, RawKeyHandler handler) {
    // Each owner has one handler. A new one replaces the old in place and keeps its turn in the
    // order.
    for (auto& h : keyHandlers_)
        if (h.first == owner) {
            h.second = std::move(handler);
            return;
        }
    keyHandlers_.emplace_back(owner, std::move(handler));
}

void FocusManager::removeKeyHandler(const void* owner) {
    std::erase_if(keyHandlers_, [&](const auto& h) { return h.first == owner; });
}

void FocusManager::setHighlightStrategy(FocusHighlightStrategy s) {
    // Switching to automatic leaves the current mode until the next key or pointer press decides
    // it.
    strategy_ = s;
    if (s == FocusHighlightStrategy::alwaysTouch)
        setHighlightMode(FocusHighlightMode::touch);
    else if (s == FocusHighlightStrategy::alwaysTraditional)
        setHighlightMode(FocusHighlightMode::traditional);
}

void FocusManager::handlePointer(const PointerEvent& e) {
    // Only presses count, so moving a mouse after a touch does not bring the focus highlights
    // back.
    if (strategy_ != FocusHighlightStrategy::automatic || e.type != PointerEventType::down)
        return;
    bool touchLike = e.kind == PointerDeviceKind::touch || e.kind == PointerDeviceKind::stylus;
    setHighlightMode(touchLike ? FocusHighlightMode::touch : FocusHighlightMode::traditional);
}

void FocusManager::setHighlightMode(FocusHighlightMode m) {
    // Called on every key and press under the automatic strategy, so listeners are told only of
    // real changes.
    if (m == highlightMode_)
        return;
    highlightMode_ = m;
    highlightListeners_.notify();
}

}  // namespace engine
