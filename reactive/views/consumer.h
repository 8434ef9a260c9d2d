#pragma once
// Views that read the state container: a ProviderScope places a container above a subtree
// (or overrides some of its providers for that subtree), and consumer views watch providers
// through a ViewRef and rebuild when what they watched changed.
//
//   class Counter final : public reactive::ConsumerView {
//       engine::ViewPtr build(engine::BuildContext&, reactive::ViewRef& ref) const override {
//           int n = ref.watch(countProvider);
//           bool even = ref.watch(countProvider, [](int v) { return v % 2 == 0; });
//           ...
//       }
//   };
//
// A watch lasts until the next build: a build that no longer watches a provider no longer
// rebuilds on it. Listeners started through the ref last as long as the view.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "engine/views/framework.h"
#include "reactive/container.h"

namespace reactive {

namespace detail {

// What a scope gives the views below it: its container, the providers it answers for (all,
// for a scope over a whole container) and the enclosing scope.
struct ScopeData {
    Container* container = nullptr;
    // The scope's own container, for a scope of overrides; kept alive by the views below.
    std::shared_ptr<Container> owned;
    bool answersAll = false;
    std::set<const ProviderBase*> overridden;
    std::shared_ptr<const ScopeData> parent;

    Container& containerFor(const ProviderBase& provider) const;
};

std::shared_ptr<const ScopeData> scopeDataOf(const engine::BuildContext& context);

}  // namespace detail

// Places a container for the views below it.
class ProviderScope final : public engine::StatefulView {
public:
    // The views below use `container`; the scope does not own it and never disposes it.
    ProviderScope(Container& container, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), container(&container), child(std::move(child)) {}
    // The views below see these overrides in place of the enclosing scope's providers; every
    // other provider is the enclosing scope's. The scope holds the overridden providers in a
    // container of its own, so an override's build step sees only that container: give such
    // overrides values, or builds that read what the same scope overrides. The overrides of
    // the first build hold for the scope's life; a new key replaces them.
    ProviderScope(std::vector<Override> overrides, engine::ViewPtr child,
                  engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), overrides(std::move(overrides)), child(std::move(child)) {}

    Container* container = nullptr;
    std::vector<Override> overrides;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;

    // The container of the nearest scope over a whole container; throws std::logic_error
    // outside every scope.
    static Container& containerOf(const engine::BuildContext& context);
    static Container* maybeContainerOf(const engine::BuildContext& context);
};

// A view's access to the providers of the scopes above it.
class ViewRef {
public:
    // `onChange` runs (once) when a watched value changed since the last build.
    ViewRef(engine::Element& element, std::function<void()> onChange);
    ~ViewRef();
    ViewRef(const ViewRef&) = delete;
    ViewRef& operator=(const ViewRef&) = delete;

    // Rebuilds the view when the value changes.
    template <class T>
    const T& watch(const Watchable<T>& provider) {
        return watcherFor(provider).watch(provider);
    }
    // Rebuilds the view only when select(value) changes.
    template <class T, class F>
    auto watch(const Watchable<T>& provider, F select) {
        return watcherFor(provider).watch(provider, std::move(select));
    }
    template <class T>
    const T& read(const Watchable<T>& provider) {
        return containerFor(provider).read(provider);
    }
    template <class P>
    auto& notifier(const P& provider) {
        return containerFor(provider).notifier(provider);
    }
    // Listens for the life of the view.
    template <class T>
    void listen(const Watchable<T>& provider,
                std::function<void(const std::optional<T>&, const T&)> listener,
                ListenOptions options = {}) {
        subscriptions_.push_back(
            containerFor(provider).listen(provider, std::move(listener), options));
    }
    // Listens to select(value) only, for the life of the view.
    template <class T, class F, class L>
    void listenSelect(const Watchable<T>& provider, F select, L listener,
                      ListenOptions options = {}) {
        using R = std::decay_t<std::invoke_result_t<F, const T&>>;
        std::function<void(const std::optional<R>&, const R&)> fn = std::move(listener);
        subscriptions_.push_back(containerFor(provider).listenSelect(provider, std::move(select),
                                                                     std::move(fn), options));
    }

    // The container a provider is read from here.
    Container& containerFor(const ProviderBase& provider);
    // The container of the nearest scope over a whole container.
    Container& container();

    // Called around each build by the consumer views.
    void beginBuild();
    void endBuild();
    // Ends every watch and listener.
    void dispose();

private:
    const detail::ScopeData& scope();
    Watcher& watcherFor(const ProviderBase& provider);

    engine::Element* element_;
    std::function<void()> onChange_;
    std::shared_ptr<const detail::ScopeData> scope_;
    bool dependsOnScope_ = false;
    bool building_ = false;
    // This build's watchers, one per container, and the last build's until this one ends
    // (so that a provider watched by both is never disposed in between).
    std::vector<std::pair<Container*, std::unique_ptr<Watcher>>> watchers_;
    std::vector<std::pair<Container*, std::unique_ptr<Watcher>>> previous_;
    std::vector<Subscription> subscriptions_;
};

// The state of a stateful view that reads providers: build(context, ref) in place of
// build(context). ref() is usable from initState on.
template <class V>
class ConsumerState : public engine::State<V> {
public:
    ViewRef& ref() {
        if (!ref_) {
            ref_ = std::make_unique<ViewRef>(this->context(), [this] {
                if (this->mounted()) {
                    this->setState();
                }
            });
        }
        return *ref_;
    }

    engine::ViewPtr build(engine::BuildContext& context) final {
        ViewRef& r = ref();
        r.beginBuild();
        engine::ViewPtr view = build(context, r);
        r.endBuild();
        return view;
    }
    virtual engine::ViewPtr build(engine::BuildContext& context, ViewRef& ref) = 0;

    // Subclasses that override this call it too.
    void dispose() override {
        if (ref_) {
            ref_->dispose();
        }
    }

private:
    std::unique_ptr<ViewRef> ref_;
};

// A stateless view that reads providers.
class ConsumerView : public engine::StatefulView {
public:
    using StatefulView::StatefulView;
    virtual engine::ViewPtr build(engine::BuildContext& context, ViewRef& ref) const = 0;
    std::shared_ptr<engine::StateBase> createState() const final;
};

// A consumer view from a function, for a small part of a larger build.
class Consumer final : public ConsumerView {
public:
    using Builder = std::function<engine::ViewPtr(engine::BuildContext&, ViewRef&)>;
    explicit Consumer(Builder builder, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), builder(std::move(builder)) {}
    Builder builder;
    engine::ViewPtr build(engine::BuildContext& context, ViewRef& ref) const override {
        return builder(context, ref);
    }
};

}  // namespace reactive
