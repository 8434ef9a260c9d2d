// Hit testing: the path of targets under a point, deepest first, each with the transform
// from root coordinates into its own.
#pragma once

#include <memory>
#include <vector>

#include "engine/gestures/events.h"

namespace engine {

class HitTestEntry;

class MouseTrackerAnnotation;

class HitTestTarget : public std::enable_shared_from_this<HitTestTarget> {
public:
    virtual ~HitTestTarget() = default;
    virtual void handleEvent(const PointerEvent& event, const HitTestEntry& entry) = 0;
    // Itself, for a target that is also a MouseTrackerAnnotation: a cross cast at each entry
    // of every path under the mouse costs more than the hit test.
    virtual MouseTrackerAnnotation* asMouseTrackerAnnotation() { return nullptr; }
};

class HitTestEntry {
public:
    HitTestEntry(std::shared_ptr<HitTestTarget> t, Matrix m) : target(std::move(t)), transform(m) {}
    std::shared_ptr<HitTestTarget> target;
    Matrix transform;  // root to the target's local coordinates
};

class HitTestResult {
public:
    void add(std::shared_ptr<HitTestTarget> target) {
        path_.emplace_back(std::move(target), currentTransform());
    }
    const std::vector<HitTestEntry>& path() const { return path_; }
    // While testing a child under `parentToChild`, entries record root-to-child transforms.
    void pushTransform(const Matrix& parentToChild) {
        transforms_.push_back(currentTransform() * parentToChild);
    }
    void pushOffset(Offset parentToChildShift) {
        pushTransform(Matrix::fromTranslate(parentToChildShift.x(), parentToChildShift.y()));
    }
    void popTransform() { transforms_.pop_back(); }
    Matrix currentTransform() const { return transforms_.empty() ? Matrix() : transforms_.back(); }

private:
    std::vector<HitTestEntry> path_;
    std::vector<Matrix> transforms_;
};

// Delivers a pointer event to each entry of a hit-test path, each in its own coordinates.
inline void dispatchToPath(const PointerEvent& event, const HitTestResult& result) {
    for (const HitTestEntry& e : result.path())
        e.target->handleEvent(event.transformed(e.transform), e);
}

}  // namespace engine
