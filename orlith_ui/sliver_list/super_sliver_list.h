#pragma once
// The kit's lazily built list for rows whose heights only their layout reveals. Every row's
// extent (measured or estimated) lives in an ExtentManager, so the first row of any window is
// found without laying out the rows before it, and measured extents that differ from the
// estimates turn into scroll-offset corrections that keep the rows on screen still.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/scrolling/scrollable.h"
#include "orlith_ui/sliver_list/extent_list.h"

namespace orlith {

// (row index or none, cross-axis extent) → extent; see ExtentManagerDelegate for none.
using ExtentEstimator = std::function<double(std::optional<int> index, double crossAxisExtent)>;

class SuperSliverList final : public engine::SliverMultiBoxAdaptorView {
public:
    SuperSliverList(engine::SliverChildBuilderDelegate delegate, ExtentEstimator estimateExtent,
                    engine::KeyPtr key = nullptr)
        : SliverMultiBoxAdaptorView(std::move(delegate), std::move(key)),
          estimateExtent(std::move(estimateExtent)) {}
    ExtentEstimator estimateExtent;
    engine::ElementPtr createElement() const override;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext& context) const override;
    void updateRenderObject(engine::BuildContext& context, engine::RenderObject& ro) const override;
};

class RenderSuperSliverList;

// The list's child manager; owns the extents. (The engine's element lays the list out again on
// every update, so a changed row count is picked up by the next layout.)
class SuperSliverMultiBoxAdaptorElement final : public engine::SliverMultiBoxAdaptorElement,
                                                public ExtentManagerDelegate {
public:
    explicit SuperSliverMultiBoxAdaptorElement(engine::ViewPtr view)
        : SliverMultiBoxAdaptorElement(std::move(view)), extents_(*this) {}
    ExtentManager& extentManager() { return extents_; }
    double estimateExtentForItem(std::optional<std::size_t> index) override;

private:
    ExtentManager extents_;
};

// One list's flags within one layout pass.
struct SliverLayoutState {
    bool initialChildPlaced = false;
    bool childrenRemoved = false;
    bool inputRecorded = false;
};

// The lists of one viewport during one frame: every layout of that frame, the relayouts that
// scroll-offset corrections cause included, shares it. Dropped after the frame.
class LayoutPass {
public:
    // The lists of `viewport`, depth first; a list's own children are not searched.
    static std::vector<std::weak_ptr<RenderSuperSliverList>> gather(engine::RenderObject& viewport);

    explicit LayoutPass(std::vector<std::weak_ptr<RenderSuperSliverList>> lists)
        : allLists_(std::move(lists)) {}
    SliverLayoutState& stateOf(RenderSuperSliverList& list);
    // Appends `list` to the laid-out lists on its first call.
    void noteLaidOut(RenderSuperSliverList& list);
    // Where `list` stands among the laid-out lists; none when it was not laid out.
    std::optional<std::size_t> laidOutPosition(const RenderSuperSliverList& list) const;
    const std::vector<std::weak_ptr<RenderSuperSliverList>>& allLists() const { return allLists_; }

private:
    struct Entry {
        std::weak_ptr<RenderSuperSliverList> list;
        SliverLayoutState state;
    };
    std::vector<std::weak_ptr<RenderSuperSliverList>> allLists_;
    std::vector<std::weak_ptr<RenderSuperSliverList>> laidOut_;
    std::vector<Entry> states_;
};
using LayoutPassPtr = std::shared_ptr<LayoutPass>;

class RenderSuperSliverList final : public engine::RenderSliverMultiBoxAdaptor {
public:
    RenderSuperSliverList(SuperSliverMultiBoxAdaptorElement* manager, ExtentEstimator estimate)
        : RenderSliverMultiBoxAdaptor(manager), element_(manager), estimate_(std::move(estimate)) {}
    void setEstimateExtent(ExtentEstimator estimate) { estimate_ = std::move(estimate); }

    // Throws std::logic_error before the first layout.
    double estimateExtentForItem(std::optional<std::size_t> index) const;
    double offsetForIndex(std::size_t index) { return extents().offsetForIndex(index); }
    std::optional<std::size_t> indexForOffset(double offset) {
        return extents().indexForOffset(offset);
    }
    ExtentManager& extents() const { return element_->extentManager(); }

    // The nearest enclosing viewport, or null.
    engine::RenderViewport* viewport() const;
    // This frame's pass of the list's viewport; null without a viewport.
    LayoutPassPtr layoutPass();

    void performLayout() override;

private:
    std::optional<double> layoutChild(engine::RenderBox& child, const engine::BoxConstraints& cc,
                                      engine::RenderBox* previous);
    engine::RenderBox* firstWholeVisibleChild() const;
    void shiftLayoutOffsets(engine::RenderBox& from, double delta);
    void zeroGeometry();
    void markNeedsLayoutDelayed(const LayoutPassPtr& pass);
    bool isChild(const engine::RenderBox* child) const;

    SuperSliverMultiBoxAdaptorElement* element_;
    ExtentEstimator estimate_;
    std::optional<engine::SliverConstraints> recorded_;
};

}  // namespace orlith
