// Children in runs along an axis: a child that does not fit in what is left of a run starts
// the next one.
#pragma once

#include "engine/rendering/box.h"
#include "engine/rendering/flex.h"

namespace engine {

// Where the children of a run sit along the main axis, and where the runs sit across: the
// free room is shared out as a flex shares it along its main axis.
using WrapAlignment = MainAxisAlignment;
// Where a child sits across its run when it is thinner than the run.
enum class WrapCrossAlignment { start, end, center };

struct WrapConfig {
    Axis direction = Axis::horizontal;
    WrapAlignment alignment = WrapAlignment::start;
    double spacing = 0;  // between the children of a run
    WrapAlignment runAlignment = WrapAlignment::start;
    double runSpacing = 0;  // between runs
    WrapCrossAlignment crossAxisAlignment = WrapCrossAlignment::start;
    // Horizontal runs start at the right in right-to-left text.
    TextDirection textDirection = TextDirection::ltr;
    Clip clipBehavior = Clip::none;
    bool operator==(const WrapConfig&) const = default;
};

class RenderWrap final : public RenderBoxContainer {
public:
    explicit RenderWrap(WrapConfig c = {}) : config_(c) {}
    const WrapConfig& config() const { return config_; }
    void setConfig(const WrapConfig& c);
    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTestChildren(HitTestResult& result, Offset position) override {
        return defaultHitTestChildren(result, position);
    }
    // The number of runs of the last layout.
    size_t runCount() const { return runCount_; }

protected:
    double computeMinIntrinsicWidth(double h) override;
    double computeMaxIntrinsicWidth(double h) override;
    double computeMinIntrinsicHeight(double w) override;
    double computeMaxIntrinsicHeight(double w) override;
    Size computeDryLayout(const BoxConstraints& c) override;
    std::optional<double> computeDistanceToActualBaseline(TextBaseline b) override;

private:
    struct Run {
        size_t begin = 0, end = 0;
        double main = 0, cross = 0;
    };
    // Sizes the children (for real or dry) and splits them into runs; returns the wrap's size.
    Size measure(const BoxConstraints& c, bool dry, std::vector<Size>& sizes,
                 std::vector<Run>& runs);
    bool horizontal() const { return config_.direction == Axis::horizontal; }
    double mainOf(Size s) const { return horizontal() ? s.width() : s.height(); }
    double crossOf(Size s) const { return horizontal() ? s.height() : s.width(); }
    WrapConfig config_;
    size_t runCount_ = 0;
    bool overflows_ = false;
    std::shared_ptr<ClipRectLayer> clipLayer_;
};

}  // namespace engine
