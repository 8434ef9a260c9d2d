// Lays an editable text out with its selection handles: the field takes the space, and
// each handle is placed so that its anchor sits on the bottom of the caret at its end of
// the selection. Handles may reach outside the field; one whose end is scrolled out of the
// field's view is neither painted nor hit.
#pragma once

#include "engine/text/editable_box.h"
#include "engine/text/selection_controls.h"

namespace engine {

struct SelectionHandlePlace {
    TextSelectionHandleType type;
    int position;  // the text offset the handle stands on
};

class RenderSelectionHandles final : public RenderBoxContainer {
public:
    RenderSelectionHandles(const TextSelectionControls* controls,
                           std::vector<SelectionHandlePlace> places)
        : controls_(controls), places_(std::move(places)) {}
    void set(const TextSelectionControls* controls, std::vector<SelectionHandlePlace> places);
    // The anchor point of handle `i` in this box after layout, or none while it is hidden.
    std::optional<Offset> handlePoint(size_t i) const;

    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTest(HitTestResult& result, Offset position) override;
    bool hitTestChildren(HitTestResult& result, Offset position) override;
    bool hitsStayInBounds() const override { return false; }

protected:
    double computeMinIntrinsicWidth(double h) override;
    double computeMaxIntrinsicWidth(double h) override;
    double computeMinIntrinsicHeight(double w) override;
    double computeMaxIntrinsicHeight(double w) override;
    Size computeDryLayout(const BoxConstraints& c) override;
    std::optional<double> computeDistanceToActualBaseline(TextBaseline b) override;

private:
    RenderBox* field() const { return children_.empty() ? nullptr : children_.front().get(); }
    RenderEditable* editable() const;
    bool hitTestHandles(HitTestResult& result, Offset position);
    const TextSelectionControls* controls_;
    std::vector<SelectionHandlePlace> places_;
    std::vector<std::optional<Offset>> points_;
};

// The field first, then one handle view per place, in the same order.
class SelectionHandlesLayout final : public MultiChildRenderObjectView {
public:
    SelectionHandlesLayout(const TextSelectionControls* controls,
                           std::vector<SelectionHandlePlace> places, std::vector<ViewPtr> children)
        : MultiChildRenderObjectView(std::move(children)),
          controls(controls),
          places(std::move(places)) {}
    const TextSelectionControls* controls;
    std::vector<SelectionHandlePlace> places;
    RenderObjectPtr createRenderObject(BuildContext&) const override {
        return std::make_shared<RenderSelectionHandles>(controls, places);
    }
    void updateRenderObject(BuildContext&, RenderObject& ro) const override {
        static_cast<RenderSelectionHandles&>(ro).set(controls, places);
    }
};

}  // namespace engine
