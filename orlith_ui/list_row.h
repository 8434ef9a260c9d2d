#pragma once
// The kit's list row: an optional leading view, a title, an optional subtitle below it and an
// optional trailing view, at least 56 tall, with the text lines placed by their baselines and
// the content kept out of the window's side safe-area insets.

#include <optional>

#include "engine/rendering/box.h"
#include "engine/views/framework.h"
#include "orlith_ui/theme_data.h"

namespace orlith {

enum class ListRowAlignment { center, top };

class ListRow final : public engine::StatelessView {
public:
    struct Options {
        engine::ViewPtr leading;
        engine::ViewPtr subtitle;
        engine::ViewPtr trailing;
        engine::EdgeInsets padding;
        double minVerticalPadding = 0;
        ListRowAlignment alignment = ListRowAlignment::center;
        double gap = 16;  // between the slots, before the visual density
    };
    ListRow(engine::ViewPtr title, Options options, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), title(std::move(title)), options(std::move(options)) {}
    engine::ViewPtr title;
    Options options;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// Lays out the row's parts; the children arrive in slot order (leading, title, subtitle,
// trailing), the absent ones left out.
class RenderListRow final : public engine::RenderBoxContainer {
public:
    static constexpr double kMinHeight = 56;
    static constexpr double kHorizontalTitleGap = 16;

    struct Slots {
        bool leading = false, subtitle = false, trailing = false;
        bool operator==(const Slots&) const = default;
    };
    RenderListRow(Slots parts, engine::EdgeInsets padding, VisualDensity density,
                  engine::TextDirection direction, double minVerticalPadding,
                  ListRowAlignment alignment)
        : parts_(parts),
          padding_(padding),
          density_(density),
          direction_(direction),
          minVerticalPadding_(minVerticalPadding),
          alignment_(alignment) {}
    void setSlots(Slots s);
    void setPadding(engine::EdgeInsets p);
    void setVisualDensity(VisualDensity d);
    void setTextDirection(engine::TextDirection d);
    void setMinVerticalPadding(double v);
    void setAlignment(ListRowAlignment a);
    void setGap(double gap);
    engine::Rect contentRect() const { return content_; }

    void performLayout() override;
    void paint(engine::PaintingContext& context, engine::Offset offset) override {
        defaultPaint(context, offset);
    }
    bool hitTestChildren(engine::HitTestResult& result, engine::Offset position) override;
    bool hitTestSelf(engine::Offset position) override { return content_.contains(position); }

protected:
    double computeMinIntrinsicWidth(double height) override { return intrinsicWidth(height, true); }
    double computeMaxIntrinsicWidth(double height) override {
        return intrinsicWidth(height, false);
    }
    double computeMinIntrinsicHeight(double width) override;
    double computeMaxIntrinsicHeight(double width) override {
        return computeMinIntrinsicHeight(width);
    }
    engine::Size computeDryLayout(const engine::BoxConstraints& c) override;
    std::optional<double> computeDistanceToActualBaseline(engine::TextBaseline b) override;

private:
    struct Placed {
        engine::Size size;
        engine::Offset leading, title, subtitle, trailing;
    };
    Placed measure(const engine::BoxConstraints& c, bool dry);
    double intrinsicWidth(double height, bool min);
    engine::RenderBox* slot(int which) const;  // 0 leading, 1 title, 2 subtitle, 3 trailing

    Slots parts_;
    engine::EdgeInsets padding_;
    VisualDensity density_;
    engine::TextDirection direction_;
    double minVerticalPadding_;
    ListRowAlignment alignment_;
    double gap_ = kHorizontalTitleGap;
    engine::Rect content_;
};

}  // namespace orlith
