// Single-child stock boxes: padding, alignment, constraints, opacity, transforms, clips,
// custom painting, decoration, repaint boundaries, pointer listeners, semantics, images.
#pragma once

#include <QImage>
#include <functional>

#include "engine/animation/animation.h"
#include "engine/rendering/box.h"
#include "engine/rendering/decoration.h"

namespace engine {

// Render boxes that wrap one child and change how it is laid out, how it is painted or which
// pointer hits reach it, plus an image box that has no child. Apart from the image box they derive
// from RenderProxyBox and override just the steps they change, leaving the rest to that base.
// Custom layout and custom painting are handed to abstract classes held through shared pointers to
// const. The boxes that work through a layer report it by alwaysNeedsCompositing and keep the
// layer in a field. Settings are replaced in place by setters, so a box can outlive many
// configurations.
class RenderPadding final : public RenderProxyBox {
public:
    explicit RenderPadding(EdgeInsets p) : padding_(p) {}
    const EdgeInsets& padding() const { return padding_; }
    void setPadding(const EdgeInsets& p);
    void performLayout() override;

protected:
    double computeMinIntrinsicWidth(double h) override;
    double computeMaxIntrinsicWidth(double h) override;
    double computeMinIntrinsicHeight(double w) override;
    double computeMaxIntrinsicHeight(double w) override;
    // Has to give the size performLayout gives under the same constraints, so a change to how the
    // padding is counted belongs in both, and in the four intrinsic sizes above.
    Size computeDryLayout(const BoxConstraints& c) override;
    std::optional<double> computeDryBaseline(const BoxConstraints& c, TextBaseline b) override;

private:
    EdgeInsets padding_;
};

// Aligns its child within itself; sizes to the child times the factors when given, or
// when unconstrained.
class RenderPositionedBox final : public RenderProxyBox {
public:
    RenderPositionedBox(Alignment a, std::optional<double> wf = {}, std::optional<double> hf = {})
        : alignment_(a), widthFactor_(wf), heightFactor_(hf) {}
    // Unlike the constructor this has no default factors: a caller must pass an empty optional to
    // go back to no factor, and cannot leave an old one in place by omission.
    void set(Alignment a, std::optional<double> wf, std::optional<double> hf);
    void performLayout() override;

protected:
    double computeMinIntrinsicWidth(double h) override;
    double computeMaxIntrinsicWidth(double h) override;
    double computeMinIntrinsicHeight(double w) override;
    double computeMaxIntrinsicHeight(double w) override;
    Size computeDryLayout(const BoxConstraints& c) override;
    std::optional<double> computeDryBaseline(const BoxConstraints& c, TextBaseline b) override;

private:
    Alignment alignment_;
    // Empty means no factor was asked for, which is not the same as 1.0. With a width factor of
    // 1.5 a child 40 wide makes the box ask for 60.
    std::optional<double> widthFactor_, heightFactor_;
};

// Decides the size and the child's constraints and position of a custom single-child layout.
class SingleChildLayoutDelegate {
public:
    virtual ~SingleChildLayoutDelegate() = default;
    // The box's own size; the biggest the constraints allow by default.
    virtual Size getSize(const BoxConstraints& constraints) const {
        // The child's size is not an input here, so a delegate cannot size the box from its child.
        // Passing the result through constrain keeps it within the parent's limits.
        return constraints.constrain(constraints.biggest());
    }
    // By default the child gets the box's own constraints unchanged, minimums included: under
    // tight constraints of 200 by 100 the child is forced to 200 by 100 as well. A delegate that
    // wants a smaller child has to loosen them here.
    virtual BoxConstraints getConstraintsForChild(const BoxConstraints& constraints) const {
        return constraints;
    }
    // The child's top-left in the box, from the box's size and the child's.
    virtual Offset getPositionForChild(Size size, Size childSize) const {
        (void)size;
        (void)childSize;
        // The zero offset puts the child at the top left. An override that centres a 50 by 20
        // child in a 200 by 100 box would return (75, 40).
        return Offset();
    }
    // Whether a new delegate replacing `old` needs another layout.
    virtual bool shouldRelayout(const SingleChildLayoutDelegate& old) const = 0;
};
using SingleChildLayoutDelegatePtr = std::shared_ptr<const SingleChildLayoutDelegate>;

class RenderCustomSingleChildLayoutBox final : public RenderProxyBox {
public:
    explicit RenderCustomSingleChildLayoutBox(SingleChildLayoutDelegatePtr d)
        : delegate_(std::move(d)) {}
    const SingleChildLayoutDelegatePtr& delegate() const { return delegate_; }
    void setDelegate(SingleChildLayoutDelegatePtr d);
    void performLayout() override;

protected:
    double computeMinIntrinsicWidth(double h) override;
    double computeMaxIntrinsicWidth(double h) override;
    double computeMinIntrinsicHeight(double w) override;
    double computeMaxIntrinsicHeight(double w) override;
    Size computeDryLayout(const BoxConstraints& c) override;
    std::optional<double> computeDryBaseline(const BoxConstraints& c, TextBaseline b) override;

private:
    double fixedWidth(double h) const;
    double fixedHeight(double w) const;
    // Shared and const: the same delegate may serve several boxes, so it should keep nothing that
    // belongs to one box's layout.
    SingleChildLayoutDelegatePtr delegate_;
};

class RenderConstrainedBox final : public RenderProxyBox {
public:
    explicit RenderConstrainedBox(BoxConstraints extra) : extra_(extra) {}
    void setAdditionalConstraints(const BoxConstraints& c);
    void performLayout() override;

protected:
    double computeMinIntrinsicWidth(double h) override;
    double computeMaxIntrinsicWidth(double h) override;
    double computeMinIntrinsicHeight(double w) override;
    double computeMaxIntrinsicHeight(double w) override;
    Size computeDryLayout(const BoxConstraints& c) override;
    std::optional<double> computeDryBaseline(const BoxConstraints& c, TextBaseline b) override;

private:
    BoxConstraints extra_;
};

class RenderOpacity final : public RenderProxyBox {
public:
    // Goes through the setter so that the conversion to alpha lives in one place. The member
    // initializers have run by then, so the setter starts from an alpha_ of 255 and not from an
    // undefined value.
    explicit RenderOpacity(double opacity) { setOpacity(opacity); }
    void setOpacity(double o);
    // Only partial opacity over a child needs a layer: alpha 1 to 254 does, while 0 (nothing to
    // show) and 255 (the child as it is) do not. The answer can therefore change when the opacity
    // crosses either end.
    bool alwaysNeedsCompositing() const override { return child_ && alpha_ > 0 && alpha_ < 255; }
    void paint(PaintingContext& context, Offset offset) override;

private:
    int alpha_ = 255;
    std::shared_ptr<OpacityLayer> pushed_;
};

// Opacity driven by an animation: each tick repaints, never relayouts.
class RenderAnimatedOpacity final : public RenderProxyBox {
public:
    explicit RenderAnimatedOpacity(DoubleAnimationPtr opacity);
    ~RenderAnimatedOpacity() override;
    void setOpacity(DoubleAnimationPtr o);
    // Depends on the child alone and not on alpha_, unlike RenderOpacity, so the answer stays the
    // same while the animation runs through 0 and 255.
    bool alwaysNeedsCompositing() const override { return child_ != nullptr; }
    void attach(PipelineOwner* o) override;
    void detach() override;
    void paint(PaintingContext& context, Offset offset) override;

private:
    void update();
    DoubleAnimationPtr opacity_;
    // Belongs to the animation now in opacity_. It has to be removed from that animation before
    // opacity_ is replaced, since the id means nothing to another one.
    ListenerId listener_ = 0;
    int alpha_ = 255;
    std::shared_ptr<OpacityLayer> pushed_;
};

class RenderTransform final : public RenderProxyBox {
public:
    RenderTransform(Matrix m, std::optional<Offset> origin = {},
                    std::optional<Alignment> alignment = {}, bool transformHitTests = true)
        : transform_(m),
          origin_(origin),
          alignment_(alignment),
          transformHitTests_(transformHitTests) {}
    void set(Matrix m, std::optional<Offset> origin, std::optional<Alignment> alignment,
             bool transformHitTests);
    Matrix effectiveTransform() const;
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTest(HitTestResult& result, Offset position) override;
    bool hitTestChildren(HitTestResult& result, Offset position) override;
    // The child is hit where it is drawn, which may be outside this box.
    bool hitsStayInBounds() const override { return false; }
    void applyPaintTransform(const RenderObject& child, Matrix& transform) const override;

private:
    Matrix transform_;
    // An unset origin or alignment is kept apart from a zero one, so effectiveTransform can tell
    // that none was given.
    std::optional<Offset> origin_;
    std::optional<Alignment> alignment_;
    // Lets the child be drawn transformed while pointer positions are tested without the
    // transform.
    bool transformHitTests_;
    std::shared_ptr<TransformLayer> pushed_;
};

// Clips its child to a shape computed from its size.
class RenderClip final : public RenderProxyBox {
public:
    enum class Shape { rect, rrect, rsuperellipse, path };
    // The shape picks which of the other fields count. The clipper receives the box's size, so its
    // path is in the box's own coordinates and follows a change of size.
    struct Spec {
        Shape shape = Shape::rect;
        Radius radius;                      // rrect and rsuperellipse
        std::function<Path(Size)> clipper;  // path (and optional custom rect)
        // Functions cannot be compared, so a spec with a clipper equals nothing, not even a copy
        // of itself. Without clippers, two rrect specs of the same radius are equal. The radius is
        // compared for each shape, even those that do not use it.
        bool operator==(const Spec& o) const {
            return shape == o.shape && radius == o.radius && !clipper && !o.clipper;
        }
    };
    RenderClip(Spec spec, Clip behavior) : spec_(std::move(spec)), behavior_(behavior) {}
    void set(Spec spec, Clip behavior);
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTest(HitTestResult& result, Offset position) override;
    std::optional<Rect> describeApproximatePaintClip(const RenderObject& child) const override;

private:
    Path clipPath() const;
    Spec spec_;
    Clip behavior_;
    std::shared_ptr<ContainerLayer> pushed_;
};

class CustomPainter {
public:
    virtual ~CustomPainter() = default;
    // Const, as are the other methods, because painters are shared through pointers to const.
    // State that changes between paints has to live outside the painter, for example in the object
    // behind `repaint`.
    virtual void paint(Canvas& canvas, Size size) const = 0;
    virtual bool shouldRepaint(const CustomPainter& old) const {
        (void)old;
        // Answers yes for any old painter. A subclass that can compare its fields overrides this
        // to avoid needless repaints.
        return true;
    }
    virtual std::optional<bool> hitTest(Offset position) const {
        (void)position;
        // No value means the painter has no opinion, which the caller can tell apart from a
        // definite hit or miss.
        return std::nullopt;
    }
    // When set, the painter repaints whenever this notifies (no rebuild, no relayout).
    ListenablePtr repaint;
};
using CustomPainterPtr = std::shared_ptr<const CustomPainter>;

class RenderCustomPaint final : public RenderProxyBox {
public:
    RenderCustomPaint(CustomPainterPtr painter, CustomPainterPtr foreground, Size preferred);
    ~RenderCustomPaint() override;
    void set(CustomPainterPtr painter, CustomPainterPtr foreground, Size preferred);
    void attach(PipelineOwner* o) override;
    void detach() override;
    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTestSelf(Offset position) override;
    bool hitTestChildren(HitTestResult& result, Offset position) override;

protected:
    Size computeDryLayout(const BoxConstraints& c) override;

private:
    void listen(bool on);
    CustomPainterPtr painter_, foreground_;
    Size preferred_;
    // Each listenable is stored with the id of its listener, so removal can reach the right object
    // even after painter_ or foreground_ has been replaced. It is a list because both painters may
    // bring one.
    std::vector<std::pair<ListenablePtr, ListenerId>> listeners_;
};

class RenderRepaintBoundary final : public RenderProxyBox {
public:
    // The one difference from a plain proxy box; layout, painting and hit testing are inherited.
    bool isRepaintBoundary() const override { return true; }
};

class RenderDecoratedBox final : public RenderProxyBox {
public:
    enum class Position { background, foreground };
    RenderDecoratedBox(BoxDecoration d, Position p = Position::background)
        : decoration_(std::move(d)), position_(p) {}
    void set(BoxDecoration d, Position p);
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTestSelf(Offset position) override;

private:
    BoxDecoration decoration_;
    Position position_;
};

enum class HitTestBehavior { deferToChild, opaque, translucent };

struct PointerCallbacks {
    // Any of these may be left empty. Calling an empty std::function throws, so test each one
    // before the call.
    std::function<void(const PointerEvent&)> onDown, onMove, onUp, onCancel, onHover, onScroll;
};

class RenderPointerListener final : public RenderProxyBox {
public:
    RenderPointerListener(PointerCallbacks cb, HitTestBehavior b)
        : callbacks_(std::move(cb)), behavior_(b) {}
    // Marks nothing for layout or paint, as neither value affects size or pixels. The next hit
    // test or event simply reads the new ones.
    void set(PointerCallbacks cb, HitTestBehavior b) {
        callbacks_ = std::move(cb);
        behavior_ = b;
    }
    bool hitTest(HitTestResult& result, Offset position) override;
    // Says no for both deferToChild and translucent, so what sets those two apart has to be
    // decided in hitTest.
    bool hitTestSelf(Offset) override { return behavior_ == HitTestBehavior::opaque; }
    void handleEvent(const PointerEvent& event, const HitTestEntry& entry) override;
    void performLayout() override;

private:
    PointerCallbacks callbacks_;
    HitTestBehavior behavior_;
};

// Swallows hits for its subtree when `ignoring`.
class RenderIgnorePointer final : public RenderProxyBox {
public:
    explicit RenderIgnorePointer(bool ignoring) : ignoring_(ignoring) {}
    void setIgnoring(bool i) { ignoring_ = i; }
    bool hitTest(HitTestResult& result, Offset position) override {
        // While ignoring, the test stops before the base is asked: `result` gets no entry from
        // this box or its subtree, and the caller sees a miss.
        return !ignoring_ && RenderProxyBox::hitTest(result, position);
    }

private:
    bool ignoring_;
};

class RenderSemanticsAnnotations final : public RenderProxyBox {
public:
    explicit RenderSemanticsAnnotations(SemanticsConfiguration c) : config_(std::move(c)) {}
    void setConfiguration(SemanticsConfiguration c);
    void describeSemanticsConfiguration(SemanticsConfiguration& config) const override {
        // Replaces whatever `config` held instead of merging into it. This is a copy, callbacks
        // included, so the caller can change it without touching config_.
        config = config_;
    }

private:
    SemanticsConfiguration config_;
};

class RenderColorFiltered final : public RenderProxyBox {
public:
    explicit RenderColorFiltered(ColorFilter f) : filter_(f) {}
    void setFilter(const ColorFilter& f);
    bool alwaysNeedsCompositing() const override { return child_ != nullptr; }
    void paint(PaintingContext& context, Offset offset) override;

private:
    ColorFilter filter_;
    std::shared_ptr<ColorFilterLayer> pushed_;
};

class RenderImageFiltered final : public RenderProxyBox {
public:
    explicit RenderImageFiltered(ImageFilter f) : filter_(f) {}
    void setFilter(const ImageFilter& f);
    bool alwaysNeedsCompositing() const override { return child_ != nullptr; }
    void paint(PaintingContext& context, Offset offset) override;

private:
    ImageFilter filter_;
    std::shared_ptr<ImageFilterLayer> pushed_;
};

class RenderBackdropFilter final : public RenderProxyBox {
public:
    explicit RenderBackdropFilter(ImageFilter f) : filter_(f) {}
    void setFilter(const ImageFilter& f);
    // True even without a child, because a backdrop filter acts on what is already painted behind
    // the box.
    bool alwaysNeedsCompositing() const override { return true; }
    void paint(PaintingContext& context, Offset offset) override;

private:
    ImageFilter filter_;
    std::shared_ptr<BackdropFilterLayer> pushed_;
};

// How a child or an image is fitted into a box (see applyBoxFit in fitted_box.h).
enum class BoxFit { fill, contain, cover, none, fitWidth, fitHeight, scaleDown };

class RenderImage final : public RenderBox {
public:
    // QImage is implicitly shared, so taking it by value does not copy the pixels.
    RenderImage(QImage image, std::optional<double> w, std::optional<double> h, BoxFit fit,
                Alignment a)
        : image_(std::move(image)), width_(w), height_(h), fit_(fit), alignment_(a) {}
    void set(QImage image, std::optional<double> w, std::optional<double> h, BoxFit fit,
             Alignment a);
    // Takes the size straight from the dry layout, so the two cannot disagree. There is no child
    // to lay out.
    void performLayout() override { setSize(computeDryLayout(constraints())); }
    void paint(PaintingContext& context, Offset offset) override;
    // The whole box is a hit; the image's transparent pixels are not looked at.
    bool hitTestSelf(Offset) override { return true; }

protected:
    Size computeDryLayout(const BoxConstraints& c) override;
    double computeMaxIntrinsicWidth(double) override;
    double computeMaxIntrinsicHeight(double) override;

private:
    Size imageSize() const;
    QImage image_;
    std::optional<double> width_, height_;
    BoxFit fit_;
    Alignment alignment_;
};

}  // namespace engine
