// Observable values. Listeners are identified by the id returned from addListener so that a
// listener can be removed while notifications run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

using ListenerId = uint64_t;

// Ids have meaning only for the listenable that gave them out, so an id goes back to that same
// object for removal.
class Listenable {
public:
    virtual ~Listenable() = default;
    virtual ListenerId addListener(std::function<void()> fn) = 0;
    virtual void removeListener(ListenerId id) = 0;

    // One listenable that notifies whenever any of `parts` does.
    static std::shared_ptr<Listenable> merge(std::vector<std::shared_ptr<Listenable>> parts);
};
using ListenablePtr = std::shared_ptr<Listenable>;

class ChangeNotifier : public Listenable {
public:
    ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;
    ListenerId addListener(std::function<void()> fn) override;
    void removeListener(ListenerId id) override;
    bool hasListeners() const;

protected:
    void notifyListeners();

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<std::function<void()>> fn;
    };
    std::vector<Entry> listeners_;
    // Counts from 1, which leaves 0 free for ListenerHandle to mean that nothing is registered.
    ListenerId nextId_ = 1;
};

template <class T>
class ValueNotifier : public ChangeNotifier {
public:
    explicit ValueNotifier(T v) : value_(std::move(v)) {}
    const T& value() const { return value_; }
    void setValue(T v) {
        // An equal value is not a change: setting 5 over 5 notifies nobody. T therefore needs an
        // operator==.
        if (v == value_)
            return;
        // Stored before notifying, so a listener that reads value() gets the new one.
        value_ = std::move(v);
        notifyListeners();
    }

private:
    T value_;
};

// Removes a listener when it goes out of scope.
class ListenerHandle {
public:
    ListenerHandle() = default;
    ListenerHandle(std::shared_ptr<Listenable> target, std::function<void()> fn)
        : target_(target), id_(target ? target->addListener(std::move(fn)) : 0) {}
    // The source's id becomes 0, so its destructor removes nothing and the registration keeps a
    // single owner.
    ListenerHandle(ListenerHandle&& o) noexcept : target_(std::move(o.target_)), id_(o.id_) {
        o.id_ = 0;
    }
    ListenerHandle& operator=(ListenerHandle&& o) noexcept {
        // Drops this handle's own registration first; once id_ is overwritten nothing here could
        // remove that listener.
        reset();
        target_ = std::move(o.target_);
        id_ = o.id_;
        o.id_ = 0;
        return *this;
    }
    ~ListenerHandle() { reset(); }
    void reset() {
        // With the target gone there is nothing left to remove. Afterwards id_ is 0, so a second
        // call does nothing.
        if (auto t = target_.lock(); t && id_)
            t->removeListener(id_);
        id_ = 0;
        target_.reset();
    }

private:
    // Weak, so holding a handle does not keep the target alive.
    std::weak_ptr<Listenable> target_;
    ListenerId id_ = 0;
};

}  // namespace engine
