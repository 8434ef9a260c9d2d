// Row and column layout: inflexible children first, then flexible children share what is left.
#pragma once

#include <cstddef>

#include "engine/rendering/box.h"

namespace engine {

enum class MainAxisAlignment { start, end, center, spaceBetween, spaceAround, spaceEvenly };

// How free room along the main axis is shared out by a MainAxisAlignment.
struct MainAxisSpread {
    double leading = 0;  // before the first child
    double between = 0;  // added to the spacing between two children
};
inline MainAxisSpread mainAxisSpread(MainAxisAlignment alignment, double free, size_t n) {
    switch (alignment) {
        case MainAxisAlignment::start:
            return {};
        case MainAxisAlignment::end:
            return {free, 0};
        case MainAxisAlignment::center:
            return {free / 2, 0};
        case MainAxisAlignment::spaceBetween:
            return {0, n > 1 ? free / double(n - 1) : 0};
        case MainAxisAlignment::spaceAround:
            return {n > 0 ? free / double(n) / 2 : 0, n > 0 ? free / double(n) : 0};
        case MainAxisAlignment::spaceEvenly:
            return {n > 0 ? free / double(n + 1) : 0, n > 0 ? free / double(n + 1) : 0};
    }
    return {};
}

enum class MainAxisSize { min, max };
enum class CrossAxisAlignment { start, end, center, stretch, baseline };
enum class FlexFit { tight, loose };

struct FlexParentData : BoxParentData {
    int flex = 0;
    FlexFit fit = FlexFit::tight;
};

struct FlexConfig {
    Axis direction = Axis::horizontal;
    MainAxisAlignment mainAxisAlignment = MainAxisAlignment::start;
    MainAxisSize mainAxisSize = MainAxisSize::max;
    CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::center;
    TextBaseline textBaseline = TextBaseline::alphabetic;
    double spacing = 0;
    Clip clipBehavior = Clip::none;
    // Where a row starts and a column's cross start lies; the view fills it from the ambient
    // direction when unset, the render object takes left to right.
    std::optional<TextDirection> textDirection;
    bool operator==(const FlexConfig&) const = default;
};

class RenderFlex final : public RenderBoxContainer {
public:
    explicit RenderFlex(FlexConfig c = {}) : config_(c) {}
    const FlexConfig& config() const { return config_; }
    void setConfig(const FlexConfig& c);
    void setupParentData(RenderObject& child) override;
    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTestChildren(HitTestResult& result, Offset position) override {
        return defaultHitTestChildren(result, position);
    }
    // How far children overflow the main axis after layout (0 when they fit).
    double overflow() const { return overflow_; }

protected:
    double computeMinIntrinsicWidth(double h) override;
    double computeMaxIntrinsicWidth(double h) override;
    double computeMinIntrinsicHeight(double w) override;
    double computeMaxIntrinsicHeight(double w) override;
    Size computeDryLayout(const BoxConstraints& c) override;
    std::optional<double> computeDistanceToActualBaseline(TextBaseline b) override;
    std::optional<double> computeDryBaseline(const BoxConstraints& c, TextBaseline b) override;

private:
    struct Sizes {
        double main = 0, cross = 0, allocated = 0;
        // The highest baseline of the children a baseline row aligns.
        double maxAscent = 0;
    };
    // Measures the children (dry: without laying them out); `childConstraints`, when given,
    // receives each child's constraints in child order.
    Sizes computeSizes(const BoxConstraints& c, bool dry,
                       std::vector<BoxConstraints>* childConstraints = nullptr);
    double intrinsic(Axis sizingDirection, double extent, bool minimum);
    double mainOf(Size s) const {
        return config_.direction == Axis::horizontal ? s.width() : s.height();
    }
    double crossOf(Size s) const {
        return config_.direction == Axis::horizontal ? s.height() : s.width();
    }
    FlexConfig config_;
    double overflow_ = 0;
    std::shared_ptr<ClipRectLayer> clipLayer_;
};

}  // namespace engine
