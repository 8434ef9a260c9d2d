// Render objects lay out, paint and hit-test. A PipelineOwner keeps the dirty lists for
// layout, compositing bits, paint and semantics; a PaintingContext records paint into layers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/foundation/listenable.h"
#include "engine/gestures/hit_test.h"
#include "engine/painting/layer.h"
#include "engine/rendering/box_constraints.h"
#include "engine/rendering/semantics.h"

namespace engine {

class RenderObject;
class PipelineOwner;
class PaintingContext;
class SingleChildHost;
class MultiChildHost;

// Data a parent stores on each child (its offset, flex factor, stack position...).
class ParentData {
public:
    virtual ~ParentData() = default;
};

struct FrameStats {
    int layouts = 0;   // performLayout calls
    int repaints = 0;  // repaint boundaries repainted
    int semanticsBuilds = 0;
};

class PipelineOwner {
public:
    explicit PipelineOwner(std::function<void()> onNeedVisualUpdate = {});
    void setRoot(RenderObject* root);
    RenderObject* root() const { return root_; }

    void flushLayout();
    void flushCompositingBits();
    void flushPaint();
    void flushSemantics();
    bool hasDirtyNodes() const;

    void requestVisualUpdate() {
        if (onNeedVisualUpdate_)
            onNeedVisualUpdate_();
    }
    // Semantics are only computed while someone listens (a test, an accessibility bridge).
    void setSemanticsEnabled(bool e);
    bool semanticsEnabled() const { return semanticsEnabled_; }
    // Tells its listeners when semantics are switched on or off (an assistive tool came or
    // went), so views that act differently for one can follow.
    const std::shared_ptr<ValueNotifier<bool>>& semanticsSwitch() const { return semanticsSwitch_; }
    const SemanticsNode* semanticsRoot() const { return semanticsRoot_.get(); }
    // Counts the rebuilds of the semantics tree, so a reader knows when to look again.
    uint64_t semanticsGeneration() const { return semanticsGeneration_; }

    // The areas (root logical pixels) whose pixels changed since the last take: changes far
    // apart (a line at the top, a character in the middle) stay apart rather than one box with
    // all that lies between them. Nullopt when everything must be rastered again.
    void addDamage(const Rect& r);
    void markFullDamage() { fullDamage_ = true; }
    std::optional<std::vector<Rect>> takeDamageAreas();
    // The box around those areas.
    std::optional<Rect> takeDamage();

    FrameStats& stats() { return stats_; }
    void resetStats() { stats_ = {}; }

    // Where hit testing may give another path than it did when this was last taken (root
    // logical pixels): the boxes that were reconfigured or repainted since. Nullopt when that may
    // be anywhere (something was laid out). A still mouse is tested again only there.
    std::optional<std::vector<Rect>> takeHitTestChanges();
    void forgetHitTestChanges();

private:
    friend class RenderObject;
    friend class PaintingContext;
    std::function<void()> onNeedVisualUpdate_;
    RenderObject* root_ = nullptr;
    std::vector<std::weak_ptr<RenderObject>> needingLayout_, needingPaint_, needingBits_;
    bool semanticsDirty_ = false;
    bool semanticsEnabled_ = false;
    std::shared_ptr<ValueNotifier<bool>> semanticsSwitch_ =
        std::make_shared<ValueNotifier<bool>>(false);
    std::unique_ptr<SemanticsNode> semanticsRoot_;
    uint64_t semanticsGeneration_ = 0;
    FrameStats stats_;
    bool inLayout_ = false;
    bool fullDamage_ = true;
    std::vector<Rect> damage_;
    // Past a few hundred changes (a page rebuilt) testing everywhere again is cheaper.
    static constexpr size_t kMostHitChanges = 256;
    bool hitsChangedAnywhere_ = true;
    std::vector<std::weak_ptr<RenderObject>> hitChanged_;
    // Repainted boundaries, where they were composited.
    std::vector<std::pair<const RenderObject*, Rect>> repaintedAreas_;
};

class RenderObject : public HitTestTarget {
public:
    RenderObject();
    ~RenderObject() override;
    RenderObject(const RenderObject&) = delete;
    RenderObject& operator=(const RenderObject&) = delete;

    std::shared_ptr<RenderObject> self() {
        return std::static_pointer_cast<RenderObject>(shared_from_this());
    }

    // Tree.
    RenderObject* parent() const { return parent_; }
    ParentData* parentData() const { return parentData_.get(); }
    template <class T>
    T* parentDataAs() const {
        return static_cast<T*>(parentData_.get());
    }
    virtual void setupParentData(RenderObject& child);
    virtual void visitChildren(const std::function<void(RenderObject&)>& fn) const { (void)fn; }
    int depth() const { return depth_; }
    PipelineOwner* owner() const { return owner_; }
    bool attached() const { return owner_ != nullptr; }
    virtual void attach(PipelineOwner* owner);
    virtual void detach();
    void redepthChildren();

    // Layout.
    void layout(const Constraints& c, bool parentUsesSize = false);
    void markNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    const Constraints* constraintsBase() const { return constraints_.get(); }
    virtual bool sizedByParent() const { return false; }
    virtual void performResize() {}
    virtual void performLayout() = 0;
    // Lets a layout-time builder mutate the tree below this node while it lays out.
    void invokeLayoutCallback(const std::function<void()>& fn) { fn(); }
    // Lays out again without the parent (the root, or a dirty relayout boundary).
    void layoutWithoutResize();

    // The child slots an element fills, if any: a virtual call where a cross cast walks the
    // whole class hierarchy for every render object mounted.
    virtual SingleChildHost* asSingleChildHost() { return nullptr; }
    virtual MultiChildHost* asMultiChildHost() { return nullptr; }

    // Paint.
    virtual bool isRepaintBoundary() const { return false; }
    // Whether a repaint boundary's layer is kept as an image while it stays unchanged; one that
    // changes on most frames it is drawn in is composited only.
    virtual bool keepsLayerImage() const { return true; }
    virtual bool alwaysNeedsCompositing() const { return false; }
    bool needsCompositing() const { return needsCompositing_; }
    void markNeedsPaint();
    bool needsPaint() const { return needsPaint_; }
    void markNeedsCompositingBitsUpdate();
    virtual void paint(PaintingContext& context, Offset offset) {
        (void)context;
        (void)offset;
    }
    // Maps the child's coordinates into this object's (child-to-parent transform).
    virtual void applyPaintTransform(const RenderObject& child, Matrix& transform) const;
    // Child-to-ancestor transform; ancestor null means the root.
    Matrix getTransformTo(const RenderObject* ancestor) const;
    // The rectangle, in this object's coordinates, to which it clips `child`'s painting; none
    // when it lets the child paint anywhere.
    virtual std::optional<Rect> describeApproximatePaintClip(const RenderObject& child) const {
        (void)child;
        return std::nullopt;
    }
    virtual Rect paintBounds() const = 0;
    // The retained layer of a repaint boundary (or of an object that pushed its own layer).
    const std::shared_ptr<ContainerLayer>& layer() const { return layer_; }
    void setLayer(std::shared_ptr<ContainerLayer> l) { layer_ = std::move(l); }

    // Semantics.
    void markNeedsSemanticsUpdate();
    virtual void describeSemanticsConfiguration(SemanticsConfiguration& config) const {
        (void)config;
    }
    virtual Rect semanticBounds() const { return paintBounds(); }

    // Hit testing. Whether nothing at or below this object is hit outside its paint bounds (a
    // box tests its size before its children); a transform or a widened target says no.
    virtual bool hitsStayInBounds() const { return false; }
    // What it hits may have changed without a layout (it was reconfigured).
    void markHitTestChanged();

    void handleEvent(const PointerEvent& event, const HitTestEntry& entry) override {
        (void)event;
        (void)entry;
    }

protected:
    static void setParentData(RenderObject& child, std::unique_ptr<ParentData> pd) {
        child.parentData_ = std::move(pd);
    }
    void adoptChild(RenderObject& child);
    void dropChild(RenderObject& child);
    virtual void markNeedsLayoutForCachedData() {}
    void markParentNeedsLayout();

private:
    friend class PipelineOwner;
    friend class PaintingContext;
    void updateCompositingBits();
    void paintWithContext(PaintingContext& context, Offset offset);

    RenderObject* parent_ = nullptr;
    std::unique_ptr<ParentData> parentData_;
    PipelineOwner* owner_ = nullptr;
    int depth_ = 0;
    std::unique_ptr<Constraints> constraints_;
    bool needsLayout_ = true;
    bool isRelayoutBoundary_ = false;
    bool needsPaint_ = true;
    bool needsCompositing_ = false;
    bool needsCompositingBitsUpdate_ = true;
    bool wasRepaintBoundary_ = false;
    std::shared_ptr<ContainerLayer> layer_;
};
using RenderObjectPtr = std::shared_ptr<RenderObject>;

// Child management the views layer drives without knowing the concrete render object.
class SingleChildHost {
public:
    virtual ~SingleChildHost() = default;
    virtual void setChildObject(RenderObjectPtr child) = 0;
    virtual RenderObject* childObject() const = 0;
};

class MultiChildHost {
public:
    virtual ~MultiChildHost() = default;
    virtual void insertChildObject(RenderObjectPtr child) = 0;
    virtual void removeChildObject(RenderObject& child) = 0;
    // Puts the children in this order; every listed child is already a child.
    virtual void setChildObjectOrder(const std::vector<RenderObject*>& order) = 0;
};

class PaintingContext {
public:
    PaintingContext(ContainerLayer* container, Rect estimatedBounds);
    ~PaintingContext();
    Canvas& canvas();
    const Rect& estimatedBounds() const { return estimatedBounds_; }
    void paintChild(RenderObject& child, Offset offset);
    void stopRecordingIfNeeded();
    void addLayer(LayerPtr layer);

    using Painter = std::function<void(PaintingContext&, Offset)>;
    // Paints `painter` into `child` layer (reusing it between frames), appended here.
    void pushLayer(const std::shared_ptr<ContainerLayer>& child, const Painter& painter,
                   Offset offset, std::optional<Rect> childBounds = std::nullopt);
    // Each push returns the layer it used (or null when it painted onto the canvas instead),
    // which the caller keeps and passes back as `old` on the next paint.
    std::shared_ptr<ClipRectLayer> pushClipRect(bool needsCompositing, Offset offset, Rect clip,
                                                const Painter& painter, Clip behavior,
                                                std::shared_ptr<ClipRectLayer> old);
    std::shared_ptr<ClipRRectLayer> pushClipRRect(bool needsCompositing, Offset offset, Rect bounds,
                                                  RRect clip, const Painter& painter, Clip behavior,
                                                  std::shared_ptr<ClipRRectLayer> old);
    std::shared_ptr<ClipRSuperellipseLayer> pushClipRSuperellipse(
        bool needsCompositing, Offset offset, Rect bounds, RSuperellipse clip,
        const Painter& painter, Clip behavior, std::shared_ptr<ClipRSuperellipseLayer> old);
    std::shared_ptr<ClipPathLayer> pushClipPath(bool needsCompositing, Offset offset, Rect bounds,
                                                Path clip, const Painter& painter, Clip behavior,
                                                std::shared_ptr<ClipPathLayer> old);
    std::shared_ptr<TransformLayer> pushTransform(bool needsCompositing, Offset offset,
                                                  const Matrix& transform, const Painter& painter,
                                                  std::shared_ptr<TransformLayer> old);
    std::shared_ptr<OpacityLayer> pushOpacity(Offset offset, int alpha, const Painter& painter,
                                              std::shared_ptr<OpacityLayer> old);
    std::shared_ptr<ColorFilterLayer> pushColorFilter(Offset offset, const ColorFilter& filter,
                                                      const Painter& painter,
                                                      std::shared_ptr<ColorFilterLayer> old);

    // Repaints a repaint boundary into its own retained layer.
    static void repaintCompositedChild(RenderObject& child);

private:
    void startRecording();
    void compositeChild(RenderObject& child, Offset offset);

    ContainerLayer* container_;
    Rect estimatedBounds_;
    std::shared_ptr<PictureLayer> currentLayer_;
    std::optional<Canvas> canvas_;
};

}  // namespace engine
