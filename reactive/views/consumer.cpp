/*
 * Connects views to the containers above them. A provider scope puts a marker into the tree with a
 * ScopeData linked to the enclosing scope's, and a lookup walks outward along those links until a
 * scope answers for the provider. Scope data is replaced rather than edited, so comparing pointers
 * is enough to tell dependent views and nested scopes to rebuild. ViewRef does these lookups for
 * one view and holds its watchers, which beginBuild sets aside and endBuild releases.
 */
#include "reactive/views/consumer.h"

#include <stdexcept>

namespace reactive {

namespace detail {

namespace {

// Carries a scope's data to the views below; they rebuild when it is replaced.
class ScopeMarker final : public engine::InheritedView {
public:
    ScopeMarker(std::shared_ptr<const ScopeData> data, engine::ViewPtr child)
        : InheritedView(std::move(child)), data(std::move(data)) {}
    std::shared_ptr<const ScopeData> data;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        // Compares identity, not content: rebuilding a scope with the same data_ does not disturb
        // the views below.
        return static_cast<const ScopeMarker&>(old).data != data;
    }
};

}  // namespace

Container& ScopeData::containerFor(const ProviderBase& provider) const {
    for (const ScopeData* s = this; s != nullptr; s = s->parent.get()) {
        // Providers match by address. With an inner scope overriding A inside a scope over a whole
        // container, A comes from the inner scope's own container and B from the outer one.
        if (s->answersAll || s->overridden.count(&provider) != 0) {
            return *s->container;
        }
    }
    throw std::logic_error("no container above this view answers for " + provider.name());
}

// Looks up without registering a dependency, so the caller is not rebuilt when the scope changes.
// Returns null outside every scope.
std::shared_ptr<const ScopeData> scopeDataOf(const engine::BuildContext& context) {
    auto* element = context.getElementForInheritedViewOfExactType<ScopeMarker>();
    if (element == nullptr) {
        return nullptr;
    }
    return static_cast<const ScopeMarker&>(element->view()).data;
}

std::shared_ptr<const ScopeData> dependOnScope(engine::BuildContext& context) {
    const auto* marker = context.dependOnInheritedViewOfExactType<ScopeMarker>();
    return marker ? marker->data : nullptr;
}

}  // namespace detail

namespace {

class ProviderScopeState final : public engine::State<ProviderScope> {
public:
    void initState() override { data_ = makeData(); }

    void didUpdateView(const ProviderScope& old) override {
        // A scope over a whole container follows a new container; overrides stay as they were.
        if (view().container != old.container) {
            data_ = makeData();
        }
    }

    void didChangeDependencies() override {
        // The enclosing scope was replaced: chain to the new one.
        auto parent = detail::scopeDataOf(context());
        // makeData carries the owned container over, so overridden providers keep their state when
        // the enclosing scope changes.
        if (data_ && parent != data_->parent) {
            data_ = makeData();
        }
    }

    engine::ViewPtr build(engine::BuildContext& context) override {
        // Registers this scope with the enclosing one, so its replacement reaches us.
        detail::dependOnScope(context);
        return engine::make<detail::ScopeMarker>(data_, view().child);
    }

private:
    // Fills a new object each time, since dependants notice a change only by a different pointer.
    std::shared_ptr<const detail::ScopeData> makeData() {
        auto data = std::make_shared<detail::ScopeData>();
        data->parent = detail::scopeDataOf(context());
        if (view().container != nullptr) {
            data->container = view().container;
            data->answersAll = true;
        } else {
            // Reusing the container keeps its state, and means that overrides passed by a later
            // view are not looked at.
            if (data_ && data_->owned) {
                data->owned = data_->owned;
                data->overridden = data_->overridden;
            } else {
                for (const Override& o : view().overrides) {
                    data->overridden.insert(o.provider);
                }
                data->owned = std::make_shared<Container>(view().overrides);
            }
            // The raw pointer stays valid because the same ScopeData shares ownership through
            // owned.
            data->container = data->owned.get();
        }
        return data;
    }

    std::shared_ptr<const detail::ScopeData> data_;
};

class ConsumerViewState final : public ConsumerState<ConsumerView> {
public:
    engine::ViewPtr build(engine::BuildContext& context, ViewRef& ref) override {
        return view().build(context, ref);
    }
};

}  // namespace

std::shared_ptr<engine::StateBase> ProviderScope::createState() const {
    return std::make_shared<ProviderScopeState>();
}

Container* ProviderScope::maybeContainerOf(const engine::BuildContext& context) {
    for (auto s = detail::scopeDataOf(context); s != nullptr; s = s->parent) {
        // Scopes made of overrides are passed over, as their containers answer for some providers
        // only.
        if (s->answersAll) {
            return s->container;
        }
    }
    return nullptr;
}

Container& ProviderScope::containerOf(const engine::BuildContext& context) {
    Container* c = maybeContainerOf(context);
    if (c == nullptr) {
        throw std::logic_error("no ProviderScope above this view");
    }
    return *c;
}

std::shared_ptr<engine::StateBase> ConsumerView::createState() const {
    return std::make_shared<ConsumerViewState>();
}

ViewRef::ViewRef(engine::Element& element, std::function<void()> onChange)
    : element_(&element), onChange_(std::move(onChange)) {}

ViewRef::~ViewRef() {
    dispose();
}

const detail::ScopeData& ViewRef::scope() {
    // A scope cached outside a build has no dependency behind it, so a build looks it up once
    // more. After that the cached one serves until the next beginBuild.
    if (!scope_ || (building_ && !dependsOnScope_)) {
        // During a build the lookup registers a dependency, so a replaced scope rebuilds us.
        scope_ = building_ ? detail::dependOnScope(*element_) : detail::scopeDataOf(*element_);
        dependsOnScope_ = building_;
        if (!scope_) {
            throw std::logic_error("no ProviderScope above this view");
        }
    }
    return *scope_;
}

Container& ViewRef::containerFor(const ProviderBase& provider) {
    return scope().containerFor(provider);
}

Container& ViewRef::container() {
    for (const detail::ScopeData* s = &scope(); s != nullptr; s = s->parent.get()) {
        if (s->answersAll) {
            return *s->container;
        }
    }
    throw std::logic_error("no ProviderScope over a whole container above this view");
}

Watcher& ViewRef::watcherFor(const ProviderBase& provider) {
    Container& c = containerFor(provider);
    // A view below nested scopes can read from several containers, and each needs a watcher of its
    // own.
    for (auto& [container, watcher] : watchers_) {
        if (container == &c) {
            return *watcher;
        }
    }
    // Captures this, which is why a ViewRef cannot be copied. The callback is tested because
    // dispose clears it.
    auto watcher = std::make_unique<Watcher>(c, [this] {
        if (onChange_) {
            onChange_();
        }
    });
    watchers_.emplace_back(&c, std::move(watcher));
    return *watchers_.back().second;
}

void ViewRef::beginBuild() {
    building_ = true;
    // The scope is looked up anew with a dependency; the old watchers stay until the build
    // has watched again.
    scope_ = nullptr;
    dependsOnScope_ = false;
    previous_ = std::move(watchers_);
    // A moved-from vector has unspecified content, so it is emptied explicitly before the new
    // build adds watchers.
    watchers_.clear();
}

void ViewRef::endBuild() {
    building_ = false;
    // Providers that only the previous build watched lose their watcher here.
    previous_.clear();
}

void ViewRef::dispose() {
    // Cleared first, so that nothing set off by ending the subscriptions and watchers calls back
    // into the view. Calling dispose again, as the destructor does, finds everything empty.
    onChange_ = nullptr;
    subscriptions_.clear();
    previous_.clear();
    watchers_.clear();
}

}  // namespace reactive
