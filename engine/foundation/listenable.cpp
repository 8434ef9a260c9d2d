#include "engine/foundation/listenable.h"

#include <algorithm>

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
    // A snapshot, so listeners may add or remove listeners (or themselves) while we run; a
    // listener removed during this round is skipped.
    auto snapshot = listeners_;
    for (const Entry& e : snapshot) {
        bool still = std::any_of(listeners_.begin(), listeners_.end(),
                                 [&](const Entry& x) { return x.id == e.id; });
        if (still)
            (*e.fn)();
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
