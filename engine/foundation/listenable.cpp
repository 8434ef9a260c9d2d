#include "engine/foundation/listenable.h"

#include <algorithm>
#include <array>

namespace engine {

ListenerId ChangeNotifier::addListener(std::function<void()> fn) {
    ListenerId id = nextId_++;
    listeners_.push_back({id, std::make_shared<std::function<void()>>(std::move(fn))});
    return id;
}

void ChangeNotifier::removeListener(ListenerId id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

bool ChangeNotifier::hasListeners() const {
    return !listeners_.empty();
}

void ChangeNotifier::notifyListeners() {
    // The ids of this round, so listeners may add or remove listeners (or themselves) while we
    // run: one added waits for the next round, one removed is skipped. A running animation
    // notifies every frame, mostly a few listeners: their ids fit on the stack.
    constexpr size_t kOnStack = 16;
    std::array<ListenerId, kOnStack> onStack;
    std::vector<ListenerId> onHeap;
    ListenerId* ids = onStack.data();
    const size_t count = listeners_.size();
    if (count > kOnStack) {
        onHeap.resize(count);
        ids = onHeap.data();
    }
    for (size_t i = 0; i < count; ++i)
        ids[i] = listeners_[i].id;
    for (size_t i = 0; i < count; ++i) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(),
                               [id = ids[i]](const Entry& x) { return x.id == id; });
        if (it == listeners_.end())
            continue;
        // Held while it runs: it may remove itself.
        const std::shared_ptr<std::function<void()>> fn = it->fn;
        (*fn)();
    }
}

namespace {
class MergedListenable final : public Listenable {
public:
    explicit MergedListenable(std::vector<std::shared_ptr<Listenable>> parts)
        : parts_(std::move(parts)) {}
    ListenerId addListener(std::function<void()> fn) override {
        auto shared = std::make_shared<std::function<void()>>(std::move(fn));
        std::vector<ListenerId> ids;
        for (auto& p : parts_)
            ids.push_back(p ? p->addListener([shared] { (*shared)(); }) : 0);
        ListenerId id = nextId_++;
        subs_.push_back({id, std::move(ids)});
        return id;
    }
    void removeListener(ListenerId id) override {
        auto it = std::find_if(subs_.begin(), subs_.end(), [id](auto& s) { return s.first == id; });
        if (it == subs_.end())
            return;
        for (size_t i = 0; i < parts_.size(); ++i)
            if (parts_[i])
                parts_[i]->removeListener(it->second[i]);
        subs_.erase(it);
    }

private:
    std::vector<std::shared_ptr<Listenable>> parts_;
    std::vector<std::pair<ListenerId, std::vector<ListenerId>>> subs_;
    ListenerId nextId_ = 1;
};
}  // namespace

std::shared_ptr<Listenable> Listenable::merge(std::vector<std::shared_ptr<Listenable>> parts) {
    return std::make_shared<MergedListenable>(std::move(parts));
}

}  // namespace engine
