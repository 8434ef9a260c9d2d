#pragma once
// Notifiers: providers that hold a state which their own operations change.
//
//   class Logs : public reactive::Notifier<LogList> {
//       LogList build(reactive::Ref&) override { return LogList(5000); }
//   public:
//       void add(Log log) { update([&](const LogList& l) { return l.append(log); }); }
//   };
//   const reactive::NotifierProvider<Logs> logsProvider("logsProvider");

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "reactive/container.h"

namespace reactive {

template <class N>
class NotifierNode;

template <class T>
class Notifier {
public:
    using State = T;
    virtual ~Notifier() = default;

    // The current state; only while mounted.
    const T& state() const { return *state_; }
    // Sets the state; listeners and dependants hear of it only when it differs by value.
    // Does nothing once the notifier was disposed.
    void setState(T value) {
        if (setter_) {
            setter_(std::move(value));
        }
    }
    // Sets fn(state) when that differs from the state.
    template <class F>
    void update(F&& fn) {
        if (!mounted()) {
            return;
        }
        T next = std::forward<F>(fn)(state());
        if (!(next == state())) {
            setState(std::move(next));
        }
    }
    // False once the container disposed the notifier.
    bool mounted() const { return setter_ != nullptr; }

protected:
    virtual T build(Ref& ref) = 0;
    // The container this notifier lives in; only while mounted.
    Ref& ref() { return *ref_; }

private:
    template <class N>
    friend class NotifierNode;
    const T* state_ = nullptr;
    std::function<void(T)> setter_;
    std::optional<Ref> ref_;
};

template <class N>
class NotifierProvider;

template <class N>
class NotifierNode : public ValueNode<typename N::State> {
public:
    using T = typename N::State;
    NotifierNode(Container& container, const NotifierProvider<N>& provider,
                 std::function<std::shared_ptr<N>()> factory, std::function<T()> seed)
        : ValueNode<T>(container, provider.name(), &provider, provider.lifetime(), false),
          factory_(std::move(factory)),
          seed_(std::move(seed)) {}

    N& notifierObject() { return *notifier_; }
    std::shared_ptr<N> handle() { return notifier_; }

protected:
    void rebuild() override {
        this->runBuild([this] {
            if (!notifier_) {
                notifier_ = factory_();
                Notifier<T>& base = *notifier_;
                base.ref_.emplace(this->container(), *this);
                base.setter_ = [this](T value) {
                    Container::Operation op(this->container());
                    this->assign(std::move(value));
                    notifier_->Notifier<T>::state_ = &*this->value_;
                };
            }
            Notifier<T>& base = *notifier_;
            T initial = seed_ ? seed_() : base.build(*base.ref_);
            this->assign(std::move(initial));
            base.state_ = &*this->value_;
        });
    }
    void releaseValue() override {
        if (notifier_) {
            Notifier<T>& base = *notifier_;
            base.setter_ = nullptr;
            base.state_ = nullptr;
            base.ref_.reset();
            notifier_.reset();
        }
        ValueNode<T>::releaseValue();
    }

private:
    std::function<std::shared_ptr<N>()> factory_;
    std::function<T()> seed_;
    std::shared_ptr<N> notifier_;
};

template <class N>
class NotifierProvider : public Watchable<typename N::State> {
public:
    using T = typename N::State;
    using NodeType = NotifierNode<N>;

    explicit NotifierProvider(
        std::string name, Lifetime lifetime = Lifetime::keepAlive,
        std::function<std::shared_ptr<N>()> factory = [] { return std::make_shared<N>(); })
        : Watchable<T>(std::move(name), lifetime), factory_(std::move(factory)) {}

    // The notifier starts from `value` instead of its build step and keeps its operations.
    Override overrideWithValue(T value) const {
        auto seed = std::make_shared<const std::function<T()>>([value] { return value; });
        return Override{this, seed};
    }

    std::unique_ptr<NodeBase> createNode(Container& container,
                                         const Override* override) const override {
        std::function<T()> seed;
        if (override) {
            seed = *static_cast<const std::function<T()>*>(override->payload.get());
        }
        return std::make_unique<NotifierNode<N>>(container, *this, factory_, std::move(seed));
    }

private:
    std::function<std::shared_ptr<N>()> factory_;
};

// A notifier with nothing but a state that is set from outside.
template <class T>
class StateNotifier : public Notifier<T> {
public:
    explicit StateNotifier(std::function<T()> initial) : initial_(std::move(initial)) {}
    T build(Ref&) override { return initial_(); }

private:
    std::function<T()> initial_;
};

template <class T>
class StateProvider : public NotifierProvider<StateNotifier<T>> {
public:
    StateProvider(std::string name, T initial, Lifetime lifetime = Lifetime::keepAlive)
        : NotifierProvider<StateNotifier<T>>(std::move(name), lifetime, [initial] {
              return std::make_shared<StateNotifier<T>>([initial] { return initial; });
          }) {}
};

}  // namespace reactive
