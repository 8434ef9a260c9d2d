#pragma once
// The state container: named providers, their values, who watches whom, and listeners.
//
// Providers are global const objects; the container creates a node for each on first use.
// A node's listeners and dependants hear of a change only when the new value is not equal
// to the old one (operator==). A dependant may watch a projection of a value and then hears
// only of changes of that projection. Everything runs on one thread; nothing locks.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "reactive/node.h"

namespace reactive {

class Container;
class Ref;
template <class T>
class ValueNode;

// Replaces the build step of one provider in one container.
struct Override {
    const ProviderBase* provider = nullptr;
    std::shared_ptr<const void> payload;
};

class ProviderBase {
public:
    ProviderBase(std::string name, Lifetime lifetime)
        : name_(std::move(name)), lifetime_(lifetime) {}
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;

    // The provider's own name, as diagnostics report it ("logsProvider").
    const std::string& name() const { return name_; }
    Lifetime lifetime() const { return lifetime_; }

    virtual std::unique_ptr<NodeBase> createNode(Container& container,
                                                 const Override* override) const = 0;

private:
    std::string name_;
    Lifetime lifetime_;
};

// A provider whose value has type T: what read, watch and listen accept.
template <class T>
class Watchable : public ProviderBase {
public:
    using Value = T;
    using NodeType = ValueNode<T>;
    using ProviderBase::ProviderBase;
};

// Told about the life of providers in a container, by their names.
class Observer {
public:
    virtual ~Observer() = default;
    virtual void didAddProvider(const std::string& /*name*/) {}
    virtual void didUpdateProvider(const std::string& /*name*/) {}
    virtual void didDisposeProvider(const std::string& /*name*/) {}
};

struct ContainerOptions {
    std::vector<Override> overrides;
    // Runs a function later on the same thread (the UI loop's post). When set, unused
    // auto-disposed providers are disposed there; when not, as soon as the current container
    // call returns.
    std::function<void(std::function<void()>)> schedule;
    Observer* observer = nullptr;
};

template <class T>
class ValueNode : public NodeBase {
public:
    using NodeBase::NodeBase;
    // The value as it stands, without refreshing; rethrows a build failure.
    const T& current() const {
        rethrowIfFailed();
        return *value_;
    }
    bool hasValue() const { return value_.has_value() && !failed(); }

protected:
    void assign(T value) {
        if (value_ && !failed() && *value_ == value) {
            return;
        }
        value_ = std::move(value);
        setFailure(nullptr);
        markChanged();
    }
    void releaseValue() override { value_.reset(); }

    std::optional<T> value_;
};

namespace detail {

// Watches a projection of the source's value: the target hears of a change only when the
// projected value changes.
template <class T, class R, class F>
class ProjectionEdge : public Edge {
public:
    ProjectionEdge(NodeBase* source, NodeBase* target, F select)
        : Edge(source, target), select_(std::move(select)) {
        auto* node = static_cast<ValueNode<T>*>(source);
        if (node->hasValue()) {
            last_ = select_(node->current());
        }
    }
    const std::optional<R>& last() const { return last_; }
    const std::optional<R>& previous() const { return previous_; }

protected:
    bool projectionChanged() override {
        auto* node = static_cast<ValueNode<T>*>(source());
        if (!node->hasValue()) {
            return true;
        }
        R now = select_(node->current());
        if (last_ && *last_ == now) {
            return false;
        }
        previous_ = std::move(last_);
        last_ = std::move(now);
        return true;
    }

private:
    F select_;
    std::optional<R> last_;
    std::optional<R> previous_;
};

struct Identity {
    template <class T>
    const T& operator()(const T& v) const {
        return v;
    }
};

template <class T, class R>
class ListenerSink : public NodeBase {
public:
    using Callback = std::function<void(const std::optional<R>& previous, const R& next)>;
    using ErrorCallback = std::function<void(std::exception_ptr)>;

    ListenerSink(Container& container, std::string name, Callback callback, ErrorCallback onError)
        : NodeBase(container, std::move(name), nullptr, Lifetime::autoDispose, true),
          callback_(std::move(callback)),
          onError_(std::move(onError)) {}

    template <class F>
    void attach(ValueNode<T>& source, F select) {
        auto edge = std::make_unique<ProjectionEdge<T, R, F>>(&source, this, std::move(select));
        lastOf_ = [e = edge.get()]() -> const std::optional<R>& { return e->last(); };
        previousOf_ = [e = edge.get()]() -> const std::optional<R>& { return e->previous(); };
        source_ = &source;
        addDependency(std::move(edge));
        setFreshness(Freshness::clean);
    }
    void fireNow() {
        if (!source_->hasValue()) {
            fail();
        } else if (lastOf_()) {
            callback_(std::nullopt, *lastOf_());
        }
    }

protected:
    void rebuild() override {
        if (!source_->hasValue()) {
            fail();
            return;
        }
        callback_(previousOf_(), *lastOf_());
    }

private:
    void fail() {
        if (!onError_) {
            return;
        }
        try {
            source_->rethrowIfFailed();
        } catch (...) {
            onError_(std::current_exception());
        }
    }

    Callback callback_;
    ErrorCallback onError_;
    ValueNode<T>* source_ = nullptr;
    std::function<const std::optional<R>&()> lastOf_;
    std::function<const std::optional<R>&()> previousOf_;
};

// An external dependant (a view): told once when something it watched changed.
class WatcherSink : public NodeBase {
public:
    WatcherSink(Container& container, std::function<void()> onChange)
        : NodeBase(container, "watcher", nullptr, Lifetime::autoDispose, true),
          onChange_(std::move(onChange)) {}

protected:
    void rebuild() override {
        if (onChange_) {
            onChange_();
        }
    }

private:
    std::function<void()> onChange_;
};

}  // namespace detail

// A listener's registration. Cancels on destruction; cancelling twice, or after the
// container is gone, does nothing.
class Subscription {
public:
    Subscription() = default;
    Subscription(Container* container, std::weak_ptr<void> life, NodeBase* sink)
        : container_(container), life_(std::move(life)), sink_(sink) {}
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel();
    bool active() const { return sink_ != nullptr && !life_.expired(); }

private:
    Container* container_ = nullptr;
    std::weak_ptr<void> life_;
    NodeBase* sink_ = nullptr;
};

struct ListenOptions {
    bool fireImmediately = false;
};

class Container {
public:
    explicit Container(std::vector<Override> overrides = {});
    explicit Container(ContainerOptions options);
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // The provider's current value. The reference is valid until the next change.
    template <class T>
    const T& read(const Watchable<T>& provider) {
        Operation op(*this);
        auto& node = nodeFor(provider);
        node.refresh();
        return node.current();
    }

    // The notifier object of a notifier provider (see notifier.h).
    template <class P>
    auto& notifier(const P& provider) {
        Operation op(*this);
        auto& node = nodeFor(provider);
        node.refresh();
        return node.notifierObject();
    }

    // Calls `listener` with the previous and the new value whenever the value changes.
    template <class T>
    Subscription listen(const Watchable<T>& provider,
                        std::function<void(const std::optional<T>&, const T&)> listener,
                        ListenOptions options = {},
                        std::function<void(std::exception_ptr)> onError = {}) {
        return listenSelect(provider, detail::Identity{}, std::move(listener), options,
                            std::move(onError));
    }

    // Listens to a projection of the value; hears only of changes of the projection.
    template <class T, class F, class R = std::decay_t<std::invoke_result_t<F, const T&>>>
    Subscription listenSelect(const Watchable<T>& provider, F select,
                              std::function<void(const std::optional<R>&, const R&)> listener,
                              ListenOptions options = {},
                              std::function<void(std::exception_ptr)> onError = {}) {
        Operation op(*this);
        auto& node = nodeFor(provider);
        node.refresh();
        auto sink = std::make_unique<detail::ListenerSink<T, R>>(
            *this, provider.name() + " listener", std::move(listener), std::move(onError));
        sink->attach(node, std::move(select));
        auto* raw = sink.get();
        sinks_.push_back(std::move(sink));
        if (options.fireImmediately) {
            raw->fireNow();
        }
        return Subscription(this, life_, raw);
    }

    // Whether the provider has a live node in this container.
    bool exists(const ProviderBase& provider) const { return nodes_.count(&provider) != 0; }
    // Names of the providers alive now, in no particular order.
    std::vector<std::string> aliveProviderNames() const;
    // Disposes every auto-disposed provider that nothing uses.
    void collectGarbage();

    // Library internals.
    template <class P>
    auto& nodeFor(const P& provider) {
        using NodeType = typename P::NodeType;
        auto it = nodes_.find(&provider);
        if (it == nodes_.end()) {
            auto ov = overrides_.find(&provider);
            auto node = provider.createNode(*this, ov == overrides_.end() ? nullptr : &ov->second);
            it = nodes_.emplace(&provider, std::move(node)).first;
            if (observer_) {
                observer_->didAddProvider(provider.name());
            }
            if (provider.lifetime() == Lifetime::autoDispose && schedule_) {
                scheduleDisposal(*it->second);
            }
        }
        return static_cast<NodeType&>(*it->second);
    }
    void propagate(NodeBase& node);
    void scheduleDisposal(NodeBase& node);
    void removeSink(NodeBase* sink);
    NodeBase* addWatcherSink(std::function<void()> onChange);
    void enterBuild() { ++buildDepth_; }
    void leaveBuild();
    std::weak_ptr<void> life() const { return life_; }

    // Keeps the container from flushing disposals until the outermost call returns.
    class Operation {
    public:
        explicit Operation(Container& c) : c_(c) { ++c_.depth_; }
        ~Operation() { c_.leaveOperation(); }
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        Container& c_;
    };

private:
    void flush();
    void leaveOperation();
    void processDisposals();
    void deleteDeadSinks();

    std::unordered_map<const ProviderBase*, Override> overrides_;
    std::function<void(std::function<void()>)> schedule_;
    Observer* observer_ = nullptr;
    std::unordered_map<const ProviderBase*, std::unique_ptr<NodeBase>> nodes_;
    std::vector<std::unique_ptr<NodeBase>> sinks_;
    std::vector<NodeBase*> deadSinks_;
    std::deque<NodeBase*> queue_;
    std::vector<NodeBase*> pendingDisposals_;
    bool flushing_ = false;
    bool destroying_ = false;
    bool disposalPosted_ = false;
    int depth_ = 0;
    int buildDepth_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// What a provider's build step sees: watch (rebuild when it changes), read (once), listen
// (for the life of this build) and dispose callbacks.
class Ref {
public:
    Ref(Container& container, NodeBase& owner) : container_(&container), owner_(&owner) {}

    template <class T>
    const T& watch(const Watchable<T>& provider) {
        auto& node = container_->nodeFor(provider);
        node.refresh();
        owner_->addDependency(std::make_unique<detail::Edge>(&node, owner_));
        return node.current();
    }

    // Watches only select(value): this provider is rebuilt only when that changes.
    template <class T, class F, class R = std::decay_t<std::invoke_result_t<F, const T&>>>
    R watch(const Watchable<T>& provider, F select) {
        auto& node = container_->nodeFor(provider);
        node.refresh();
        auto edge = std::make_unique<detail::ProjectionEdge<T, R, F>>(&node, owner_, select);
        owner_->addDependency(std::move(edge));
        return select(node.current());
    }

    template <class T>
    const T& read(const Watchable<T>& provider) {
        auto& node = container_->nodeFor(provider);
        node.refresh();
        return node.current();
    }

    template <class P>
    auto& notifier(const P& provider) {
        return container_->notifier(provider);
    }

    // Listens until this provider rebuilds or is disposed.
    template <class T>
    void listen(const Watchable<T>& provider,
                std::function<void(const std::optional<T>&, const T&)> listener,
                ListenOptions options = {}) {
        auto sub = std::make_shared<Subscription>(
            container_->listen(provider, std::move(listener), options));
        owner_->addDisposeCallback([sub] { sub->cancel(); });
    }

    void onDispose(std::function<void()> fn) { owner_->addDisposeCallback(std::move(fn)); }
    Container& container() const { return *container_; }
    NodeBase& owner() const { return *owner_; }

private:
    Container* container_;
    NodeBase* owner_;
};

// A dependency-tracking reader for code outside the container (views): what it watched since
// the last reset() is tracked, and onChange runs once when any of it changed.
class Watcher {
public:
    Watcher(Container& container, std::function<void()> onChange);
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    template <class T>
    const T& watch(const Watchable<T>& provider) {
        Container::Operation op(*container_);
        return Ref(*container_, *sink_).watch(provider);
    }
    template <class T, class F>
    auto watch(const Watchable<T>& provider, F select) {
        Container::Operation op(*container_);
        return Ref(*container_, *sink_).watch(provider, std::move(select));
    }
    // Forgets what was watched (before watching again in a new build).
    void reset();

private:
    Container* container_;
    std::weak_ptr<void> life_;
    NodeBase* sink_;
};

}  // namespace reactive
