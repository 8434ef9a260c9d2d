#include "reactive/container.h"

#include <algorithm>
#include <exception>

namespace reactive {

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        cancel();
        container_ = other.container_;
        life_ = std::move(other.life_);
        sink_ = other.sink_;
        other.container_ = nullptr;
        other.sink_ = nullptr;
    }
    return *this;
}

void Subscription::cancel() {
    if (sink_ != nullptr && !life_.expired()) {
        container_->removeSink(sink_);
    }
    sink_ = nullptr;
    container_ = nullptr;
}

Container::Container(std::vector<Override> overrides) {
    for (auto& o : overrides) {
        overrides_[o.provider] = std::move(o);
    }
}

Container::Container(ContainerOptions options) : Container(std::move(options.overrides)) {
    schedule_ = std::move(options.schedule);
    observer_ = options.observer;
}

Container::~Container() {
    destroying_ = true;
    life_.reset();
    for (auto& sink : sinks_) {
        sink->dispose();
    }
    for (auto& [provider, node] : nodes_) {
        node->dispose();
    }
    sinks_.clear();
    nodes_.clear();
}

std::vector<std::string> Container::aliveProviderNames() const {
    std::vector<std::string> names;
    names.reserve(nodes_.size());
    for (const auto& [provider, node] : nodes_) {
        names.push_back(node->name());
    }
    return names;
}

void Container::propagate(NodeBase& node) {
    if (destroying_) {
        return;
    }
    if (observer_) {
        observer_->didUpdateProvider(node.name());
    }
    std::deque<NodeBase*> work{&node};
    while (!work.empty()) {
        NodeBase* n = work.front();
        work.pop_front();
        for (detail::Edge* edge : n->dependants_) {
            NodeBase* t = edge->target();
            if (t->freshness_ != NodeBase::Freshness::clean) {
                continue;
            }
            t->freshness_ = NodeBase::Freshness::check;
            if (t->sink_) {
                if (!t->queued_) {
                    t->queued_ = true;
                    queue_.push_back(t);
                }
            } else {
                work.push_back(t);
            }
        }
    }
    if (!flushing_ && buildDepth_ == 0) {
        flush();
    }
}

void Container::leaveBuild() {
    --buildDepth_;
    if (buildDepth_ == 0 && !flushing_ && !queue_.empty()) {
        flush();
    }
}

void Container::flush() {
    flushing_ = true;
    std::exception_ptr firstError;
    while (!queue_.empty()) {
        NodeBase* n = queue_.front();
        queue_.pop_front();
        n->queued_ = false;
        if (n->disposed_) {
            continue;
        }
        try {
            n->refresh();
        } catch (...) {
            if (!firstError) {
                firstError = std::current_exception();
            }
        }
    }
    flushing_ = false;
    if (depth_ == 0) {
        deleteDeadSinks();
        if (!schedule_) {
            processDisposals();
        }
    }
    if (firstError) {
        std::rethrow_exception(firstError);
    }
}

void Container::leaveOperation() {
    --depth_;
    if (depth_ == 0 && !flushing_ && buildDepth_ == 0) {
        deleteDeadSinks();
        if (!schedule_) {
            processDisposals();
        }
    }
}

void Container::scheduleDisposal(NodeBase& node) {
    if (destroying_ || node.disposalQueued_ || node.lifetime_ != Lifetime::autoDispose) {
        return;
    }
    node.disposalQueued_ = true;
    pendingDisposals_.push_back(&node);
    if (schedule_ && !disposalPosted_) {
        disposalPosted_ = true;
        std::weak_ptr<void> life = life_;
        schedule_([this, life] {
            if (!life.expired()) {
                disposalPosted_ = false;
                processDisposals();
            }
        });
    }
}

void Container::processDisposals() {
    while (!pendingDisposals_.empty()) {
        NodeBase* n = pendingDisposals_.back();
        pendingDisposals_.pop_back();
        n->disposalQueued_ = false;
        if (n->disposed_ || n->observed() || n->building_) {
            continue;
        }
        auto it = nodes_.find(n->provider());
        if (it == nodes_.end() || it->second.get() != n) {
            continue;
        }
        std::unique_ptr<NodeBase> owned = std::move(it->second);
        nodes_.erase(it);
        owned->dispose();
        if (observer_) {
            observer_->didDisposeProvider(owned->name());
        }
    }
}

void Container::collectGarbage() {
    for (auto& [provider, node] : nodes_) {
        if (node->lifetime_ == Lifetime::autoDispose && !node->observed()) {
            scheduleDisposal(*node);
        }
    }
    processDisposals();
}

void Container::removeSink(NodeBase* sink) {
    if (sink->disposed_) {
        return;
    }
    sink->dispose();
    deadSinks_.push_back(sink);
    if (depth_ == 0 && !flushing_ && buildDepth_ == 0) {
        deleteDeadSinks();
        if (!schedule_) {
            processDisposals();
        }
    }
}

void Container::deleteDeadSinks() {
    if (deadSinks_.empty()) {
        return;
    }
    auto dead = std::move(deadSinks_);
    deadSinks_.clear();
    std::sort(dead.begin(), dead.end());
    std::erase_if(sinks_, [&](const std::unique_ptr<NodeBase>& s) {
        return std::binary_search(dead.begin(), dead.end(), s.get());
    });
}

NodeBase* Container::addWatcherSink(std::function<void()> onChange) {
    auto sink = std::make_unique<detail::WatcherSink>(*this, std::move(onChange));
    sink->setFreshness(NodeBase::Freshness::clean);
    NodeBase* raw = sink.get();
    sinks_.push_back(std::move(sink));
    return raw;
}

Watcher::Watcher(Container& container, std::function<void()> onChange)
    : container_(&container),
      life_(container.life()),
      sink_(container.addWatcherSink(std::move(onChange))) {}

Watcher::~Watcher() {
    if (!life_.expired()) {
        container_->removeSink(sink_);
    }
}

void Watcher::reset() {
    if (life_.expired()) {
        return;
    }
    Container::Operation op(*container_);
    sink_->dropDependencies();
    sink_->setFreshness(NodeBase::Freshness::clean);
}

}  // namespace reactive
