/*
 * Provides the nodes behind computed providers, both immediate and asynchronous. A provider holds
 * a build function, and createNode gives a container a node with its own copy of it, taken from
 * the override when there is one. The node's rebuild runs that function with a Ref bound to the
 * node and stores the outcome through assign. An asynchronous build function returns nothing; it
 * gets a resolver, whose results reach assign only while that build's token is alive.
 */
#pragma once
// Derived providers: a value computed from what its build step watches, recomputed when a
// watched value (or the watched projection of one) changes.
//
//   const reactive::Provider<bool> isStartProvider("isStartProvider", [](reactive::Ref& ref) {
//       return ref.watch(runTimeProvider, [](const auto& t) { return t.has_value(); });
//   });

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "reactive/async_value.h"
#include "reactive/container.h"

namespace reactive {

template <class T>
class Provider;

template <class T>
class DerivedNode : public ValueNode<T> {
public:
    DerivedNode(Container& container, const ProviderBase& provider, std::function<T(Ref&)> build)
        : ValueNode<T>(container, provider.name(), &provider, provider.lifetime(), false),
          build_(std::move(build)) {}

protected:
    void rebuild() override {
        this->runBuild([this] {
            // The Ref ends with this call, so a build function must not keep a reference to it.
            Ref ref(this->container(), *this);
            this->assign(build_(ref));
        });
    }

private:
    std::function<T(Ref&)> build_;
};

template <class T>
class Provider : public Watchable<T> {
public:
    using Build = std::function<T(Ref&)>;
    using NodeType = ValueNode<T>;

    Provider(std::string name, Build build, Lifetime lifetime = Lifetime::autoDispose)
        : Watchable<T>(std::move(name), lifetime), build_(std::move(build)) {}

    Override overrideWithValue(T value) const {
        // The replacement watches nothing and hands out a copy of the value each time it runs.
        return overrideWith([value](Ref&) { return value; });
    }
    Override overrideWith(Build build) const {
        return Override{this, std::make_shared<const Build>(std::move(build))};
    }

    std::unique_ptr<NodeBase> createNode(Container& container,
                                         const Override* override) const override {
        // The cast is unchecked: the payload must be a Build stored by this provider's own
        // override functions. Copying it leaves the override usable for further nodes.
        Build build = override ? *static_cast<const Build*>(override->payload.get()) : build_;
        return std::make_unique<DerivedNode<T>>(container, *this, std::move(build));
    }

private:
    Build build_;
};

// Completes an asynchronous provider's current build. A result that arrives after the
// provider rebuilt or was disposed is dropped.
template <class T>
class AsyncResolver {
public:
    using Setter = std::function<void(AsyncValue<T>)>;
    AsyncResolver(std::weak_ptr<void> life, Setter setter)
        : life_(std::move(life)), setter_(std::move(setter)) {}

    void resolve(T value) const { deliver(AsyncValue<T>::data(std::move(value))); }
    // The resolver knows no earlier data and passes none; the setter in AsyncNode adds the node's
    // last data.
    void reject(std::exception_ptr error) const {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 misreads the empty optional of an error without earlier data as uninitialised
// (goes with GCC 12).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
        deliver(AsyncValue<T>::error(std::move(error), std::nullopt));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    }

private:
    void deliver(AsyncValue<T> value) const {
        // The token is tested but not held, so results must be delivered on the thread that runs
        // the container. A second result of the same build is assigned too.
        if (!life_.expired()) {
            setter_(std::move(value));
        }
    }
    std::weak_ptr<void> life_;
    Setter setter_;
};

template <class T>
class AsyncNode : public ValueNode<AsyncValue<T>> {
public:
    using Build = std::function<void(Ref&, AsyncResolver<T>)>;
    AsyncNode(Container& container, const ProviderBase& provider, Build build)
        : ValueNode<AsyncValue<T>>(container, provider.name(), &provider, provider.lifetime(),
                                   false),
          build_(std::move(build)) {}

protected:
    void rebuild() override {
        this->runBuild([this] {
            std::optional<T> previous;
            // Taken before the loading state overwrites value_. On the first build there is
            // nothing to keep.
            if (this->value_) {
                previous = this->value_->valueOrNull();
            }
            this->assign(AsyncValue<T>::loading(previous));
            // Replacing the token expires the resolvers of earlier builds. It must happen before
            // build_ runs, because a build may resolve at once, as overrideWithValue does.
            generationLife_ = std::make_shared<int>(0);
            // The raw this holds up because the node owns the token: once the node is gone, the
            // resolver no longer calls the setter.
            AsyncResolver<T> resolver(generationLife_, [this](AsyncValue<T> v) {
                Container::Operation op(this->container());
                // An error keeps the last data beside it: after data 20 and a rebuild, a reject
                // leaves an error that still carries 20.
                if (v.hasError() && this->value_) {
                    v = AsyncValue<T>::error(v.errorOrNull(), this->value_->valueOrNull());
                }
                this->assign(std::move(v));
            });
            Ref ref(this->container(), *this);
            build_(ref, resolver);
        });
    }
    void releaseValue() override {
        // Expire the token first, so a late result cannot put a value back into a released node.
        generationLife_.reset();
        ValueNode<AsyncValue<T>>::releaseValue();
    }

private:
    Build build_;
    // The number is never read; only the pointer's lifetime counts. Resolvers hold it weakly.
    std::shared_ptr<int> generationLife_;
};

// A derived provider whose value arrives later: loading (with the previous data) until its
// build's resolver delivers data or an error.
template <class T>
class AsyncProvider : public Watchable<AsyncValue<T>> {
public:
    using Build = std::function<void(Ref&, AsyncResolver<T>)>;
    using NodeType = ValueNode<AsyncValue<T>>;

    AsyncProvider(std::string name, Build build, Lifetime lifetime = Lifetime::autoDispose)
        : Watchable<AsyncValue<T>>(std::move(name), lifetime), build_(std::move(build)) {}

    Override overrideWithValue(T value) const {
        Build b = [value](Ref&, AsyncResolver<T> r) { r.resolve(value); };
        return Override{this, std::make_shared<const Build>(std::move(b))};
    }

    std::unique_ptr<NodeBase> createNode(Container& container,
                                         const Override* override) const override {
        Build build = override ? *static_cast<const Build*>(override->payload.get()) : build_;
        return std::make_unique<AsyncNode<T>>(container, *this, std::move(build));
    }

private:
    Build build_;
};

}  // namespace reactive
