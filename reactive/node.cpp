/*
 * Keeps dependent values current by push and pull: a changed node raises its version and asks the
 * container to propagate, while refresh() first updates the sources and rebuilds if an edge
 * reports a difference. The watching node owns each edge; the source holds a raw pointer, which
 * must be removed before the edge dies.
 */
#include "reactive/node.h"

#include <algorithm>
#include <stdexcept>

#include "reactive/container.h"

namespace reactive {

bool detail::Edge::changed() {
    if (source_->version_ == seenVersion_) {
        return false;
    }
    seenVersion_ = source_->version_;
    return projectionChanged();
}

NodeBase::NodeBase(Container& container, std::string name, const ProviderBase* provider,
                   Lifetime lifetime, bool sink)
    : container_(&container),
      name_(std::move(name)),
      provider_(provider),
      lifetime_(lifetime),
      sink_(sink) {}

NodeBase::~NodeBase() = default;

void NodeBase::refresh() {
    // Tested before freshness, because a building node is already marked clean and a cycle would
    // otherwise return unnoticed.
    if (building_) {
        throw CircularDependencyError("provider depends on itself: " + name_);
    }
    if (freshness_ == Freshness::clean || disposed_) {
        return;
    }
    if (freshness_ == Freshness::check) {
        bool stale = false;
        for (auto& edge : dependencies_) {
            edge->source()->refresh();
            if (edge->changed()) {
                stale = true;
                break;
            }
        }
        if (!stale) {
            freshness_ = Freshness::clean;
            return;
        }
    }
    building_ = true;
    // Set before rebuild(), so a mark made during the build is not overwritten afterwards.
    freshness_ = Freshness::clean;
    container_->enterBuild();
    try {
        rebuild();
    } catch (...) {
        building_ = false;
        // Leaves the node due for another attempt at the next refresh().
        freshness_ = Freshness::dirty;
        container_->leaveBuild();
        throw;
    }
    building_ = false;
    container_->leaveBuild();
}

void NodeBase::rethrowIfFailed() const {
    if (error_) {
        std::rethrow_exception(error_);
    }
}

void NodeBase::markChanged() {
    ++version_;
    container_->propagate(*this);
}

void NodeBase::runBuild(const std::function<void()>& build) {
    auto old = std::move(dependencies_);
    dependencies_.clear();
    runDisposeCallbacks();
    ++generation_;
    try {
        build();
    } catch (const CircularDependencyError&) {
        for (auto& edge : old) {
            edge->source()->removeDependant(edge.get());
        }
        throw;
    } catch (...) {
        // A failed build counts as a change: the version rises, so dependants learn of it, and the
        // error stays until a later assign() clears it. Circular dependencies are rethrown instead
        // of stored.
        error_ = std::current_exception();
        markChanged();
    }
    for (auto& edge : old) {
        edge->source()->removeDependant(edge.get());
    }
}

void NodeBase::addDependency(std::unique_ptr<detail::Edge> edge) {
    // With the source at version 3, changed() stays false until it reaches 4.
    edge->seenVersion_ = edge->source()->version_;
    edge->source()->dependants_.push_back(edge.get());
    dependencies_.push_back(std::move(edge));
}

void NodeBase::runDisposeCallbacks() {
    // Moved out first, so a callback registered while these run waits for the next round.
    auto callbacks = std::move(onDispose_);
    onDispose_.clear();
    for (auto& fn : callbacks) {
        fn();
    }
}

void NodeBase::dropDependencies() {
    auto old = std::move(dependencies_);
    dependencies_.clear();
    for (auto& edge : old) {
        edge->source()->removeDependant(edge.get());
    }
}

void NodeBase::dispose() {
    if (disposed_) {
        return;
    }
    // Set before the callbacks, so a nested dispose() returns at once.
    disposed_ = true;
    ++generation_;
    runDisposeCallbacks();
    dropDependencies();
    releaseValue();
}

void NodeBase::removeDependant(detail::Edge* edge) {
    auto it = std::find(dependants_.begin(), dependants_.end(), edge);
    if (it != dependants_.end()) {
        dependants_.erase(it);
    }
    // Losing the last dependant can cascade: disposing this node drops its own edges, which may
    // leave its sources unused too.
    if (dependants_.empty() && lifetime_ == Lifetime::autoDispose && !sink_) {
        container_->scheduleDisposal(*this);
    }
}

}  // namespace reactive
