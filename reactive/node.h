#pragma once
// The dependency graph behind a Container: one node per live provider, plus sink nodes for
// listeners and external watchers. Details of the library; use container.h.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace reactive {

class Container;
class NodeBase;
class ProviderBase;

enum class Lifetime { keepAlive, autoDispose };

// A provider that (through others) watches itself while it builds.
class CircularDependencyError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

namespace detail {

// An edge from a source node to the node (or sink) that watches it. It says whether the
// watched part of the source changed since the watcher last looked.
class Edge {
public:
    Edge(NodeBase* source, NodeBase* target) : source_(source), target_(target) {}
    virtual ~Edge() = default;
    NodeBase* source() const { return source_; }
    NodeBase* target() const { return target_; }
    // True when the watched part differs by value from what the target saw last; records the
    // new state so the next call compares against it.
    bool changed();

protected:
    // Called only when the source's version moved; the default watches the whole value.
    virtual bool projectionChanged() { return true; }

private:
    friend class reactive::NodeBase;
    NodeBase* source_;
    NodeBase* target_;
    uint64_t seenVersion_ = 0;
};

}  // namespace detail

// A node of the graph. Providers make typed subclasses; the container drives them.
class NodeBase {
public:
    enum class Freshness { clean, check, dirty };

    NodeBase(Container& container, std::string name, const ProviderBase* provider,
             Lifetime lifetime, bool sink);
    virtual ~NodeBase();
    NodeBase(const NodeBase&) = delete;
    NodeBase& operator=(const NodeBase&) = delete;

    const std::string& name() const { return name_; }
    const ProviderBase* provider() const { return provider_; }
    Lifetime lifetime() const { return lifetime_; }
    bool isSink() const { return sink_; }
    uint64_t version() const { return version_; }
    bool observed() const { return !dependants_.empty(); }
    bool disposed() const { return disposed_; }
    Container& container() const { return *container_; }

    // Brings the node up to date, rebuilding it when a watched part of an input changed.
    void refresh();
    // Throws the build failure when the last build failed.
    void rethrowIfFailed() const;

protected:
    // Recomputes the value; calls markChanged() when it differs from the old one.
    virtual void rebuild() = 0;
    // Releases the value; the node is about to be destroyed.
    virtual void releaseValue() {}
    void markChanged();
    void setFailure(std::exception_ptr error) { error_ = std::move(error); }
    bool failed() const { return error_ != nullptr; }

    // Runs the build step with dependency tracking: the edges of the previous build are
    // dropped once the new ones are in place, so shared sources are not disposed in between.
    void runBuild(const std::function<void()>& build);

public:
    // Graph operations used by Container and Ref.
    void addDependency(std::unique_ptr<detail::Edge> edge);
    void runDisposeCallbacks();
    void addDisposeCallback(std::function<void()> fn) { onDispose_.push_back(std::move(fn)); }
    void dropDependencies();
    void markDisposed() { disposed_ = true; }
    void setFreshness(Freshness f) { freshness_ = f; }
    Freshness freshness() const { return freshness_; }
    const std::vector<detail::Edge*>& dependants() const { return dependants_; }
    uint64_t buildGeneration() const { return generation_; }
    void dispose();

private:
    friend class detail::Edge;
    friend class Container;
    void removeDependant(detail::Edge* edge);

    Container* container_;
    std::string name_;
    const ProviderBase* provider_;
    Lifetime lifetime_;
    bool sink_;
    bool disposed_ = false;
    bool building_ = false;
    bool queued_ = false;
    bool disposalQueued_ = false;
    Freshness freshness_ = Freshness::dirty;
    uint64_t version_ = 0;
    uint64_t generation_ = 0;
    std::exception_ptr error_;
    std::vector<std::unique_ptr<detail::Edge>> dependencies_;
    std::vector<detail::Edge*> dependants_;
    std::vector<std::function<void()>> onDispose_;
};

}  // namespace reactive
