/*
 * Measures boxes, hit-tests them and maps points between their coordinates, first for a plain box,
 * then for one that wraps a single child and one that holds a list. Each measuring question goes
 * through a get method, which answers from a cache or calls the matching compute method and stores
 * the result; the compute methods of the wrapper ask the child's get methods in turn. Those caches
 * hold until markNeedsLayoutForCachedData clears them together. Painting, hit testing and actual
 * baselines read child offsets from the parent data, and sizes are set by layout, so layout has to
 * come first.
 */
#include "engine/rendering/box.h"

#include "engine/rendering/child_list.h"

#include <algorithm>

namespace engine {

namespace {
// Goes into the cache key so that four measures can share one map: a minimum width asked for
// height 100 is stored under (0, 100), a minimum height for width 100 under (2, 100).
enum IntrinsicKind { kMinW = 0, kMaxW = 1, kMinH = 2, kMaxH = 3 };
}

double RenderBox::getMinIntrinsicWidth(double h) {
    auto key = std::make_pair(int(kMinW), h);
    if (auto it = intrinsicCache_.find(key); it != intrinsicCache_.end())
        return it->second;
    // The right side of the assignment is evaluated first, so the slot appears only once the value
    // is computed.
    return intrinsicCache_[key] = computeMinIntrinsicWidth(h);
}
double RenderBox::getMaxIntrinsicWidth(double h) {
    auto key = std::make_pair(int(kMaxW), h);
    if (auto it = intrinsicCache_.find(key); it != intrinsicCache_.end())
        return it->second;
    return intrinsicCache_[key] = computeMaxIntrinsicWidth(h);
}
double RenderBox::getMinIntrinsicHeight(double w) {
    auto key = std::make_pair(int(kMinH), w);
    if (auto it = intrinsicCache_.find(key); it != intrinsicCache_.end())
        return it->second;
    return intrinsicCache_[key] = computeMinIntrinsicHeight(w);
}
double RenderBox::getMaxIntrinsicHeight(double w) {
    auto key = std::make_pair(int(kMaxH), w);
    if (auto it = intrinsicCache_.find(key); it != intrinsicCache_.end())
        return it->second;
    return intrinsicCache_[key] = computeMaxIntrinsicHeight(w);
}

Size RenderBox::getDryLayout(const BoxConstraints& c) {
    // Searched linearly by equal constraints. The new entry is appended only after the
    // computation, when this loop no longer holds references into the cache.
    for (auto& [k, v] : dryCache_)
        if (k == c)
            return v;
    Size s = computeDryLayout(c);
    dryCache_.emplace_back(c, s);
    return s;
}

// A box without a baseline of its own counts its bottom edge as one: at height 20 it answers 20.
// With onlyReal the caller gets nullopt instead.
std::optional<double> RenderBox::getDistanceToBaseline(TextBaseline b, bool onlyReal) {
    auto r = getDistanceToActualBaseline(b);
    if (!r && !onlyReal)
        return size_.height();
    return r;
}

// An empty answer is cached too; looking up the key, not testing the value, tells "no baseline"
// from "not asked yet".
std::optional<double> RenderBox::getDistanceToActualBaseline(TextBaseline b) {
    int key = int(b);
    if (auto it = baselineCache_.find(key); it != baselineCache_.end())
        return it->second;
    return baselineCache_[key] = computeDistanceToActualBaseline(b);
}

std::optional<double> RenderBox::getDryBaseline(const BoxConstraints& c, TextBaseline b) {
    for (const DryBaseline& d : dryBaselineCache_)
        if (d.baseline == b && d.constraints == c)
            return d.value;
    std::optional<double> v = computeDryBaseline(c, b);
    dryBaselineCache_.push_back({c, b, v});
    return v;
}

void RenderBox::markNeedsLayoutForCachedData() {
    // Must be read before the clearing below. If nothing was cached, no answer has been given out
    // since the last clearing, so the parent is left alone; this also stops repeated calls from
    // marking it again.
    bool hadCache = !intrinsicCache_.empty() || !dryCache_.empty() || !baselineCache_.empty() ||
                    !dryBaselineCache_.empty();
    intrinsicCache_.clear();
    dryCache_.clear();
    baselineCache_.clear();
    dryBaselineCache_.clear();
    // A parent that measured us must measure again, even if we are a relayout boundary.
    if (hadCache && parent())
        parent()->markNeedsLayout();
}

// A point outside the box's own size misses the children too, even where they overflow. Children
// add themselves before this box does, so the result runs from the innermost box outwards.
bool RenderBox::hitTest(HitTestResult& result, Offset position) {
    if (!Rect(Offset(), size_).contains(position))
        return false;
    if (hitTestChildren(result, position) || hitTestSelf(position)) {
        result.add(shared_from_this());
        return true;
    }
    return false;
}

// Takes position in this box's coordinates: with the child at (10, 20), a point (15, 25) reaches
// it as (5, 5). The pushed offset is popped on a miss as well, so the next sibling starts from the
// same state.
bool RenderBox::hitTestChildAt(RenderBox& child, HitTestResult& result, Offset position,
                               Offset offset) {
    result.pushOffset(-offset);
    bool hit = child.hitTest(result, position - offset);
    result.popTransform();
    return hit;
}

bool RenderBox::hitTestChildWithTransform(RenderBox& child, HitTestResult& result, Offset position,
                                          const Matrix& transform) {
    bool invertible = true;
    Matrix inverse = transform.inverted(&invertible);
    // A transform that flattens the child, such as a scale by zero, leaves no point to test.
    // Returning before the push keeps pushes and pops paired.
    if (!invertible)
        return false;
    result.pushTransform(inverse);
    bool hit = child.hitTest(result, inverse.map(position));
    result.popTransform();
    return hit;
}

// Data of a type derived from BoxParentData passes the cast and is kept; anything else, or none,
// is replaced.
void RenderBox::setupParentData(RenderObject& child) {
    if (!dynamic_cast<BoxParentData*>(child.parentData()))
        setParentData(child, std::make_unique<BoxParentData>());
}

void RenderBox::applyPaintTransform(const RenderObject& child, Matrix& transform) const {
    if (auto* pd = dynamic_cast<BoxParentData*>(child.parentData()))
        transform = transform * Matrix::fromTranslate(pd->offset.x(), pd->offset.y());
}

// When the transform has no inverse the answer is the default Offset, not a mapped point.
Offset RenderBox::globalToLocal(Offset global, const RenderObject* ancestor) const {
    bool ok = true;
    Matrix inv = getTransformTo(ancestor).inverted(&ok);
    return ok ? inv.map(global) : Offset();
}

Offset RenderBox::localToGlobal(Offset local, const RenderObject* ancestor) const {
    return getTransformTo(ancestor).map(local);
}

// ---- RenderProxyBox ----

void RenderProxyBox::setChild(RenderBoxPtr c) {
    if (child_ == c)
        return;
    // The old child is dropped while child_ still holds it, because the assignment below may
    // release the last reference. Passing null just removes the child.
    if (child_)
        dropChild(*child_);
    child_ = std::move(c);
    if (child_)
        adoptChild(*child_);
}

void RenderProxyBox::attach(PipelineOwner* o) {
    RenderBox::attach(o);
}
void RenderProxyBox::detach() {
    RenderBox::detach();
}

void RenderProxyBox::performLayout() {
    if (child_) {
        // The child's size is read on the next line, so its layout must be finished by then.
        child_->layout(constraints(), true);
        setSize(child_->size());
    } else {
        setSize(constraints().smallest());
    }
}

// Without BoxParentData the child is painted at this box's own offset; hitTestChildren follows the
// same rule, so hits land where the child is drawn.
void RenderProxyBox::paint(PaintingContext& context, Offset offset) {
    if (child_) {
        Offset at = offset;
        if (auto* pd = dynamic_cast<BoxParentData*>(child_->parentData()))
            at += pd->offset;
        context.paintChild(*child_, at);
    }
}

bool RenderProxyBox::hitTestChildren(HitTestResult& result, Offset position) {
    if (!child_)
        return false;
    Offset at;
    if (auto* pd = dynamic_cast<BoxParentData*>(child_->parentData()))
        at = pd->offset;
    return hitTestChildAt(*child_, result, position, at);
}

void RenderProxyBox::applyPaintTransform(const RenderObject& child, Matrix& transform) const {
    RenderBox::applyPaintTransform(child, transform);
}

double RenderProxyBox::computeMinIntrinsicWidth(double h) {
    return child_ ? child_->getMinIntrinsicWidth(h) : 0;
}
double RenderProxyBox::computeMaxIntrinsicWidth(double h) {
    return child_ ? child_->getMaxIntrinsicWidth(h) : 0;
}
double RenderProxyBox::computeMinIntrinsicHeight(double w) {
    return child_ ? child_->getMinIntrinsicHeight(w) : 0;
}
double RenderProxyBox::computeMaxIntrinsicHeight(double w) {
    return child_ ? child_->getMaxIntrinsicHeight(w) : 0;
}
// Gives the same size as performLayout would, without laying anything out: the child's, or the
// smallest allowed when there is none.
Size RenderProxyBox::computeDryLayout(const BoxConstraints& c) {
    return child_ ? child_->getDryLayout(c) : c.smallest();
}
std::optional<double> RenderProxyBox::computeDistanceToActualBaseline(TextBaseline b) {
    if (!child_)
        return std::nullopt;
    // Asks for the actual baseline, so a child without one yields nullopt and not its height. A
    // baseline 12 down in a child offset by 4 becomes 16 here.
    auto r = child_->getDistanceToActualBaseline(b);
    if (r)
        if (auto* pd = dynamic_cast<BoxParentData*>(child_->parentData()))
            *r += pd->offset.y();
    return r;
}
std::optional<double> RenderProxyBox::computeDryBaseline(const BoxConstraints& c, TextBaseline b) {
    return child_ ? child_->getDryBaseline(c, b) : std::nullopt;
}

// ---- RenderBoxContainer ----

void RenderBoxContainer::insert(RenderBoxPtr child, int index) {
    // Adoption comes before the move, which leaves the pointer empty. The child must not be null.
    adoptChild(*child);
    insertChildAt(children_, std::move(child), index);
}

void RenderBoxContainer::remove(RenderBox& child) {
    // The returned pointer keeps the child alive during dropChild, as the list may have held the
    // last reference.
    if (RenderBoxPtr keep = takeChild(children_, &child))
        dropChild(child);
}

void RenderBoxContainer::setChildObjectOrder(const std::vector<RenderObject*>& order) {
    if (inOrder(children_, order))
        return;
    auto next = childrenInOrder(children_, order);
    if (!next || *next == children_)
        return;  // not a permutation, or the same order
    // The same children stay in the list, so none is adopted or dropped; only layout and semantics
    // have to be redone.
    children_ = std::move(*next);
    markNeedsLayout();
    markNeedsSemanticsUpdate();
}

void RenderBoxContainer::attach(PipelineOwner* o) {
    RenderBox::attach(o);
}
void RenderBoxContainer::detach() {
    RenderBox::detach();
}

// Later children cover earlier ones. Every child needs BoxParentData here, as its offset is read
// directly.
void RenderBoxContainer::defaultPaint(PaintingContext& context, Offset offset) {
    for (auto& c : children_)
        context.paintChild(*c, offset + c->parentDataAs<BoxParentData>()->offset);
}

bool RenderBoxContainer::defaultHitTestChildren(HitTestResult& result, Offset position) {
    // Last painted is on top, so test in reverse.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        RenderBox& c = **it;
        // The first hit ends the search, so siblings underneath are not tested.
        if (hitTestChildAt(c, result, position, c.parentDataAs<BoxParentData>()->offset))
            return true;
    }
    return false;
}

// Goes by child order, not by position: if the first child has no baseline and the second, at y
// 30, has one at 10, the answer is 40.
std::optional<double> RenderBoxContainer::defaultComputeDistanceToFirstActualBaseline(
    TextBaseline b) {
    for (auto& c : children_) {
        if (auto r = c->getDistanceToActualBaseline(b))
            return *r + c->parentDataAs<BoxParentData>()->offset.y();
    }
    return std::nullopt;
}

// Takes the smallest y over all children: for baselines at 40 and then 25 it gives 25, where the
// first-child variant gives 40. Children without a baseline are skipped, and nullopt means none
// had one.
std::optional<double> RenderBoxContainer::defaultComputeDistanceToHighestActualBaseline(
    TextBaseline b) {
    std::optional<double> best;
    for (auto& c : children_) {
        if (auto r = c->getDistanceToActualBaseline(b)) {
            double v = *r + c->parentDataAs<BoxParentData>()->offset.y();
            best = best ? std::min(*best, v) : v;
        }
    }
    return best;
}

}  // namespace engine
