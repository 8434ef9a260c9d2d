/*
 * Carries the render tree through a frame: nodes mark themselves dirty, and PipelineOwner queues
 * and flushes layout, compositing bits, paint and semantics. A mark climbs parent links to the
 * nearest boundary, which is queued as a weak pointer; each flush locks the queue, sorts it by
 * depth and skips nodes whose flag is already clear or whose owner has changed. Bits come before
 * paint, because updating them can request repaints. Painting goes through PaintingContext, which
 * records pictures into a layer tree and reuses the layers of clean repaint boundaries. On the
 * way, the owner gathers the screen areas to redraw and the places where hit testing may answer
 * differently.
 */
#include "engine/rendering/object.h"

#include <algorithm>
#include <cassert>

namespace engine {

QString BoxConstraints::toString() const {
    return QString("BoxConstraints(%1<=w<=%2, %3<=h<=%4)")
        .arg(minWidth)
        .arg(maxWidth)
        .arg(minHeight)
        .arg(maxHeight);
}

// ---- PipelineOwner ----

PipelineOwner::PipelineOwner(std::function<void()> cb) : onNeedVisualUpdate_(std::move(cb)) {}

void PipelineOwner::setRoot(RenderObject* root) {
    if (root_ == root)
        return;
    if (root_)
        root_->detach();
    root_ = root;
    if (root_) {
        // Attaching may already queue the root. The second entry below does no harm, since the
        // flush finds the flag cleared and skips it.
        root_->attach(this);
        root_->isRelayoutBoundary_ = true;
        // The flags are set and the queues filled by hand, because markNeedsLayout and
        // markNeedsPaint return early when a flag is already set and would then queue nothing.
        root_->needsLayout_ = true;
        root_->needsPaint_ = true;
        needingLayout_.push_back(root_->self());
        needingPaint_.push_back(root_->self());
        requestVisualUpdate();
    }
}

bool PipelineOwner::hasDirtyNodes() const {
    return !needingLayout_.empty() || !needingPaint_.empty() || !needingBits_.empty();
}

namespace {
// Storage for the next flush's list of live dirty nodes: most frames have something to repaint.
thread_local std::vector<std::shared_ptr<RenderObject>> spareTaken;

// Turns the queued weak pointers into owning ones, so nodes destroyed since they were queued drop
// out and the rest live through the flush. The queue is emptied before the nodes are processed, so
// whatever they mark dirty meanwhile waits there as new work.
std::vector<std::shared_ptr<RenderObject>> take(std::vector<std::weak_ptr<RenderObject>>& list) {
    std::vector<std::shared_ptr<RenderObject>> out = std::move(spareTaken);
    out.clear();
    for (auto& w : list)
        if (auto s = w.lock())
            out.push_back(std::move(s));
    list.clear();
    return out;
}

// Gives a taken list's storage back for the next take.
void giveBack(std::vector<std::shared_ptr<RenderObject>>& list) {
    // Cleared before it is kept, so the spare storage holds no node alive between flushes.
    list.clear();
    if (list.capacity() > spareTaken.capacity())
        spareTaken = std::move(list);
}
}  // namespace

void PipelineOwner::flushLayout() {
    inLayout_ = true;
    // Layout may dirty further nodes (layout-time builders); loop until settled.
    while (!needingLayout_.empty()) {
        auto dirty = take(needingLayout_);
        // Shallowest first: laying out an ancestor often lays out queued descendants too, and
        // those are then skipped because their flag is clear.
        std::sort(dirty.begin(), dirty.end(),
                  [](auto& a, auto& b) { return a->depth() < b->depth(); });
        for (auto& node : dirty)
            if (node->needsLayout_ && node->owner_ == this) {
                node->layoutWithoutResize();
                // After a layout, boxes may have moved or changed size, so single areas are no
                // longer tracked for hit testing.
                hitsChangedAnywhere_ = true;
            }
        giveBack(dirty);
    }
    inLayout_ = false;
}

// Hands over where hits may have changed and starts afresh. No value means anywhere; an empty list
// means nowhere.
std::optional<std::vector<Rect>> PipelineOwner::takeHitTestChanges() {
    std::optional<std::vector<Rect>> areas;
    if (!hitsChangedAnywhere_) {
        areas.emplace();
        for (const auto& [boundary, area] : repaintedAreas_)
            areas->push_back(area);
        auto repainted = [this](const RenderObject* n) {
            // The stored pointer serves as a key: it is compared here, not followed.
            return std::any_of(repaintedAreas_.begin(), repaintedAreas_.end(),
                               [n](const auto& r) { return r.first == n; });
        };
        // Nodes rebuilt together mostly share their keeper: what is found above a keeper is
        // found once.
        std::vector<const RenderObject*> keepersSeen;
        for (const auto& weak : hitChanged_) {
            auto changed = weak.lock();
            if (!changed || changed->owner_ != this)
                continue;
            // Its hits stay inside the nearest box above that keeps them in; a repainted one
            // already counts.
            const RenderObject* keeper = nullptr;
            bool covered = false;
            bool seen = false;
            // The walk goes on past the keeper, since a repainted box further up that keeps its
            // hits in has an area that holds this change as well.
            for (const RenderObject* n = changed.get(); n && !covered; n = n->parent_) {
                if (!n->hitsStayInBounds())
                    continue;
                if (!keeper) {
                    keeper = n;
                    seen =
                        std::find(keepersSeen.begin(), keepersSeen.end(), n) != keepersSeen.end();
                    // An earlier node with this keeper has either added its area or found it
                    // covered, so walking further would give the same answer.
                    if (seen)
                        break;
                    keepersSeen.push_back(n);
                }
                covered = repainted(n);
            }
            if (covered || seen)
                continue;
            // With no box above holding the hits in, the change could show anywhere, and the areas
            // found so far are given up.
            if (!keeper) {
                areas.reset();
                break;
            }
            areas->push_back(keeper->getTransformTo(nullptr).mapRect(keeper->paintBounds()));
        }
    }
    forgetHitTestChanges();
    return areas;
}

void PipelineOwner::forgetHitTestChanges() {
    hitsChangedAnywhere_ = false;
    hitChanged_.clear();
    repaintedAreas_.clear();
}

void PipelineOwner::flushCompositingBits() {
    auto dirty = take(needingBits_);
    // Shallowest first, because updateCompositingBits goes down into children and clears their
    // flags. It has to run before flushPaint, as a changed bit requests a repaint.
    std::sort(dirty.begin(), dirty.end(), [](auto& a, auto& b) { return a->depth() < b->depth(); });
    for (auto& node : dirty)
        if (node->needsCompositingBitsUpdate_ && node->owner_ == this)
            node->updateCompositingBits();
    giveBack(dirty);
}

void PipelineOwner::flushPaint() {
    auto dirty = take(needingPaint_);
    // Deepest first: a parent repainted afterwards finds its boundaries already clean.
    std::sort(dirty.begin(), dirty.end(), [](auto& a, auto& b) { return a->depth() > b->depth(); });
    for (auto& node : dirty) {
        if (!node->needsPaint_ || node->owner_ != this)
            continue;
        if (node->layer_ && node->layer_->parent() == nullptr && node.get() != root_) {
            // Its layer is not in the tree: an ancestor will repaint it when it composites.
            // Happens when an ancestor is dirty too, or the boundary was just added.
            RenderObject* p = node->parent_;
            bool ancestorDirty = false;
            for (; p; p = p->parent_)
                if (p->needsPaint_)
                    ancestorDirty = true;
            // The node's needsPaint_ stays set, which is what makes compositeChild repaint it when
            // the ancestor reaches it.
            if (ancestorDirty)
                continue;
        }
        PaintingContext::repaintCompositedChild(*node);
    }
    giveBack(dirty);
}

namespace {

// Each area is rastered with a walk of the whole layer tree: areas that overlap, or whose box
// holds little more than both, are drawn as one.
constexpr size_t kMaxDamageAreas = 4;
// Two 100 by 100 areas side by side with a gap of 40 cost 24000 - 20000 = 4000 extra and become
// one; with a gap of 50 the cost is 5000, above 4096, and they stay apart.
constexpr double kDamageSlack = 64 * 64;

double areaOf(const Rect& r) {
    return r.width() * r.height();
}

// The extra area drawn when both become one box. It is negative when they overlap enough: two
// equal 100 by 100 areas give -10000.
double mergeCost(const Rect& a, const Rect& b) {
    return areaOf(a.united(b)) - areaOf(a) - areaOf(b);
}

// Adds `r` to `areas`, as one with each area it is drawn as one with.
void absorbArea(std::vector<Rect>& areas, Rect r) {
    for (size_t i = 0; i < areas.size();) {
        if (areas[i].intersects(r) || mergeCost(areas[i], r) <= kDamageSlack) {
            r = r.united(areas[i]);
            areas.erase(areas.begin() + std::ptrdiff_t(i));
            // The grown area may now reach ones already passed over, so the search starts again.
            // It ends because each merge removes an entry.
            i = 0;
        } else {
            ++i;
        }
    }
    areas.push_back(r);
}

}  // namespace

void PipelineOwner::addDamage(const Rect& r) {
    // When everything is to be redrawn, single areas add nothing.
    if (fullDamage_ || r.isEmpty())
        return;
    absorbArea(damage_, r);
    // Each pass takes two areas out and puts at most one back, so the loop ends. The grown area
    // goes through absorbArea again because it may now touch others.
    while (damage_.size() > kMaxDamageAreas) {
        // The two that add least to what is drawn, as one.
        size_t a = 0, b = 1;
        for (size_t i = 0; i < damage_.size(); ++i)
            for (size_t j = i + 1; j < damage_.size(); ++j)
                if (mergeCost(damage_[i], damage_[j]) < mergeCost(damage_[a], damage_[b])) {
                    a = i;
                    b = j;
                }
        const Rect merged = damage_[a].united(damage_[b]);
        // b is greater than a, so erasing b first leaves index a valid.
        damage_.erase(damage_.begin() + std::ptrdiff_t(b));
        damage_.erase(damage_.begin() + std::ptrdiff_t(a));
        absorbArea(damage_, merged);
    }
}

// No value means the whole surface needs redrawing; an empty list means nothing does. Taking the
// areas also resets them.
std::optional<std::vector<Rect>> PipelineOwner::takeDamageAreas() {
    std::optional<std::vector<Rect>> r;
    if (!fullDamage_)
        r = std::move(damage_);
    fullDamage_ = false;
    // A vector that was moved from has unspecified contents, so it is emptied explicitly.
    damage_.clear();
    return r;
}

// The same answer as one bounding box, empty when nothing was damaged. It uses up the damage too,
// so a later takeDamageAreas reports just what was added since.
std::optional<Rect> PipelineOwner::takeDamage() {
    const std::optional<std::vector<Rect>> areas = takeDamageAreas();
    if (!areas)
        return std::nullopt;
    Rect box;
    for (const Rect& a : *areas)
        box = box.isEmpty() ? a : box.united(a);
    return box;
}

void PipelineOwner::setSemanticsEnabled(bool e) {
    semanticsEnabled_ = e;
    // Turning semantics on marks them dirty, since markNeedsSemanticsUpdate ignored changes while
    // they were off.
    semanticsDirty_ = e;
    if (!e)
        semanticsRoot_.reset();
    if (e)
        requestVisualUpdate();
    semanticsSwitch_->setValue(e);
}

namespace {
// Folds a subtree's configurations into `into` (for nodes that merge their descendants).
void mergeSemantics(RenderObject& node, SemanticsConfiguration& into) {
    node.visitChildren([&](RenderObject& child) {
        SemanticsConfiguration c;
        child.describeSemanticsConfiguration(c);
        // A hidden child takes its whole subtree with it, as the walk doesn't go below it.
        if (c.isHidden)
            return;
        into.absorb(c);
        mergeSemantics(child, into);
    });
}

// `pending`: annotations from above that go into the first node made below.
void buildSemantics(RenderObject& node, const Matrix& toRoot, SemanticsNode& parent, int& nextId,
                    const SemanticsConfiguration* pending = nullptr) {
    SemanticsConfiguration config;
    node.describeSemanticsConfiguration(config);
    if (config.isHidden)
        return;
    // Lives in this call's frame because `pending` may point to it while the children are visited
    // below. Annotations from further up are copied in first, then this node's own are absorbed.
    SemanticsConfiguration carried;
    if (config.annotatesChild) {
        if (pending)
            carried = *pending;
        carried.absorb(config);
        pending = &carried;
    }
    // A node that makes no semantics node of its own passes its parent's on, so its descendants
    // attach to the nearest one above.
    SemanticsNode* target = &parent;
    if (!config.annotatesChild && (config.hasContent() || config.isSemanticBoundary)) {
        auto n = std::make_unique<SemanticsNode>();
        n->id = nextId++;
        n->rect = toRoot.mapRect(node.semanticBounds());
        if (pending) {
            config.absorb(*pending);
            // The annotations are used up for this subtree. The pointer is passed by value, so
            // sibling branches still receive it.
            pending = nullptr;
        }
        // Read now because config is moved away on the next line.
        bool merge = config.mergesDescendants;
        n->config = std::move(config);
        if (merge)
            mergeSemantics(node, n->config);
        // The raw pointer stays valid after the move below, which passes on ownership without
        // moving the node itself.
        target = n.get();
        parent.children.push_back(std::move(n));
        // The descendants were folded into this node, so they get no nodes of their own.
        if (merge)
            return;
    }
    node.visitChildren([&](RenderObject& child) {
        Matrix m;
        node.applyPaintTransform(child, m);
        // The child's own step applies first, then the way to the root: a child moved by (5, 0) in
        // a node at (10, 20) ends up at (15, 20).
        buildSemantics(child, m * toRoot, *target, nextId, pending);
    });
}
}  // namespace

void PipelineOwner::flushSemantics() {
    if (!semanticsEnabled_ || !semanticsDirty_ || !root_)
        return;
    // Cleared before the build, so a change reported during it leaves the flag set for the next
    // flush.
    semanticsDirty_ = false;
    auto rootNode = std::make_unique<SemanticsNode>();
    // The tree is rebuilt from scratch and numbered depth first from 1, so an id can belong to a
    // different node after the next build.
    int nextId = 1;
    rootNode->rect = root_->semanticBounds();
    buildSemantics(*root_, Matrix(), *rootNode, nextId);
    semanticsRoot_ = std::move(rootNode);
    ++semanticsGeneration_;
    stats_.semanticsBuilds++;
}

// ---- RenderObject ----

RenderObject::RenderObject() = default;
RenderObject::~RenderObject() = default;

void RenderObject::setupParentData(RenderObject& child) {
    // Parent data already present is kept; dropChild discards it, so a new parent starts with its
    // own.
    if (!child.parentData_)
        child.parentData_ = std::make_unique<ParentData>();
}

void RenderObject::adoptChild(RenderObject& child) {
    assert(child.parent_ == nullptr);
    setupParentData(child);
    child.parent_ = this;
    // Depth need only be greater than the parent's for the flushes to sort correctly. A child of
    // depth 3 under a parent of depth 1 keeps its 3; under a parent of depth 5 it becomes 6, and
    // its descendants are pushed down where needed.
    if (child.depth_ <= depth_) {
        child.depth_ = depth_ + 1;
        child.redepthChildren();
    }
    // Attached after parent and depth are set, because attaching may mark nodes dirty, which
    // climbs the parent links.
    if (owner_)
        child.attach(owner_);
    markNeedsLayout();
    markNeedsCompositingBitsUpdate();
    markNeedsSemanticsUpdate();
}

namespace {
std::optional<Matrix> layerToRoot(const Layer& layer, const Layer* root);
}  // namespace

void RenderObject::dropChild(RenderObject& child) {
    assert(child.parent_ == this);
    if (child.layer_) {
        // What a dropped boundary showed is drawn again: the boundary above it that repaints
        // knows only the layers it still holds (a row scrolled away beside a list that moved).
        const RenderObject* top = owner_ ? owner_->root_ : nullptr;
        // This has to happen before the layer is removed, since the way to the root is found
        // through the layer's parents. A layer without a parent was not being shown and leaves
        // nothing to redraw.
        if (top && top->layer_ && child.layer_->parent())
            if (const auto toRoot = layerToRoot(*child.layer_, top->layer_.get()))
                owner_->addDamage(toRoot->mapRect(child.layer_->contentBounds()));
        child.layer_->remove();
    }
    child.parentData_.reset();
    child.parent_ = nullptr;
    if (child.owner_)
        child.detach();
    markNeedsLayout();
    markNeedsCompositingBitsUpdate();
    markNeedsSemanticsUpdate();
}

void RenderObject::redepthChildren() {
    visitChildren([this](RenderObject& c) {
        // A child that is already deeper ends the descent, as its own subtree was in order before.
        if (c.depth_ <= depth_) {
            c.depth_ = depth_ + 1;
            c.redepthChildren();
        }
    });
}

void RenderObject::attach(PipelineOwner* owner) {
    owner_ = owner;
    // Work requested while detached is queued now.
    if (needsLayout_ && isRelayoutBoundary_) {
        // The flag is cleared first because the mark methods return at once when it is set. The
        // same goes for the two below.
        needsLayout_ = false;
        markNeedsLayout();
    }
    if (needsCompositingBitsUpdate_) {
        needsCompositingBitsUpdate_ = false;
        markNeedsCompositingBitsUpdate();
    }
    if (needsPaint_ && layer_) {
        needsPaint_ = false;
        markNeedsPaint();
    }
    visitChildren([owner](RenderObject& c) { c.attach(owner); });
}

void RenderObject::detach() {
    // Dirty flags are kept for attach to queue again. Entries left in the old owner's queues are
    // skipped there, as the owner no longer matches.
    owner_ = nullptr;
    visitChildren([](RenderObject& c) { c.detach(); });
}

void RenderObject::markParentNeedsLayout() {
    // Set on this node as well, so that layout() doesn't return early when the parent passes the
    // same constraints.
    needsLayout_ = true;
    if (parent_)
        parent_->markNeedsLayout();
}

void RenderObject::markNeedsLayout() {
    // A flagged node has already passed its request up or queued it, so repeated marks cost
    // nothing.
    if (needsLayout_)
        return;
    markNeedsLayoutForCachedData();
    // The parent may depend on this node's size, so the request climbs until a relayout boundary,
    // or a node without a parent, is queued.
    if (!isRelayoutBoundary_ && parent_) {
        markParentNeedsLayout();
        return;
    }
    needsLayout_ = true;
    if (owner_) {
        owner_->needingLayout_.push_back(
            std::static_pointer_cast<RenderObject>(shared_from_this()));
        owner_->requestVisualUpdate();
    }
}

void RenderObject::layout(const Constraints& c, bool parentUsesSize) {
    // Layout here can't affect the parent if the parent ignores the size, the size follows from
    // the constraints alone, the constraints allow one size, or there is no parent. Worked out
    // before the early return, so a changed parentUsesSize counts even when layout is skipped.
    isRelayoutBoundary_ = !parentUsesSize || sizedByParent() || c.isTight() || !parent_;
    const bool same = constraints_ && constraints_->equals(c);
    if (!needsLayout_ && same)
        return;
    if (!same)
        constraints_ = c.clone();
    if (sizedByParent())
        performResize();
    if (owner_)
        owner_->stats_.layouts++;
    performLayout();
    needsLayout_ = false;
    markNeedsPaint();
    markNeedsSemanticsUpdate();
}

// Lays out a queued boundary again under the constraints it already has, so performResize is not
// needed and the parent isn't involved.
void RenderObject::layoutWithoutResize() {
    if (owner_)
        owner_->stats_.layouts++;
    performLayout();
    needsLayout_ = false;
    markNeedsPaint();
    markNeedsSemanticsUpdate();
}

void RenderObject::markNeedsCompositingBitsUpdate() {
    if (needsCompositingBitsUpdate_)
        return;
    needsCompositingBitsUpdate_ = true;
    if (parent_) {
        if (parent_->needsCompositingBitsUpdate_)
            return;
        // A repaint boundary needs compositing whatever its children do, so nothing above it can
        // change and the climb stops here. A parent already flagged will reach this node during
        // its own update.
        if (!isRepaintBoundary() && !parent_->isRepaintBoundary()) {
            parent_->markNeedsCompositingBitsUpdate();
            return;
        }
    }
    if (owner_)
        owner_->needingBits_.push_back(std::static_pointer_cast<RenderObject>(shared_from_this()));
}

void RenderObject::updateCompositingBits() {
    if (!needsCompositingBitsUpdate_)
        return;
    bool old = needsCompositing_;
    // Worked out anew from the children, so the bit can also drop back to false. A clean child
    // returns at once and its stored bit is read.
    needsCompositing_ = false;
    visitChildren([this](RenderObject& c) {
        c.updateCompositingBits();
        if (c.needsCompositing_)
            needsCompositing_ = true;
    });
    if (isRepaintBoundary() || alwaysNeedsCompositing())
        needsCompositing_ = true;
    // A node that stops being a boundary must not keep a stale layer handle.
    if (!isRepaintBoundary() && wasRepaintBoundary_) {
        // An earlier request may have been queued for the node as a boundary. Clearing the flag
        // lets the new one climb to the parent that now has to paint it.
        needsPaint_ = false;
        layer_.reset();
        markNeedsPaint();
    } else if (old != needsCompositing_) {
        // The push methods choose between a layer and plain canvas calls by this bit, so what was
        // recorded under the old value must be painted again.
        needsPaint_ = false;
        markNeedsPaint();
    }
    wasRepaintBoundary_ = isRepaintBoundary();
    needsCompositingBitsUpdate_ = false;
}

void RenderObject::markNeedsPaint() {
    if (needsPaint_)
        return;
    needsPaint_ = true;
    // A node that has just become a boundary passes the request to its parent, whose repaint
    // places the new layer in the tree.
    if (isRepaintBoundary() && wasRepaintBoundary_) {
        if (owner_) {
            owner_->needingPaint_.push_back(
                std::static_pointer_cast<RenderObject>(shared_from_this()));
            owner_->requestVisualUpdate();
        }
    } else if (parent_) {
        parent_->markNeedsPaint();
    } else if (owner_) {
        owner_->needingPaint_.push_back(std::static_pointer_cast<RenderObject>(shared_from_this()));
        owner_->requestVisualUpdate();
    }
}

void RenderObject::markHitTestChanged() {
    if (!owner_ || owner_->hitsChangedAnywhere_)
        return;
    if (owner_->hitChanged_.size() >= PipelineOwner::kMostHitChanges) {
        // Past the limit, single nodes are given up and takeHitTestChanges reports a change
        // anywhere.
        owner_->hitsChangedAnywhere_ = true;
        owner_->hitChanged_.clear();
        return;
    }
    owner_->hitChanged_.push_back(self());
}

void RenderObject::markNeedsSemanticsUpdate() {
    if (owner_ && owner_->semanticsEnabled_) {
        owner_->semanticsDirty_ = true;
    }
}

// Leaves the transform alone, which places the child at this node's own origin. Nodes that paint
// children elsewhere must override it, or getTransformTo misses the move.
void RenderObject::applyPaintTransform(const RenderObject& child, Matrix& transform) const {
    (void)child;
    (void)transform;
}

Matrix RenderObject::getTransformTo(const RenderObject* ancestor) const {
    Matrix m;
    const RenderObject* node = this;
    // With a null ancestor, or one that isn't above this node, the walk ends at the top of the
    // tree.
    while (node->parent_ && node != ancestor) {
        Matrix step;
        node->parent_->applyPaintTransform(*node, step);
        m = m * step;
        node = node->parent_;
    }
    return m;
}

void RenderObject::paintWithContext(PaintingContext& context, Offset offset) {
    if (needsLayout_)
        return;
    // Cleared before painting, so a repaint requested during paint() is queued and not lost. A
    // node still waiting for layout returned above with its flag intact.
    needsPaint_ = false;
    paint(context, offset);
}

// ---- PaintingContext ----

PaintingContext::PaintingContext(ContainerLayer* container, Rect estimatedBounds)
    : container_(container), estimatedBounds_(estimatedBounds) {}

PaintingContext::~PaintingContext() {
    stopRecordingIfNeeded();
}

void PaintingContext::startRecording() {
    currentLayer_ = std::make_shared<PictureLayer>();
    canvas_.emplace();
    // The layer joins the container when drawing starts, which fixes its place between the layers
    // added before and after it.
    container_->append(currentLayer_);
}

// Recording starts with the first use. The reference ends with the recording, so ask again after
// painting a child or pushing a layer.
Canvas& PaintingContext::canvas() {
    if (!canvas_)
        startRecording();
    return *canvas_;
}

void PaintingContext::stopRecordingIfNeeded() {
    if (!canvas_)
        return;
    currentLayer_->setPicture(canvas_->endRecording());
    canvas_.reset();
    currentLayer_.reset();
}

void PaintingContext::addLayer(LayerPtr layer) {
    // Ending the recording keeps the paint order: drawing, a layer, then more drawing gives a
    // picture, that layer and a second picture on top.
    stopRecordingIfNeeded();
    container_->append(std::move(layer));
}

void PaintingContext::paintChild(RenderObject& child, Offset offset) {
    if (child.isRepaintBoundary()) {
        stopRecordingIfNeeded();
        compositeChild(child, offset);
    } else {
        child.paintWithContext(*this, offset);
    }
}

void PaintingContext::compositeChild(RenderObject& child, Offset offset) {
    // A clean boundary keeps its recorded layer and just gets a new offset, so moving it doesn't
    // repaint it.
    if (child.needsPaint_ || !child.layer_)
        repaintCompositedChild(child);
    auto* layer = static_cast<OffsetLayer*>(child.layer_.get());
    layer->setOffset(offset);
    container_->append(child.layer_);
}

namespace {

// Where the layer of a repaint boundary was composited, in the coordinates of `root` (the root
// render object's layer): its own offset and every move of the layers above it. A few layers,
// where the render objects between the boundary and the root are dozens. Only offset,
// opacity, transform and image-filter layers move what they hold (as the rasteriser has it).
// Nothing when the layer is not in the root's tree.
std::optional<Matrix> layerToRoot(const Layer& layer, const Layer* root) {
    Matrix m;
    double dx = 0, dy = 0;  // a translation after `m`, added up without matrix products
    const Layer* l = &layer;
    for (; l && l != root; l = l->parent()) {
        if (const auto* o = layerCast<OffsetLayer>(l)) {
            dx += o->offset().x();
            dy += o->offset().y();
        } else if (const auto* t = layerCast<TransformLayer>(l)) {
            // The translation gathered so far lies inside this transform and must be applied
            // before it. An offset of (5, 5) within a scale of 2 within an offset of (10, 0) takes
            // the origin to (10, 10) and then to (20, 10).
            m = m * Matrix::fromTranslate(dx, dy) * t->transform();
            dx = dy = 0;
        } else if (const auto* a = layerCast<OpacityLayer>(l)) {
            dx += a->offset().x();
            dy += a->offset().y();
        } else if (const auto* f = layerCast<ImageFilterLayer>(l)) {
            m = m * Matrix::fromTranslate(dx, dy);
            if (f->filter().kind == ImageFilter::Kind::matrix)
                m = m * f->filter().transform;
            // The filter's own offset applies after its matrix, so it starts the next translation
            // instead of joining the one just folded in.
            dx = f->offset().x();
            dy = f->offset().y();
        }
    }
    if (!l)
        return std::nullopt;
    return m * Matrix::fromTranslate(dx, dy);
}

}  // namespace

void PaintingContext::repaintCompositedChild(RenderObject& child) {
    if (!child.layer_) {
        auto layer = std::make_shared<OffsetLayer>();
        // The root's layer changes every frame something does; only inner boundaries cache.
        layer->setCacheable(child.parent_ != nullptr && child.keepsLayerImage());
        child.layer_ = layer;
    }
    child.wasRepaintBoundary_ = true;
    // What the layer showed before and shows after both need rastering again, where it was
    // composited: a boundary that moves since is composited again by a parent that repaints,
    // whose own damage holds both places.
    const RenderObject* top = child.owner_ ? child.owner_->root_ : nullptr;
    std::optional<Matrix> composited;
    // The layer chain gives the place where the old content was shown. A new layer, or one outside
    // the tree, falls back to the render objects' transforms.
    if (top && top != &child && top->layer_ && child.layer_->parent())
        composited = layerToRoot(*child.layer_, top->layer_.get());
    const Matrix toRoot = composited ? *composited : child.getTransformTo(nullptr);
    // Read before the children are removed, while the layer still holds its old content.
    const Rect before = child.layer_->contentBounds();
    if (child.owner_)
        child.owner_->addDamage(toRoot.mapRect(before));
    // Kept rasters above are mended where this one changed; a boundary repainted within
    // another's repaint is inside the outer one's area.
    static thread_local int depth = 0;
    std::optional<LayerRedraw> redraw;
    // Created before the layer is emptied, and just for the outermost repaint.
    if (depth == 0)
        redraw.emplace(*child.layer_);
    ++depth;
    child.layer_->removeAllChildren();
    if (child.owner_)
        child.owner_->stats_.repaints++;
    PaintingContext ctx(child.layer_.get(), child.paintBounds());
    // Painted at the origin, because the layer's own offset places it.
    child.paintWithContext(ctx, Offset());
    ctx.stopRecordingIfNeeded();
    --depth;
    const Rect after = child.layer_->contentBounds();
    if (redraw)
        redraw->done(*child.layer_, before, after);
    if (child.owner_) {
        child.owner_->addDamage(toRoot.mapRect(after));
        // What it hits may have moved within it (a transform or a clip changed).
        PipelineOwner& owner = *child.owner_;
        // Hits that may reach outside the bounds are reported by node, the others by painted area.
        // A full list of areas falls back to a change anywhere.
        if (!child.hitsStayInBounds())
            child.markHitTestChanged();
        else if (owner.repaintedAreas_.size() >= PipelineOwner::kMostHitChanges)
            owner.hitsChangedAnywhere_ = true;
        else if (!owner.hitsChangedAnywhere_)
            owner.repaintedAreas_.emplace_back(&child, toRoot.mapRect(child.paintBounds()));
    }
}

void PaintingContext::pushLayer(const std::shared_ptr<ContainerLayer>& child,
                                const Painter& painter, Offset offset,
                                std::optional<Rect> childBounds) {
    // A layer reused from the last paint still holds its old children.
    child->removeAllChildren();
    addLayer(child);
    PaintingContext ctx(child.get(), childBounds.value_or(estimatedBounds_));
    painter(ctx, offset);
    ctx.stopRecordingIfNeeded();
}

std::shared_ptr<ClipRectLayer> PaintingContext::pushClipRect(bool needsCompositing, Offset offset,
                                                             Rect clip, const Painter& painter,
                                                             Clip behavior,
                                                             std::shared_ptr<ClipRectLayer> old) {
    Rect r = clip.translated(offset);
    if (behavior == Clip::none) {
        painter(*this, offset);
        return nullptr;
    }
    // A child with its own layer ends the current recording, so a canvas clip could not reach it.
    // The clip must then be a layer too. The caller gets that layer to pass as `old` next time, or
    // null when none was used.
    if (needsCompositing) {
        auto layer = old ? old : std::make_shared<ClipRectLayer>(r, behavior);
        layer->setRect(r);
        pushLayer(layer, painter, offset, r);
        return layer;
    }
    canvas().save();
    canvas().clipRect(r, behavior != Clip::hardEdge);
    painter(*this, offset);
    // save and restore must fall in the same recording, which holds as long as the painter adds no
    // layers; that is what needsCompositing being false promises.
    canvas().restore();
    return nullptr;
}

std::shared_ptr<ClipRRectLayer> PaintingContext::pushClipRRect(
    bool needsCompositing, Offset offset, Rect bounds, RRect clip, const Painter& painter,
    Clip behavior, std::shared_ptr<ClipRRectLayer> old) {
    RRect r = clip.shifted(offset);
    if (behavior == Clip::none) {
        painter(*this, offset);
        return nullptr;
    }
    if (needsCompositing) {
        auto layer = old ? old : std::make_shared<ClipRRectLayer>(r, behavior);
        layer->setRRect(r);
        // The plain bounds, not the rounded shape, serve as the estimate for what is painted
        // inside.
        pushLayer(layer, painter, offset, bounds.translated(offset));
        return layer;
    }
    canvas().save();
    canvas().clipRRect(r, behavior != Clip::hardEdge);
    painter(*this, offset);
    canvas().restore();
    return nullptr;
}

std::shared_ptr<ClipRSuperellipseLayer> PaintingContext::pushClipRSuperellipse(
    bool needsCompositing, Offset offset, Rect bounds, RSuperellipse clip, const Painter& painter,
    Clip behavior, std::shared_ptr<ClipRSuperellipseLayer> old) {
    RSuperellipse r = clip;
    // Just the rectangle moves; the rest of the shape's copy is unchanged.
    r.rect.translate(offset);
    if (behavior == Clip::none) {
        painter(*this, offset);
        return nullptr;
    }
    if (needsCompositing) {
        auto layer = old ? old : std::make_shared<ClipRSuperellipseLayer>(r, behavior);
        layer->setShape(r);
        pushLayer(layer, painter, offset, bounds.translated(offset));
        return layer;
    }
    canvas().save();
    canvas().clipPath(r.toPath(), behavior != Clip::hardEdge);
    painter(*this, offset);
    canvas().restore();
    return nullptr;
}

std::shared_ptr<ClipPathLayer> PaintingContext::pushClipPath(bool needsCompositing, Offset offset,
                                                             Rect bounds, Path clip,
                                                             const Painter& painter, Clip behavior,
                                                             std::shared_ptr<ClipPathLayer> old) {
    Path p = clip.translated(offset);
    if (behavior == Clip::none) {
        painter(*this, offset);
        return nullptr;
    }
    if (needsCompositing) {
        auto layer = old ? old : std::make_shared<ClipPathLayer>(p, behavior);
        layer->setPath(p);
        pushLayer(layer, painter, offset, bounds.translated(offset));
        return layer;
    }
    canvas().save();
    canvas().clipPath(p, behavior != Clip::hardEdge);
    painter(*this, offset);
    canvas().restore();
    return nullptr;
}

std::shared_ptr<TransformLayer> PaintingContext::pushTransform(
    bool needsCompositing, Offset offset, const Matrix& transform, const Painter& painter,
    std::shared_ptr<TransformLayer> old) {
    // Makes the transform act around `offset` instead of the canvas origin. With offset (10, 0)
    // and a scale of 2, the point (10, 0) stays put and (15, 0) goes to (20, 0).
    Matrix effective = Matrix::fromTranslate(-offset.x(), -offset.y()) * transform *
                       Matrix::fromTranslate(offset.x(), offset.y());
    if (needsCompositing) {
        auto layer = old ? old : std::make_shared<TransformLayer>(effective);
        layer->setTransform(effective);
        bool ok = true;
        Matrix inv = effective.inverted(&ok);
        // The estimate is in outer coordinates, so the inverse takes it inside the transform. A
        // transform with no inverse, such as a scale of 0, leaves it as it is.
        pushLayer(layer, painter, offset, ok ? inv.mapRect(estimatedBounds_) : estimatedBounds_);
        return layer;
    }
    canvas().save();
    canvas().transform(effective);
    painter(*this, offset);
    canvas().restore();
    return nullptr;
}

std::shared_ptr<OpacityLayer> PaintingContext::pushOpacity(Offset offset, int alpha,
                                                           const Painter& painter,
                                                           std::shared_ptr<OpacityLayer> old) {
    auto layer = old ? old : std::make_shared<OpacityLayer>(alpha, offset);
    layer->setAlpha(alpha);
    layer->setOffset(offset);
    // The layer carries the offset, so the painter starts from zero; passing the offset here as
    // well would apply it twice.
    pushLayer(layer, painter, Offset());
    return layer;
}

std::shared_ptr<ColorFilterLayer> PaintingContext::pushColorFilter(
    Offset offset, const ColorFilter& filter, const Painter& painter,
    std::shared_ptr<ColorFilterLayer> old) {
    auto layer = old ? old : std::make_shared<ColorFilterLayer>(filter);
    layer->setFilter(filter);
    // Unlike the opacity layer, this one is given no offset, so the painter has to apply it.
    pushLayer(layer, painter, offset);
    return layer;
}

}  // namespace engine
