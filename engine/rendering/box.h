// Boxes: render objects laid out with BoxConstraints into a Size, with intrinsic sizes,
// dry layout and baselines, and the child models the stock boxes share.
#pragma once

#include <map>
#include <optional>

#include "engine/rendering/object.h"

namespace engine {

struct BoxParentData : ParentData {
    Offset offset;
};

class RenderBox : public RenderObject {
public:
    Size size() const { return size_; }
    bool hasSize() const { return hasSize_; }
    const BoxConstraints& constraints() const {
        return *static_cast<const BoxConstraints*>(constraintsBase());
    }
    void layout(const BoxConstraints& c, bool parentUsesSize = false) {
        RenderObject::layout(c, parentUsesSize);
    }

    double getMinIntrinsicWidth(double height);
    double getMaxIntrinsicWidth(double height);
    double getMinIntrinsicHeight(double width);
    double getMaxIntrinsicHeight(double width);
    // The size layout would produce under `c`, without laying out.
    Size getDryLayout(const BoxConstraints& c);
    // Distance from the top to the baseline after layout; falls back to the bottom edge
    // unless `onlyReal`.
    std::optional<double> getDistanceToBaseline(TextBaseline b, bool onlyReal = false);
    std::optional<double> getDistanceToActualBaseline(TextBaseline b);
    // Where the baseline would lie after a layout under `c`, without laying out (none when the
    // box would have no baseline).
    std::optional<double> getDryBaseline(const BoxConstraints& c, TextBaseline b);

    // Hit testing at `position` in local coordinates. Adds itself on a hit.
    virtual bool hitTest(HitTestResult& result, Offset position);
    virtual bool hitTestChildren(HitTestResult& result, Offset position) {
        (void)result;
        (void)position;
        return false;
    }
    virtual bool hitTestSelf(Offset position) {
        (void)position;
        return false;
    }
    bool hitsStayInBounds() const override { return true; }
    // Tests a child placed at `offset` (in this box's coordinates).
    static bool hitTestChildAt(RenderBox& child, HitTestResult& result, Offset position,
                               Offset offset);
    // Tests a child drawn through `transform` (child-to-parent).
    static bool hitTestChildWithTransform(RenderBox& child, HitTestResult& result, Offset position,
                                          const Matrix& transform);

    void setupParentData(RenderObject& child) override;
    void applyPaintTransform(const RenderObject& child, Matrix& transform) const override;
    Rect paintBounds() const override { return Rect(Offset(), size_); }
    Offset globalToLocal(Offset global, const RenderObject* ancestor = nullptr) const;
    Offset localToGlobal(Offset local, const RenderObject* ancestor = nullptr) const;

protected:
    void setSize(Size s) {
        size_ = s;
        hasSize_ = true;
    }
    virtual double computeMinIntrinsicWidth(double height) {
        (void)height;
        return 0;
    }
    virtual double computeMaxIntrinsicWidth(double height) {
        (void)height;
        return 0;
    }
    virtual double computeMinIntrinsicHeight(double width) {
        (void)width;
        return 0;
    }
    virtual double computeMaxIntrinsicHeight(double width) {
        (void)width;
        return 0;
    }
    virtual Size computeDryLayout(const BoxConstraints& c) { return c.smallest(); }
    virtual std::optional<double> computeDistanceToActualBaseline(TextBaseline b) {
        (void)b;
        return std::nullopt;
    }
    virtual std::optional<double> computeDryBaseline(const BoxConstraints& c, TextBaseline b) {
        (void)c;
        (void)b;
        return std::nullopt;
    }
    void performResize() override { setSize(computeDryLayout(constraints())); }
    void markNeedsLayoutForCachedData() override;

private:
    Size size_;
    bool hasSize_ = false;
    std::map<std::pair<int, double>, double> intrinsicCache_;
    std::vector<std::pair<BoxConstraints, Size>> dryCache_;
    std::map<int, std::optional<double>> baselineCache_;
    struct DryBaseline {
        BoxConstraints constraints;
        TextBaseline baseline;
        std::optional<double> value;
    };
    std::vector<DryBaseline> dryBaselineCache_;
};
using RenderBoxPtr = std::shared_ptr<RenderBox>;

// A child's size under constraints, measured dry or by laying it out, for boxes whose one
// measuring pass serves both their dry layout and their layout.
inline Size sizeChild(RenderBox& child, const BoxConstraints& constraints, bool dry) {
    if (dry)
        return child.getDryLayout(constraints);
    child.layout(constraints, true);
    return child.size();
}

// A box with at most one child that, by default, takes the child's size.
class RenderProxyBox : public RenderBox, public SingleChildHost {
public:
    RenderBox* child() const { return child_.get(); }
    void setChild(RenderBoxPtr c);
    void setChildObject(RenderObjectPtr c) override {
        setChild(std::static_pointer_cast<RenderBox>(c));
    }
    RenderObject* childObject() const override { return child_.get(); }
    SingleChildHost* asSingleChildHost() override { return this; }
    void visitChildren(const std::function<void(RenderObject&)>& fn) const override {
        if (child_)
            fn(*child_);
    }
    void attach(PipelineOwner* o) override;
    void detach() override;

    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTestChildren(HitTestResult& result, Offset position) override;
    void applyPaintTransform(const RenderObject& child, Matrix& transform) const override;

protected:
    // The child sits at the origin unless a subclass stores an offset in its parent data.
    double computeMinIntrinsicWidth(double h) override;
    double computeMaxIntrinsicWidth(double h) override;
    double computeMinIntrinsicHeight(double w) override;
    double computeMaxIntrinsicHeight(double w) override;
    Size computeDryLayout(const BoxConstraints& c) override;
    std::optional<double> computeDistanceToActualBaseline(TextBaseline b) override;
    std::optional<double> computeDryBaseline(const BoxConstraints& c, TextBaseline b) override;

    RenderBoxPtr child_;
};

// A box with a list of children, each with parent data of type `PD`.
class RenderBoxContainer : public RenderBox, public MultiChildHost {
public:
    const std::vector<RenderBoxPtr>& children() const { return children_; }
    void insert(RenderBoxPtr child, int index = -1);
    void remove(RenderBox& child);
    void insertChildObject(RenderObjectPtr child) override {
        insert(std::static_pointer_cast<RenderBox>(child));
    }
    void removeChildObject(RenderObject& child) override { remove(static_cast<RenderBox&>(child)); }
    void setChildObjectOrder(const std::vector<RenderObject*>& order) override;
    MultiChildHost* asMultiChildHost() override { return this; }
    void visitChildren(const std::function<void(RenderObject&)>& fn) const override {
        for (auto& c : children_)
            fn(*c);
    }
    void attach(PipelineOwner* o) override;
    void detach() override;

protected:
    void defaultPaint(PaintingContext& context, Offset offset);
    bool defaultHitTestChildren(HitTestResult& result, Offset position);
    std::optional<double> defaultComputeDistanceToFirstActualBaseline(TextBaseline b);
    std::optional<double> defaultComputeDistanceToHighestActualBaseline(TextBaseline b);

    std::vector<RenderBoxPtr> children_;
};

}  // namespace engine
