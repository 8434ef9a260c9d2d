// One box that scrolls: the child is laid out unbounded along the scroll axis and moved by the
// scroll position. For content that is short or built at once (a dialog's body, a row of
// chips); long lists are lazily built by ListView instead.
#pragma once

#include <optional>

#include "engine/scrolling/scrollable.h"

namespace engine {

// Sizes itself to the child within its constraints (so it shrink-wraps), clips the child where
// it overflows and reports the overflow to its offset as the scroll extent. Reversed, offset 0
// shows the child's bottom (or right) end.
class RenderSingleChildViewport final : public RenderProxyBox, public RenderAbstractViewport {
public:
    RenderSingleChildViewport(ScrollAxis axis, ViewportOffsetPtr offset, bool reversed = false,
                              Clip clip = Clip::hardEdge);
    ~RenderSingleChildViewport() override;
    ScrollAxis axis() const { return axis_; }
    void setAxis(ScrollAxis a);
    bool reversed() const { return reversed_; }
    void setReversed(bool r);
    void setClip(Clip c);
    void setOffset(ViewportOffsetPtr o);
    const ViewportOffsetPtr& viewportOffset() const override { return offset_; }
    // How far the child reaches past the viewport (the largest scroll offset).
    double maxScrollExtent() const;

    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override;
    std::optional<Rect> describeApproximatePaintClip(const RenderObject& child) const override;
    RevealedOffset getOffsetToReveal(const RenderObject& target, double alignment,
                                     std::optional<Rect> rect = std::nullopt) const override;

protected:
    Size computeDryLayout(const BoxConstraints& c) override;
    // Where the child's baseline lies depends on the scroll offset.
    std::optional<double> computeDryBaseline(const BoxConstraints&, TextBaseline) override {
        return std::nullopt;
    }
    double computeMinIntrinsicWidth(double h) override;
    double computeMaxIntrinsicWidth(double h) override;
    double computeMinIntrinsicHeight(double w) override;
    double computeMaxIntrinsicHeight(double w) override;

private:
    BoxConstraints childConstraints(const BoxConstraints& c) const;
    double mainExtentOf(Size s) const {
        return axis_ == ScrollAxis::vertical ? s.height() : s.width();
    }
    void placeChild();
    ViewportOffsetPtr offset_;
    ListenerId listener_ = 0;
    ScrollAxis axis_;
    bool reversed_;
    Clip clip_;
    std::shared_ptr<ClipRectLayer> clipLayer_;
};

class SingleChildViewport final : public SingleChildRenderObjectView {
public:
    SingleChildViewport(ScrollAxis axis, ViewportOffsetPtr offset, ViewPtr child,
                        bool reverse = false, Clip clip = Clip::hardEdge, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          axis(axis),
          offset(std::move(offset)),
          reverse(reverse),
          clip(clip) {}
    ScrollAxis axis;
    ViewportOffsetPtr offset;
    bool reverse;
    Clip clip;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(SingleChildViewport)
};

// A Scrollable around a SingleChildViewport, with the behaviour's scroll bar.
class SingleChildScrollView final : public StatelessView {
public:
    explicit SingleChildScrollView(ViewPtr child, ScrollAxis axis = ScrollAxis::vertical,
                                   ScrollViewOptions options = {}, KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          child(std::move(child)),
          axis(axis),
          options(std::move(options)) {}
    ViewPtr child;
    ScrollAxis axis;
    // `shrinkWrap` has no effect: the view always takes its child's size.
    ScrollViewOptions options;
    // Insets the child inside the scrolling area.
    std::optional<EdgeInsets> padding;
    ViewPtr build(BuildContext& context) const override;
};

}  // namespace engine
