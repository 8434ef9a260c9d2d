/*
 * Keeps a tree of long-lived elements in step with changing views and, below them, a tree of
 * render objects. markNeedsBuild queues an element with the BuildOwner; buildScope rebuilds the
 * queue by depth, and updateChild then decides whether to keep, update, replace or drop a child.
 * Dropped subtrees wait in the owner's inactive list, where a global key can still reclaim them,
 * until finalizeTree unmounts the rest. Inherited scopes reach descendants through a shared table
 * and notify their dependents when they change; render object elements attach to the nearest such
 * element above, passing over component elements.
 */
#include "engine/views/framework.h"

#include <algorithm>
#include <cassert>

#include "engine/rendering/box.h"

namespace engine {

namespace {
struct KeyHash {
    size_t operator()(const KeyPtr& k) const { return k->hash(); }
};
struct KeyEq {
    bool operator()(const KeyPtr& a, const KeyPtr& b) const { return keysEqual(a, b); }
};
}  // namespace

// The inherited scopes visible at an element, by view type. Every element shares its parent's
// table and only a scope makes a new one, with itself added: one flat copy per scope, where a
// hash map would allocate a node for every scope above it.
class InheritedTable {
public:
    InheritedElement* find(std::type_index type) const {
        // Different types may share a hash, so the scan covers the whole run of equal hashes and
        // compares the type itself.
        const std::size_t hash = type.hash_code();
        for (auto it = lowerBound(hash); it != entries_.end() && it->hash == hash; ++it)
            if (it->type == type)
                return it->element;
        return nullptr;
    }

    // `base` with `element` standing for `type`, in place of an outer scope of that type.
    static std::shared_ptr<const InheritedTable> with(
        const std::shared_ptr<const InheritedTable>& base, std::type_index type,
        InheritedElement* element) {
        const std::size_t hash = type.hash_code();
        auto table = std::make_shared<InheritedTable>();
        if (!base) {
            table->entries_.push_back({hash, type, element});
            return table;
        }
        // The new entry goes where its hash belongs, which keeps the binary search valid: hashes
        // 3, 7, 9 with another type of hash 7 become 3, 7 (new), 7, 9.
        auto at = base->lowerBound(hash);
        for (auto it = at; it != base->entries_.end() && it->hash == hash; ++it) {
            if (it->type != type)
                continue;
            // Same type already in scope: copy the table and swap only the element, so the inner
            // scope hides the outer one while base, shared by other elements, stays untouched.
            table->entries_ = base->entries_;
            table->entries_[std::size_t(it - base->entries_.begin())].element = element;
            return table;
        }
        table->entries_.reserve(base->entries_.size() + 1);
        table->entries_.insert(table->entries_.end(), base->entries_.begin(), at);
        table->entries_.push_back({hash, type, element});
        table->entries_.insert(table->entries_.end(), at, base->entries_.end());
        return table;
    }

private:
    struct Entry {
        std::size_t hash;
        std::type_index type;
        InheritedElement* element;
    };
    std::vector<Entry>::const_iterator lowerBound(std::size_t hash) const {
        return std::lower_bound(entries_.begin(), entries_.end(), hash,
                                [](const Entry& e, std::size_t h) { return e.hash < h; });
    }
    // By hash; types of equal hash next to each other.
    std::vector<Entry> entries_;
};

void Notification::dispatch(BuildContext& target) const {
    target.dispatchNotification(*this);
}

// ---- Element ----

Element::~Element() = default;

// Links the element under its parent. Overrides call this first, because building children and
// creating render objects rely on the depth, owner and inherited table set here. A root, with no
// parent, gets depth 1 and keeps the owner it already has.
void Element::mount(Element* parent, int slot) {
    parent_ = parent;
    slot_ = slot;
    lifecycle_ = Lifecycle::active;
    depth_ = parent ? parent->depth_ + 1 : 1;
    if (parent)
        owner_ = parent->owner_;
    if (view_->key() && view_->key()->isGlobal()) {
        auto* gk = static_cast<const GlobalKeyBase*>(view_->key().get());
        gk->element_ = this;
    }
    updateInheritance();
}

void Element::updateInheritance() {
    inherited_ = parent_ ? parent_->inherited_ : nullptr;
}

void Element::update(ViewPtr newView) {
    view_ = std::move(newView);
}

void Element::unmount() {
    if (view_->key() && view_->key()->isGlobal()) {
        auto* gk = static_cast<const GlobalKeyBase*>(view_->key().get());
        if (gk->element_ == this)
            gk->element_ = nullptr;
    }
    removeDependencies();
    lifecycle_ = Lifecycle::defunct;
    liveness_.reset();
}

void Element::removeDependencies() {
    for (InheritedElement* dep : dependencies_)
        dep->removeDependent(*this);
    // Outlives the cleared list, so that activate() knows the element once depended on scopes and
    // must hear about those of its new place.
    if (!dependencies_.empty())
        hadDependencies_ = true;
    dependencies_.clear();
}

void Element::deactivate() {
    removeDependencies();
    lifecycle_ = Lifecycle::inactive;
}

void Element::activate() {
    bool had = hadDependencies_;
    lifecycle_ = Lifecycle::active;
    dependencies_.clear();
    updateInheritance();
    // A build requested earlier was skipped if the element was inactive when its turn came. The
    // flag is cleared first because markNeedsBuild returns at once on a dirty element and would
    // not queue it again.
    if (dirty_ && owner_) {
        dirty_ = false;
        markNeedsBuild();
    }
    if (had)
        didChangeDependencies();
}

void Element::deactivateRecursively() {
    deactivate();
    visitChildren([](Element& c) { c.deactivateRecursively(); });
}

void Element::activateRecursively() {
    activate();
    visitChildren([](Element& c) { c.activateRecursively(); });
}

// Adopts a subtree taken from elsewhere. Parent, owner and depths are set before activation, which
// reads the parent's table and may queue builds that are sorted by depth; the render object is
// attached last.
void Element::activateWithParent(Element* parent, int slot) {
    parent_ = parent;
    owner_ = parent->owner_;
    // Depths below change with the new parent.
    std::function<void(Element&, int)> redepth = [&](Element& e, int d) {
        e.depth_ = d;
        e.visitChildren([&](Element& c) { redepth(c, d + 1); });
    };
    redepth(*this, parent->depth_ + 1);
    activateRecursively();
    attachRenderObject(slot);
}

void Element::markNeedsBuild() {
    if (lifecycle_ != Lifecycle::active)
        return;
    if (dirty_)
        return;
    dirty_ = true;
    if (owner_)
        owner_->scheduleBuildFor(*this);
}

void Element::rebuild(bool force) {
    if (lifecycle_ != Lifecycle::active || (!dirty_ && !force))
        return;
    performRebuild();
}

RenderObject* Element::findRenderObject() const {
    const Element* e = this;
    while (e) {
        if (RenderObject* ro = e->ownRenderObject())
            return ro;
        const Element* next = nullptr;
        e->visitChildren([&](Element& c) {
            if (!next)
                next = &c;
        });
        e = next;
    }
    return nullptr;
}

std::optional<Size> Element::size() const {
    auto* box = dynamic_cast<RenderBox*>(findRenderObject());
    if (!box || !box->hasSize())
        return std::nullopt;
    return box->size();
}

void Element::attachRenderObject(int slot) {
    slot_ = slot;
    visitChildren([slot](Element& c) { c.attachRenderObject(slot); });
}

void Element::detachRenderObject() {
    visitChildren([](Element& c) { c.detachRenderObject(); });
}

void Element::updateSlotForChild(Element& child, int slot) {
    // Component elements pass their slot down to the render object element below.
    std::function<void(Element&)> visit = [&](Element& e) {
        e.updateSlot(slot);
        // A render object element stops the walk, since the slots below it number its own
        // children.
        if (!e.ownRenderObject())
            e.visitChildren(visit);
    };
    visit(child);
}

InheritedElement* Element::inheritedElement(std::type_index type) const {
    return inherited_ ? inherited_->find(type) : nullptr;
}

const View* Element::dependOn(InheritedElement& ancestor, std::optional<int> aspect) {
    if (std::find(dependencies_.begin(), dependencies_.end(), &ancestor) == dependencies_.end()) {
        // Most elements depend on a few scopes: one allocation for them.
        if (dependencies_.capacity() == 0)
            dependencies_.reserve(4);
        dependencies_.push_back(&ancestor);
    }
    // Called even for a known ancestor, as the aspect may be new.
    ancestor.addDependent(*this, aspect);
    return &ancestor.view();
}

void Element::didChangeDependencies() {
    markNeedsBuild();
}

void Element::visitAncestorElements(const std::function<bool(Element&)>& fn) const {
    for (Element* e = parent_; e; e = e->parent_)
        if (!fn(*e))
            return;
}

void Element::dispatchNotification(const Notification& n) {
    for (Element* e = parent_; e; e = e->parent_)
        if (e->handleNotification(n))
            return;
}

Scheduler* Element::scheduler() const {
    return owner_ && owner_->scheduler ? owner_->scheduler : Scheduler::current();
}

PipelineOwner* Element::pipelineOwner() const {
    return owner_ ? owner_->pipelineOwner : nullptr;
}

void Element::cancelPointer(int pointer) const {
    if (owner_ && owner_->cancelPointer)
        owner_->cancelPointer(pointer);
}

void Element::addPostFrameCallback(std::function<void()> fn) {
    Scheduler* s = scheduler();
    if (!s)
        return;
    // The element can go away before the callback's turn comes, so the callback holds a weak
    // handle and runs fn only if the element is still active.
    auto self = weak();
    s->addPostFrameCallback([self, fn = std::move(fn)](Duration) {
        if (Element* e = self.get(); e && e->lifecycle_ == Lifecycle::active)
            fn();
    });
    s->scheduleFrame();
}

// Reconciles one child and returns the element to store for it. No new view drops the child; the
// very same view object keeps it without a rebuild; a view that canUpdate accepts updates it in
// place, which preserves its state; any other view replaces it through inflateView.
ElementPtr Element::updateChild(ElementPtr child, ViewPtr newView, int slot) {
    if (!newView) {
        if (child)
            deactivateChild(std::move(child));
        return nullptr;
    }
    if (child) {
        if (child->view_ == newView) {
            if (child->slot_ != slot)
                updateSlotForChild(*child, slot);
            return child;
        }
        if (View::canUpdate(*child->view_, *newView)) {
            // The slot moves before the update, so whatever the update builds below already sees
            // the new one.
            if (child->slot_ != slot)
                updateSlotForChild(*child, slot);
            child->update(std::move(newView));
            return child;
        }
        deactivateChild(std::move(child));
    }
    return inflateView(std::move(newView), slot);
}

ElementPtr Element::inflateView(ViewPtr view, int slot) {
    if (view->key() && view->key()->isGlobal()) {
        auto* gk = static_cast<const GlobalKeyBase*>(view->key().get());
        if (Element* existing = gk->element_; existing && existing != this) {
            ElementPtr keep = existing->shared_from_this();
            if (existing->parent_) {
                Element* oldParent = existing->parent_;
                // Forgetting comes first, so that the old parent does not later update or drop a
                // child that now lives elsewhere.
                oldParent->forgetChild(*existing);
                oldParent->deactivateChild(keep);
            }
            auto& inactive = owner_->inactive_;
            // Off the inactive list again, whether put there just now or earlier: finalizeTree
            // would otherwise unmount an element in use.
            std::erase_if(inactive, [&](const ElementPtr& e) { return e.get() == existing; });
            keep->activateWithParent(this, slot);
            return updateChild(keep, std::move(view), slot);
        }
    }
    ElementPtr e = view->createElement();
    e->owner_ = owner_;
    try {
        e->mount(this, slot);
    } catch (...) {
        // A build that threw leaves the new subtree half made: take it down whole before it
        // goes, so that no inherited element, global key or render object keeps a pointer
        // into it.
        e->detachRenderObject();
        std::function<void(Element&)> unmountTree = [&](Element& x) {
            x.visitChildren([&](Element& c) { unmountTree(c); });
            x.unmount();
        };
        unmountTree(*e);
        throw;
    }
    return e;
}

// The subtree is only parked here: until finalizeTree runs, inflateView can take it back by global
// key. Detaching goes through the stored render ancestor and so works with parent_ already
// cleared.
void Element::deactivateChild(ElementPtr child) {
    child->parent_ = nullptr;
    child->detachRenderObject();
    child->deactivateRecursively();
    if (owner_)
        owner_->inactive_.push_back(std::move(child));
}

// Matches old children to new views from both ends, then by key in the middle. With canUpdate
// accepting only equal keys, old a b c d and new a c x d go like this: a matches at the head, d at
// the tail, c is found by key and moves to slot 1, x is inflated at slot 2, d is updated at slot 3
// and b is deactivated.
std::vector<ElementPtr> Element::updateChildren(const std::vector<ElementPtr>& oldChildren,
                                                const std::vector<ViewPtr>& newViews,
                                                const std::set<Element*>& forgotten) {
    // A child forgotten by this parent counts as absent. This is asked anew at each use because
    // inflating a globally keyed view can take a child away meanwhile.
    auto alive = [&](const ElementPtr& e) -> ElementPtr {
        return e && !forgotten.count(e.get()) ? e : nullptr;
    };
    int newTop = 0, oldTop = 0;
    int newBottom = int(newViews.size()) - 1, oldBottom = int(oldChildren.size()) - 1;
    std::vector<ElementPtr> result(newViews.size());

    // Matching heads.
    while (oldTop <= oldBottom && newTop <= newBottom) {
        ElementPtr old = alive(oldChildren[oldTop]);
        if (!old || !View::canUpdate(old->view(), *newViews[newTop]))
            break;
        result[newTop] = updateChild(old, newViews[newTop], newTop);
        ++newTop;
        ++oldTop;
    }
    // Matching tails: only scanned now, updated last so slots are final.
    while (oldTop <= oldBottom && newTop <= newBottom) {
        ElementPtr old = alive(oldChildren[oldBottom]);
        if (!old || !View::canUpdate(old->view(), *newViews[newBottom]))
            break;
        --oldBottom;
        --newBottom;
    }
    // The middle: keyed old children can move; unkeyed ones are dropped.
    bool haveOld = oldTop <= oldBottom;
    std::unordered_map<KeyPtr, ElementPtr, KeyHash, KeyEq> keyed;
    if (haveOld) {
        for (; oldTop <= oldBottom; ++oldTop) {
            ElementPtr old = alive(oldChildren[oldTop]);
            if (!old)
                continue;
            if (old->view().key())
                keyed[old->view().key()] = old;
            else
                deactivateChild(old);
        }
    }
    for (; newTop <= newBottom; ++newTop) {
        ElementPtr old;
        const ViewPtr& nv = newViews[newTop];
        if (haveOld && nv->key()) {
            auto it = keyed.find(nv->key());
            if (it != keyed.end() && View::canUpdate(it->second->view(), *nv)) {
                old = it->second;
                keyed.erase(it);
            }
        }
        result[newTop] = updateChild(old, nv, newTop);
    }
    newBottom = int(newViews.size()) - 1;
    oldBottom = int(oldChildren.size()) - 1;
    while (oldTop <= oldBottom && newTop <= newBottom) {
        result[newTop] = updateChild(alive(oldChildren[oldTop]), newViews[newTop], newTop);
        ++newTop;
        ++oldTop;
    }
    for (auto& [k, e] : keyed)
        if (!forgotten.count(e.get()))
            deactivateChild(e);
    return result;
}

// ---- BuildOwner ----

BuildOwner::~BuildOwner() {
    finalizeTree();
}

void BuildOwner::scheduleBuildFor(Element& e) {
    if (e.inDirtyList_)
        return;
    // Only the first request outside a build fires the callback; requests made during one are
    // picked up by the loop in buildScope.
    if (!building_ && dirty_.empty() && onBuildScheduled_)
        onBuildScheduled_();
    e.inDirtyList_ = true;
    dirty_.push_back(e.shared_from_this());
}

// Runs the callback, then rebuilds until the queue is empty, including elements queued by the
// rebuilds themselves. The flag is saved and restored so that the end of a nested scope does not
// end the outer one.
void BuildOwner::buildScope(const std::function<void()>& callback) {
    bool wasBuilding = building_;
    building_ = true;
    if (callback)
        callback();
    while (!dirty_.empty()) {
        std::vector<ElementPtr> batch;
        for (auto& w : dirty_)
            if (auto e = w.lock())
                batch.push_back(std::move(e));
        dirty_.clear();
        // Shallow first: a parent's rebuild may update or drop a child, and rebuild() then skips
        // the child if it is no longer dirty or active.
        std::sort(batch.begin(), batch.end(),
                  [](const ElementPtr& a, const ElementPtr& b) { return a->depth() < b->depth(); });
        for (auto& e : batch) {
            // Cleared before the rebuild, so that a request made during it can queue the element
            // for the next pass.
            e->inDirtyList_ = false;
            e->rebuild();
        }
    }
    building_ = wasBuilding;
}

void BuildOwner::finalizeTree() {
    // Unmounting can release further elements; loop until nothing is left.
    while (!inactive_.empty()) {
        // The list is taken out first, since unmounting may add to inactive_ while this one is
        // walked. Children are unmounted before their parents.
        auto list = std::move(inactive_);
        inactive_.clear();
        std::function<void(Element&)> unmountTree = [&](Element& e) {
            e.visitChildren([&](Element& c) { unmountTree(c); });
            e.unmount();
        };
        for (auto& e : list)
            unmountTree(*e);
    }
}

// ---- ComponentElement ----

void ComponentElement::mount(Element* parent, int slot) {
    Element::mount(parent, slot);
    firstBuild();
}

void ComponentElement::performRebuild() {
    ViewPtr built = build();
    Element::performRebuild();
    child_ = updateChild(child_, std::move(built), slot());
}

ElementPtr StatelessView::createElement() const {
    return std::make_shared<StatelessElement>(self());
}

void StatelessElement::update(ViewPtr newView) {
    Element::update(std::move(newView));
    rebuild(true);
}

ViewPtr StatelessElement::build() {
    return static_cast<const StatelessView&>(view()).build(*this);
}

ElementPtr StatefulView::createElement() const {
    return std::make_shared<StatefulElement>(self());
}

// The state is made once, here, and stays with the element across view updates; it points back
// with a plain pointer that unmount() clears.
StatefulElement::StatefulElement(ViewPtr view) : ComponentElement(view) {
    state_ = static_cast<const StatefulView&>(*view).createState();
    state_->element_ = this;
    state_->view_ = std::move(view);
}

void StatefulElement::firstBuild() {
    state_->initState();
    state_->didChangeDependencies();
    rebuild();
}

void StatefulElement::performRebuild() {
    // Several scope changes before one build reach the state as a single call, just before it
    // builds.
    if (didChangeDependencies_) {
        state_->didChangeDependencies();
        didChangeDependencies_ = false;
    }
    ComponentElement::performRebuild();
}

void StatefulElement::update(ViewPtr newView) {
    ViewPtr old = viewPtr();
    Element::update(newView);
    // The state gets the new view before didUpdateViewBase, so it can compare its current view
    // with the old one passed in.
    state_->view_ = std::move(newView);
    state_->didUpdateViewBase(*old);
    rebuild(true);
}

void StatefulElement::activate() {
    ComponentElement::activate();
    state_->activate();
    // The base class asks for a build only if the element was dirty or once had dependencies; a
    // stateful one gets it after every reactivation.
    markNeedsBuild();
}

void StatefulElement::deactivate() {
    state_->deactivate();
    ComponentElement::deactivate();
}

// dispose() runs with the element already defunct, so a setState() there schedules nothing. With
// element_ cleared afterwards, a late setState() only runs its function.
void StatefulElement::unmount() {
    ComponentElement::unmount();
    state_->dispose();
    state_->liveness_.reset();
    state_->element_ = nullptr;
}

void StatefulElement::didChangeDependencies() {
    ComponentElement::didChangeDependencies();
    didChangeDependencies_ = true;
}

BuildContext& StateBase::context() const {
    return *element_;
}

void StateBase::setState(const std::function<void()>& fn) {
    if (fn)
        fn();
    if (element_)
        element_->markNeedsBuild();
}

namespace detail {
// The effective mode below one TickerMode, kept across its rebuilds for those who follow it.
class TickerModeSource {
public:
    bool enabled() const { return enabled_; }
    void set(bool enabled) {
        if (enabled == enabled_)
            return;
        enabled_ = enabled;
        // Ids rather than iterators: each is looked up again, so a follower removed meanwhile is
        // skipped, and one added meanwhile, which can read the new mode itself, is not called.
        std::vector<uint64_t> ids;
        ids.reserve(followers_.size());
        for (const auto& [id, fn] : followers_)
            ids.push_back(id);
        // A follower may stop following, or another start, while it is told.
        for (uint64_t id : ids) {
            auto it = followers_.find(id);
            if (it != followers_.end()) {
                // A copy, since fn may remove its own entry and would destroy itself while
                // running.
                std::function<void(bool)> fn = it->second;
                fn(enabled_);
            }
        }
    }
    // Ids start at 1, which leaves 0 to mean no registration in TickerModeWatch.
    uint64_t add(std::function<void(bool)> fn) {
        followers_.emplace(++last_, std::move(fn));
        return last_;
    }
    void remove(uint64_t id) { followers_.erase(id); }

private:
    bool enabled_ = true;
    uint64_t last_ = 0;
    std::map<uint64_t, std::function<void(bool)>> followers_;
};
}  // namespace detail

namespace {
class EffectiveTickerMode final : public InheritedView {
public:
    EffectiveTickerMode(bool enabled, std::shared_ptr<detail::TickerModeSource> source,
                        ViewPtr child)
        : InheritedView(std::move(child)), enabled(enabled), source(std::move(source)) {}
    bool enabled;
    std::shared_ptr<detail::TickerModeSource> source;
    bool updateShouldNotify(const InheritedView& old) const override {
        return static_cast<const EffectiveTickerMode&>(old).enabled != enabled;
    }
};

class TickerModeState final : public State<TickerMode> {
public:
    ViewPtr build(BuildContext& context) override {
        // An outer mode that is off wins: true here with false above gives false. When this one is
        // off, the outer one need not be asked.
        const bool enabled = view().enabled && TickerMode::of(context);
        // Followers below are told now, while the tree builds, like the dependents.
        source_->set(enabled);
        return make<EffectiveTickerMode>(enabled, source_, view().child);
    }

private:
    std::shared_ptr<detail::TickerModeSource> source_ =
        std::make_shared<detail::TickerModeSource>();
};
}  // namespace

std::shared_ptr<StateBase> TickerMode::createState() const {
    return std::make_shared<TickerModeState>();
}

// Returns the mode now in force, true without a TickerMode above. It can be called again, as after
// a move: with the same source the old registration stays and the new onChange is dropped; with
// another source the old registration is removed first.
bool TickerModeWatch::follow(BuildContext& context, std::function<void(bool)> onChange) {
    InheritedElement* e = context.getElementForInheritedViewOfExactType<EffectiveTickerMode>();
    std::shared_ptr<detail::TickerModeSource> source =
        e ? static_cast<const EffectiveTickerMode&>(e->view()).source : nullptr;
    if (source != source_) {
        reset();
        source_ = std::move(source);
        if (source_)
            id_ = source_->add(std::move(onChange));
    }
    return source_ ? source_->enabled() : true;
}

void TickerModeWatch::reset() {
    if (source_ && id_)
        source_->remove(id_);
    source_.reset();
    id_ = 0;
}

bool TickerMode::of(BuildContext& context) {
    auto* mode = context.dependOnInheritedViewOfExactType<EffectiveTickerMode>();
    return mode ? mode->enabled : true;
}

// ---- Proxies ----

void ProxyElement::update(ViewPtr newView) {
    ViewPtr old = viewPtr();
    Element::update(std::move(newView));
    updated(static_cast<const ProxyView&>(*old));
    rebuild(true);
}

ElementPtr InheritedView::createElement() const {
    return std::make_shared<InheritedElement>(self());
}

// Stores the scope under the view's dynamic type, so a lookup finds exactly that type. inherited_
// must hold the parent's table at this point; the new table replaces it for this element and the
// children that take it over.
void InheritedElement::addSelfToMap() {
    inherited_ = InheritedTable::with(inherited_, typeid(view()), this);
}

void InheritedElement::mount(Element* parent, int slot) {
    // The map must include this scope before the subtree builds.
    Element::mount(parent, slot);
    addSelfToMap();
    firstBuild();
}

void InheritedElement::activate() {
    ProxyElement::activate();
    // The base class has reset the table to the parent's; this scope must be back in it before the
    // children activate and take it over.
    addSelfToMap();
}

void InheritedElement::unmount() {
    // Dependents still list this element by plain pointer and would later call removeDependent on
    // it.
    for (auto& [e, aspects] : dependents_)
        std::erase(e->dependencies_, this);
    dependents_.clear();
    ProxyElement::unmount();
}

// An empty optional means the dependent wants every change, and later aspects do not narrow it:
// aspects 1 and 2 give {1, 2}, a request without an aspect makes it empty, and a later 3 leaves it
// so.
void InheritedElement::addDependent(Element& e, std::optional<int> aspect) {
    auto it = dependents_.find(&e);
    if (!aspect) {
        dependents_[&e] = std::nullopt;  // everything, from now on
        return;
    }
    if (it == dependents_.end()) {
        dependents_[&e] = std::set<int>{*aspect};
    } else if (it->second) {
        it->second->insert(*aspect);
    }
}

void InheritedElement::updated(const ProxyView& old) {
    auto& now = static_cast<const InheritedView&>(view());
    auto& before = static_cast<const InheritedView&>(old);
    if (!now.updateShouldNotify(before))
        return;
    // A copy, because telling a dependent may add or remove entries.
    auto snapshot = dependents_;
    for (auto& [e, aspects] : snapshot) {
        if (!aspects || now.updateShouldNotifyDependent(before, *aspects))
            e->didChangeDependencies();
    }
}

ElementPtr ParentDataViewBase::createElement() const {
    return std::make_shared<ParentDataElement>(self());
}

void ParentDataElement::updated(const ProxyView&) {
    auto& v = static_cast<const ParentDataViewBase&>(view());
    // Applies to the render objects directly below (through component elements).
    std::function<void(Element&)> apply = [&](Element& e) {
        if (RenderObject* ro = e.ownRenderObject()) {
            if (ro->parentData())
                v.applyParentData(*ro);
            return;
        }
        e.visitChildren(apply);
    };
    visitChildren(apply);
}

// ---- RenderObjectElement ----

void RenderObjectElement::mount(Element* parent, int slot) {
    Element::mount(parent, slot);
    renderObject_ = static_cast<const RenderObjectView&>(view()).createRenderObject(*this);
    attachRenderObject(slot);
    Element::performRebuild();
}

void RenderObjectElement::update(ViewPtr newView) {
    Element::update(std::move(newView));
    static_cast<const RenderObjectView&>(view()).updateRenderObject(*this, *renderObject_);
    renderObject_->markHitTestChanged();
    Element::performRebuild();
}

// Reached when a scope this element depends on has changed, so the view's values are pushed again
// without a new view.
void RenderObjectElement::performRebuild() {
    static_cast<const RenderObjectView&>(view()).updateRenderObject(*this, *renderObject_);
    renderObject_->markHitTestChanged();
    Element::performRebuild();
}

void RenderObjectElement::unmount() {
    if (renderObject_)  // none when its creation threw
        static_cast<const RenderObjectView&>(view()).didUnmountRenderObject(*renderObject_);
    Element::unmount();
}

// Does not go on to the children: they hang on this render object and move with it.
void RenderObjectElement::attachRenderObject(int slot) {
    Element::updateSlot(slot);
    ancestorRenderObjectElement_ = nullptr;
    // Only render object elements own a render object, made before their children mount; the
    // virtual call is much cheaper than a failing cast on every ancestor of every element.
    for (Element* e = parent(); e; e = e->parent()) {
        if (e->ownRenderObject()) {
            ancestorRenderObjectElement_ = static_cast<RenderObjectElement*>(e);
            break;
        }
    }
    if (ancestorRenderObjectElement_)
        ancestorRenderObjectElement_->insertRenderObjectChild(renderObject_, slot);
    // Follows the insertion, so that parent data set up by the host at that point is there to be
    // filled.
    applyParentDataFromAncestors();
}

// Walks outward and stops at the render ancestor, as parent data views above it concern that
// ancestor instead. The nearest view applies first, so an outer one writing the same value wins.
void RenderObjectElement::applyParentDataFromAncestors() {
    if (!renderObject_->parentData())
        return;
    // Parent data views make parent data elements (a final class): a type check, not a cast.
    for (Element* e = parent(); e && e != ancestorRenderObjectElement_; e = e->parent())
        if (typeid(*e) == typeid(ParentDataElement))
            static_cast<const ParentDataViewBase&>(e->view()).applyParentData(*renderObject_);
}

// Uses the ancestor remembered at attach time and then forgets it, so a second call does nothing.
void RenderObjectElement::detachRenderObject() {
    if (ancestorRenderObjectElement_) {
        ancestorRenderObjectElement_->removeRenderObjectChild(*renderObject_, slot());
        ancestorRenderObjectElement_ = nullptr;
    }
}

void RenderObjectElement::updateSlot(int slot) {
    int old = this->slot();
    Element::updateSlot(slot);
    if (old != slot && ancestorRenderObjectElement_)
        ancestorRenderObjectElement_->moveRenderObjectChild(*renderObject_, slot);
}

ElementPtr LeafRenderObjectView::createElement() const {
    return std::make_shared<RenderObjectElement>(self());
}

ElementPtr SingleChildRenderObjectView::createElement() const {
    return std::make_shared<SingleChildRenderObjectElement>(self());
}

void SingleChildRenderObjectElement::mount(Element* parent, int slot) {
    RenderObjectElement::mount(parent, slot);
    child_ = updateChild(child_, static_cast<const SingleChildRenderObjectView&>(view()).child, 0);
}

void SingleChildRenderObjectElement::update(ViewPtr newView) {
    RenderObjectElement::update(std::move(newView));
    child_ = updateChild(child_, static_cast<const SingleChildRenderObjectView&>(view()).child, 0);
}

void SingleChildRenderObjectElement::insertRenderObjectChild(RenderObjectPtr child, int) {
    if (auto* host = renderObject_->asSingleChildHost())
        host->setChildObject(std::move(child));
}

void SingleChildRenderObjectElement::removeRenderObjectChild(RenderObject& child, int) {
    if (auto* host = renderObject_->asSingleChildHost())
        if (host->childObject() == &child)
            host->setChildObject(nullptr);
}

ElementPtr MultiChildRenderObjectView::createElement() const {
    return std::make_shared<MultiChildRenderObjectElement>(self());
}

// Forgotten children stay in the list until the next update but already belong elsewhere, so no
// walk from here may reach them.
void MultiChildRenderObjectElement::visitChildren(const std::function<void(Element&)>& fn) const {
    for (auto& c : children_)
        if (c && !forgotten_.count(c.get()))
            fn(*c);
}

void MultiChildRenderObjectElement::mount(Element* parent, int slot) {
    RenderObjectElement::mount(parent, slot);
    auto& views = static_cast<const MultiChildRenderObjectView&>(view()).children;
    // While set, inserts and moves skip syncOrder: three children cost one ordering at the end
    // instead of three more along the way.
    updating_ = true;
    children_.clear();
    // Stored one at a time, so that if a later view throws, inflateView can reach and unmount the
    // children already made.
    for (size_t i = 0; i < views.size(); ++i)
        children_.push_back(inflateView(views[i], int(i)));
    updating_ = false;
    syncOrder();
}

void MultiChildRenderObjectElement::update(ViewPtr newView) {
    RenderObjectElement::update(std::move(newView));
    auto& views = static_cast<const MultiChildRenderObjectView&>(view()).children;
    updating_ = true;
    children_ = updateChildren(children_, views, forgotten_);
    forgotten_.clear();
    updating_ = false;
    syncOrder();
}

// Gives the host the render objects in element order. While a child is still being built,
// findRenderObject may not yet reach its new render object, so inserted stands in at slot: three
// children with slot 1 give r0, inserted, r2.
void MultiChildRenderObjectElement::syncOrder(int slot, RenderObject* inserted) {
    auto* host = renderObject_->asMultiChildHost();
    if (!host)
        return;
    std::vector<RenderObject*> order;
    for (size_t i = 0; i < children_.size(); ++i) {
        const ElementPtr& c = children_[i];
        if (int(i) == slot && inserted)
            order.push_back(inserted);
        else if (c && !forgotten_.count(c.get()))
            if (RenderObject* ro = c->findRenderObject())
                order.push_back(ro);
    }
    host->setChildObjectOrder(order);
}

void MultiChildRenderObjectElement::insertRenderObjectChild(RenderObjectPtr child, int slot) {
    RenderObject* inserted = child.get();
    if (auto* host = renderObject_->asMultiChildHost())
        host->insertChildObject(std::move(child));
    // Outside this element's own mount or update, the insertion comes from a rebuild further down,
    // so the order must be set again now.
    if (!updating_)
        syncOrder(slot, inserted);
}

void MultiChildRenderObjectElement::moveRenderObjectChild(RenderObject&, int) {
    if (!updating_)
        syncOrder();
}

void MultiChildRenderObjectElement::removeRenderObjectChild(RenderObject& child, int) {
    if (auto* host = renderObject_->asMultiChildHost())
        host->removeChildObject(child);
}

}  // namespace engine
