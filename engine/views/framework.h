// Views, elements and state. A view is an immutable description; an element is a view
// mounted at a place in the tree (with its State, for stateful views); reconciliation
// matches new views to old elements by type and key, and global keys carry a subtree
// (state and render objects) to a new parent.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/foundation/key.h"
#include "engine/foundation/weak.h"
#include "engine/rendering/object.h"
#include "engine/scheduler/ticker.h"

namespace engine {

class Element;
class BuildOwner;
class StateBase;
class InheritedElement;
class InheritedTable;
class RenderObjectElement;
class PlatformEvents;
using BuildContext = Element;
using ElementPtr = std::shared_ptr<Element>;

class View : public std::enable_shared_from_this<View> {
public:
    explicit View(KeyPtr key = nullptr) : key_(std::move(key)) {}
    virtual ~View() = default;
    const KeyPtr& key() const { return key_; }
    virtual ElementPtr createElement() const = 0;
    std::shared_ptr<const View> self() const { return shared_from_this(); }
    static bool canUpdate(const View& a, const View& b) {
        return typeid(a) == typeid(b) && keysEqual(a.key_, b.key_);
    }

private:
    KeyPtr key_;
};
using ViewPtr = std::shared_ptr<const View>;

template <class T, class... Args>
std::shared_ptr<const T> make(Args&&... args) {
    return std::make_shared<const T>(std::forward<Args>(args)...);
}

// A global key with typed access to the state of the stateful view it is on.
template <class S = StateBase>
class GlobalKey final : public GlobalKeyBase {
public:
    S* currentState() const;
    BuildContext* currentContext() const { return currentElement(); }
};
template <class S = StateBase>
std::shared_ptr<const GlobalKey<S>> globalKey() {
    return std::make_shared<const GlobalKey<S>>();
}

class Notification {
public:
    virtual ~Notification() = default;
    // Bubbles up from `target`; a listener that returns true stops it.
    void dispatch(BuildContext& target) const;
};

class Element : public std::enable_shared_from_this<Element> {
public:
    enum class Lifecycle { initial, active, inactive, defunct };

    explicit Element(ViewPtr view) : view_(std::move(view)) {}
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const View& view() const { return *view_; }
    const ViewPtr& viewPtr() const { return view_; }
    Element* parent() const { return parent_; }
    int depth() const { return depth_; }
    int slot() const { return slot_; }
    BuildOwner* owner() const { return owner_; }
    Lifecycle lifecycle() const { return lifecycle_; }
    bool mounted() const { return view_ != nullptr && lifecycle_ != Lifecycle::defunct; }
    bool dirty() const { return dirty_; }
    WeakRef<Element> weak() { return liveness_.weak(this); }

    virtual void mount(Element* parent, int slot);
    virtual void update(ViewPtr newView);
    virtual void unmount();
    virtual void activate();
    virtual void deactivate();
    virtual void visitChildren(const std::function<void(Element&)>& fn) const { (void)fn; }
    virtual void forgetChild(Element& child) { (void)child; }

    void markNeedsBuild();
    void rebuild(bool force = false);

    // The nearest render object at or below this element.
    RenderObject* findRenderObject() const;
    virtual RenderObject* ownRenderObject() const { return nullptr; }
    virtual void attachRenderObject(int slot);
    virtual void detachRenderObject();
    // The size of the nearest render box, after layout.
    std::optional<Size> size() const;

    // Inherited scopes. Registering a dependency rebuilds this element when the scope
    // notifies; with aspects, only when one of them changed.
    template <class T>
    const T* dependOnInheritedViewOfExactType(std::optional<int> aspect = std::nullopt);
    // The scope's element without registering a dependency.
    template <class T>
    InheritedElement* getElementForInheritedViewOfExactType() const;
    InheritedElement* inheritedElement(std::type_index type) const;
    const View* dependOn(InheritedElement& ancestor, std::optional<int> aspect);
    virtual void didChangeDependencies();

    // Ancestor lookups (no dependency).
    template <class T>
    const T* findAncestorViewOfExactType() const;
    template <class T>
    T* findAncestorStateOfType() const;
    template <class T>
    T* findAncestorRenderObjectOfType() const;
    void visitAncestorElements(const std::function<bool(Element&)>& fn) const;

    // Notifications: this element's listener, if any, sees `n`; true means handled.
    virtual bool handleNotification(const Notification& n) {
        (void)n;
        return false;
    }
    void dispatchNotification(const Notification& n);

    // Runs after the current frame, while this element is still mounted.
    void addPostFrameCallback(std::function<void()> fn);
    Scheduler* scheduler() const;
    // The host's render pipeline, or null outside a host.
    PipelineOwner* pipelineOwner() const;
    // Ends a press sequence of the host as if the system cancelled it.
    void cancelPointer(int pointer) const;

protected:
    virtual void performRebuild() { dirty_ = false; }
    ElementPtr updateChild(ElementPtr child, ViewPtr newView, int slot);
    std::vector<ElementPtr> updateChildren(const std::vector<ElementPtr>& oldChildren,
                                           const std::vector<ViewPtr>& newViews,
                                           const std::set<Element*>& forgotten = {});
    ElementPtr inflateView(ViewPtr view, int slot);
    void deactivateChild(ElementPtr child);
    virtual void updateSlot(int slot) { slot_ = slot; }
    void updateSlotForChild(Element& child, int slot);

private:
    friend class BuildOwner;
    friend class InheritedElement;
    void activateWithParent(Element* parent, int slot);
    void deactivateRecursively();
    void activateRecursively();
    void updateInheritance();
    void removeDependencies();

    ViewPtr view_;
    Element* parent_ = nullptr;
    BuildOwner* owner_ = nullptr;
    int depth_ = 0;
    int slot_ = 0;
    Lifecycle lifecycle_ = Lifecycle::initial;
    bool dirty_ = true;
    bool inDirtyList_ = false;
    bool hadDependencies_ = false;
    // The scopes visible here, shared with the parent unless this element is a scope.
    std::shared_ptr<const InheritedTable> inherited_;
    // Few per element: a vector needs one allocation where a set needs one per entry.
    std::vector<InheritedElement*> dependencies_;
    Liveness liveness_;
};

// Keeps the dirty elements and the elements removed this frame (which a global key may
// still move elsewhere before the frame ends).
class BuildOwner {
public:
    explicit BuildOwner(std::function<void()> onBuildScheduled = {})
        : onBuildScheduled_(std::move(onBuildScheduled)) {}
    ~BuildOwner();
    void scheduleBuildFor(Element& e);
    // Rebuilds dirty elements (depth first), after running `callback`.
    void buildScope(const std::function<void()>& callback = {});
    // Unmounts what stayed inactive through the frame.
    void finalizeTree();
    bool hasDirtyElements() const { return !dirty_.empty(); }
    // Gives a parentless root element this owner before it mounts.
    void adoptRoot(Element& root) { root.owner_ = this; }
    Scheduler* scheduler = nullptr;
    // The host's lifecycle, brightness and metrics events (platform_events.h).
    PlatformEvents* platformEvents = nullptr;
    PipelineOwner* pipelineOwner = nullptr;
    std::function<void(int pointer)> cancelPointer;

private:
    friend class Element;
    std::function<void()> onBuildScheduled_;
    std::vector<std::weak_ptr<Element>> dirty_;
    std::vector<ElementPtr> inactive_;
    bool building_ = false;
};

// ---- Component views ----

class ComponentElement : public Element {
public:
    using Element::Element;
    void mount(Element* parent, int slot) override;
    void visitChildren(const std::function<void(Element&)>& fn) const override {
        if (child_)
            fn(*child_);
    }
    void forgetChild(Element& c) override {
        if (child_.get() == &c)
            child_.reset();
    }
    Element* child() const { return child_.get(); }

protected:
    virtual ViewPtr build() = 0;
    virtual void firstBuild() { rebuild(); }
    void performRebuild() override;
    ElementPtr child_;
};

class StatelessView : public View {
public:
    using View::View;
    virtual ViewPtr build(BuildContext& context) const = 0;
    ElementPtr createElement() const override;
};

class StatefulView : public View {
public:
    using View::View;
    virtual std::shared_ptr<StateBase> createState() const = 0;
    ElementPtr createElement() const override;
};

class StatefulElement;

class StateBase {
public:
    virtual ~StateBase() = default;
    BuildContext& context() const;
    bool mounted() const { return element_ != nullptr; }
    // Runs `fn`, then rebuilds this state's view in the next frame.
    void setState(const std::function<void()>& fn = {});
    template <class T>
    WeakRef<T> weak(T* self) const {
        return liveness_.weak(self);
    }

    virtual void initState() {}
    virtual void didChangeDependencies() {}
    virtual void didUpdateViewBase(const View& old) { (void)old; }
    virtual void reassemble() {}
    virtual void deactivate() {}
    virtual void activate() {}
    virtual void dispose() {}
    virtual ViewPtr build(BuildContext& context) = 0;

protected:
    const View& baseView() const { return *view_; }

private:
    friend class StatefulElement;
    StatefulElement* element_ = nullptr;
    ViewPtr view_;
    Liveness liveness_;
};

template <class V>
class State : public StateBase {
public:
    const V& view() const { return static_cast<const V&>(baseView()); }
    virtual void didUpdateView(const V& old) { (void)old; }
    void didUpdateViewBase(const View& old) final { didUpdateView(static_cast<const V&>(old)); }
};

// Enables or mutes the tickers of the states below it (an offstage route, a hidden page).
// Tickers run only where every enclosing TickerMode is enabled.
class TickerMode final : public StatefulView {
public:
    TickerMode(bool enabled, ViewPtr child, KeyPtr key = nullptr)
        : StatefulView(std::move(key)), enabled(enabled), child(std::move(child)) {}
    bool enabled;
    ViewPtr child;
    std::shared_ptr<StateBase> createState() const override;
    // Whether tickers are enabled at `context`; registers a dependency.
    static bool of(BuildContext& context);
};

namespace detail {
class TickerModeSource;
}

// Follows whether tickers are enabled at a place in the tree without depending on it: the
// follower is told of each change and its view is not rebuilt.
class TickerModeWatch {
public:
    TickerModeWatch() = default;
    TickerModeWatch(const TickerModeWatch&) = delete;
    TickerModeWatch& operator=(const TickerModeWatch&) = delete;
    ~TickerModeWatch() { reset(); }
    // Follows the mode enclosing `context` (again, after a move); returns whether it is on.
    bool follow(BuildContext& context, std::function<void(bool)> onChange);
    void reset();

private:
    std::shared_ptr<detail::TickerModeSource> source_;
    uint64_t id_ = 0;
};

// State that makes tickers for its animation controllers. Its tickers follow the state's
// scheduler and are muted while an enclosing TickerMode is disabled, without the state being
// rebuilt.
template <class V>
class TickerProviderState : public State<V>, public TickerProvider {
public:
    std::unique_ptr<Ticker> createTicker(TickerCallback onTick) override {
        if (!following_) {
            followTickerMode();
        }
        auto t = std::make_unique<Ticker>(std::move(onTick), this->context().scheduler());
        t->setMuted(!enabled_);
        tickers_.push_back(t->weak());
        return t;
    }
    // Subclasses that override these call them too.
    void didChangeDependencies() override { followTickerMode(); }
    void activate() override { followTickerMode(); }
    // Out of the tree, it is told nothing until it is placed again.
    void deactivate() override { watch_.reset(); }

protected:
    // The enclosing TickerMode turned this state's tickers on or off.
    virtual void didChangeTickerMode(bool enabled) { (void)enabled; }
    bool tickersEnabled() const { return enabled_; }

private:
    void followTickerMode() {
        // The first look happens while the state is set up: nothing runs yet to be told.
        const bool settled = following_;
        following_ = true;
        const bool on =
            watch_.follow(this->context(), [this](bool now) { applyTickerMode(now, true); });
        applyTickerMode(on, settled);
    }
    void applyTickerMode(bool on, bool tell) {
        std::erase_if(tickers_, [](const WeakRef<Ticker>& w) { return !w; });
        for (auto& w : tickers_)
            w->setMuted(!on);
        if (on != enabled_) {
            enabled_ = on;
            if (tell)
                didChangeTickerMode(on);
        }
    }

    bool enabled_ = true;
    bool following_ = false;
    std::vector<WeakRef<Ticker>> tickers_;
    TickerModeWatch watch_;
};

class StatefulElement final : public ComponentElement {
public:
    explicit StatefulElement(ViewPtr view);
    StateBase& state() const { return *state_; }
    void update(ViewPtr newView) override;
    void unmount() override;
    void activate() override;
    void deactivate() override;
    void didChangeDependencies() override;

protected:
    ViewPtr build() override { return state_->build(*this); }
    void firstBuild() override;
    void performRebuild() override;

private:
    std::shared_ptr<StateBase> state_;
    bool didChangeDependencies_ = false;
};

class StatelessElement final : public ComponentElement {
public:
    using ComponentElement::ComponentElement;
    void update(ViewPtr newView) override;

protected:
    ViewPtr build() override;
};

// ---- Proxies: inherited scopes, parent data, notification listeners ----

class ProxyView : public View {
public:
    ProxyView(ViewPtr child, KeyPtr key = nullptr)
        : View(std::move(key)), child(std::move(child)) {}
    ViewPtr child;
};

class ProxyElement : public ComponentElement {
public:
    using ComponentElement::ComponentElement;
    void update(ViewPtr newView) override;

protected:
    ViewPtr build() override { return static_cast<const ProxyView&>(view()).child; }
    virtual void updated(const ProxyView& old) { (void)old; }
};

class InheritedView : public ProxyView {
public:
    using ProxyView::ProxyView;
    // Whether dependents must rebuild when this view replaces `old`.
    virtual bool updateShouldNotify(const InheritedView& old) const = 0;
    // For dependents that registered aspects: whether any of them changed.
    virtual bool updateShouldNotifyDependent(const InheritedView& old,
                                             const std::set<int>& aspects) const {
        (void)old;
        (void)aspects;
        return true;
    }
    ElementPtr createElement() const override;
};

class InheritedElement final : public ProxyElement {
public:
    using ProxyElement::ProxyElement;
    void mount(Element* parent, int slot) override;
    void activate() override;
    void unmount() override;
    int dependentCount() const { return int(dependents_.size()); }

protected:
    void updated(const ProxyView& old) override;

private:
    friend class Element;
    void addDependent(Element& e, std::optional<int> aspect);
    void removeDependent(Element& e) { dependents_.erase(&e); }
    void addSelfToMap();
    // nullopt: depends on everything.
    std::map<Element*, std::optional<std::set<int>>> dependents_;
};

class ParentDataViewBase : public ProxyView {
public:
    using ProxyView::ProxyView;
    virtual void applyParentData(RenderObject& ro) const = 0;
    ElementPtr createElement() const override;
};

class ParentDataElement final : public ProxyElement {
public:
    using ProxyElement::ProxyElement;

protected:
    void updated(const ProxyView& old) override;
};

template <class N>
class NotificationListener final : public ProxyView {
public:
    NotificationListener(std::function<bool(const N&)> onNotification, ViewPtr child,
                         KeyPtr key = nullptr)
        : ProxyView(std::move(child), std::move(key)), onNotification(std::move(onNotification)) {}
    std::function<bool(const N&)> onNotification;

    class ListenerElement final : public ProxyElement {
    public:
        using ProxyElement::ProxyElement;
        bool handleNotification(const Notification& n) override {
            auto* typed = dynamic_cast<const N*>(&n);
            auto& v = static_cast<const NotificationListener&>(view());
            return typed && v.onNotification && v.onNotification(*typed);
        }
    };
    ElementPtr createElement() const override { return std::make_shared<ListenerElement>(self()); }
};

// ---- Render object views ----

class RenderObjectView : public View {
public:
    using View::View;
    virtual RenderObjectPtr createRenderObject(BuildContext& context) const = 0;
    virtual void updateRenderObject(BuildContext& context, RenderObject& ro) const {
        (void)context;
        (void)ro;
    }
    virtual void didUnmountRenderObject(RenderObject& ro) const { (void)ro; }
};

class RenderObjectElement : public Element {
public:
    using Element::Element;
    void mount(Element* parent, int slot) override;
    void update(ViewPtr newView) override;
    void unmount() override;
    RenderObject* ownRenderObject() const override { return renderObject_.get(); }
    const RenderObjectPtr& renderObject() const { return renderObject_; }
    void attachRenderObject(int slot) override;
    void detachRenderObject() override;

    virtual void insertRenderObjectChild(RenderObjectPtr child, int slot) {
        (void)child;
        (void)slot;
    }
    virtual void moveRenderObjectChild(RenderObject& child, int slot) {
        (void)child;
        (void)slot;
    }
    virtual void removeRenderObjectChild(RenderObject& child, int slot) {
        (void)child;
        (void)slot;
    }

protected:
    void performRebuild() override;
    void updateSlot(int slot) override;
    RenderObjectPtr renderObject_;
    RenderObjectElement* ancestorRenderObjectElement_ = nullptr;

private:
    void applyParentDataFromAncestors();
};

class LeafRenderObjectView : public RenderObjectView {
public:
    using RenderObjectView::RenderObjectView;
    ElementPtr createElement() const override;
};

class SingleChildRenderObjectView : public RenderObjectView {
public:
    explicit SingleChildRenderObjectView(ViewPtr child = nullptr, KeyPtr key = nullptr)
        : RenderObjectView(std::move(key)), child(std::move(child)) {}
    ViewPtr child;
    ElementPtr createElement() const override;
};

class SingleChildRenderObjectElement : public RenderObjectElement {
public:
    using RenderObjectElement::RenderObjectElement;
    void mount(Element* parent, int slot) override;
    void update(ViewPtr newView) override;
    void visitChildren(const std::function<void(Element&)>& fn) const override {
        if (child_)
            fn(*child_);
    }
    void forgetChild(Element& c) override {
        if (child_.get() == &c)
            child_.reset();
    }
    void insertRenderObjectChild(RenderObjectPtr child, int slot) override;
    void removeRenderObjectChild(RenderObject& child, int slot) override;

protected:
    ElementPtr child_;
};

class MultiChildRenderObjectView : public RenderObjectView {
public:
    explicit MultiChildRenderObjectView(std::vector<ViewPtr> children = {}, KeyPtr key = nullptr)
        : RenderObjectView(std::move(key)), children(std::move(children)) {}
    std::vector<ViewPtr> children;
    ElementPtr createElement() const override;
};

class MultiChildRenderObjectElement final : public RenderObjectElement {
public:
    using RenderObjectElement::RenderObjectElement;
    void mount(Element* parent, int slot) override;
    void update(ViewPtr newView) override;
    void visitChildren(const std::function<void(Element&)>& fn) const override;
    void forgetChild(Element& c) override { forgotten_.insert(&c); }
    void insertRenderObjectChild(RenderObjectPtr child, int slot) override;
    void moveRenderObjectChild(RenderObject& child, int slot) override;
    void removeRenderObjectChild(RenderObject& child, int slot) override;
    const std::vector<ElementPtr>& children() const { return children_; }

private:
    // `inserted`, when given, is the render object now standing for the child at `slot`: a
    // component child rebuilding into another kind still points at its old subtree then.
    void syncOrder(int slot = -1, RenderObject* inserted = nullptr);
    std::vector<ElementPtr> children_;
    std::set<Element*> forgotten_;
    bool updating_ = false;
};

// ---- Template definitions ----

template <class S>
S* GlobalKey<S>::currentState() const {
    auto* e = dynamic_cast<StatefulElement*>(currentElement());
    return e ? dynamic_cast<S*>(&e->state()) : nullptr;
}

template <class T>
const T* Element::dependOnInheritedViewOfExactType(std::optional<int> aspect) {
    InheritedElement* e = inheritedElement(typeid(T));
    if (!e)
        return nullptr;
    return static_cast<const T*>(dependOn(*e, aspect));
}

template <class T>
InheritedElement* Element::getElementForInheritedViewOfExactType() const {
    return inheritedElement(typeid(T));
}

template <class T>
const T* Element::findAncestorViewOfExactType() const {
    for (Element* e = parent_; e; e = e->parent_)
        if (typeid(e->view()) == typeid(T))
            return static_cast<const T*>(&e->view());
    return nullptr;
}

template <class T>
T* Element::findAncestorStateOfType() const {
    for (Element* e = parent_; e; e = e->parent_)
        if (auto* se = dynamic_cast<StatefulElement*>(e))
            if (auto* s = dynamic_cast<T*>(&se->state()))
                return s;
    return nullptr;
}

template <class T>
T* Element::findAncestorRenderObjectOfType() const {
    for (Element* e = parent_; e; e = e->parent_)
        if (auto* ro = dynamic_cast<T*>(e->ownRenderObject()))
            return ro;
    return nullptr;
}

}  // namespace engine
