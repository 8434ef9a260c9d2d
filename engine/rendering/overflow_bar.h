// A row of children that, when they do not fit side by side, becomes a column of them.
#pragma once

#include "engine/rendering/flex.h"

namespace engine {

enum class OverflowBarAlignment { start, end, center };

struct OverflowBarConfig {
    double spacing = 0;                                      // between children in the row
    MainAxisAlignment alignment = MainAxisAlignment::start;  // of the row in the bar's width
    double overflowSpacing = 0;                              // between children in the column
    OverflowBarAlignment overflowAlignment = OverflowBarAlignment::start;
    TextDirection textDirection = TextDirection::ltr;
    bool operator==(const OverflowBarConfig&) const = default;
};

class RenderOverflowBar final : public RenderBoxContainer {
public:
    explicit RenderOverflowBar(OverflowBarConfig c = {}) : config_(c) {}
    void setConfig(const OverflowBarConfig& c);
    // Whether the last layout stacked the children in a column.
    bool overflowed() const { return overflowed_; }
    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override { defaultPaint(context, offset); }
    bool hitTestChildren(HitTestResult& result, Offset position) override {
        return defaultHitTestChildren(result, position);
    }

protected:
    double computeMinIntrinsicWidth(double h) override;
    double computeMaxIntrinsicWidth(double h) override;
    double computeMinIntrinsicHeight(double w) override;
    double computeMaxIntrinsicHeight(double w) override;
    Size computeDryLayout(const BoxConstraints& c) override;
    std::optional<double> computeDistanceToActualBaseline(TextBaseline b) override;

private:
    Size place(const BoxConstraints& c, bool dry);
    OverflowBarConfig config_;
    bool overflowed_ = false;
};

}  // namespace engine
