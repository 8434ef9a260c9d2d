#pragma once
// The small pieces a page scaffold rests on: how the page is presented (in a sheet or not),
// whether its bar is the compact one, the layout objects of the bar's title and of the body's
// boundary, and the companion that keeps a keyboard-focused field from hiding under a floating
// top bar.

#include "engine/rendering/box.h"
#include "engine/views/framework.h"
#include "orlith_ui/sheet_scope.h"

namespace orlith {

// How the current page is presented.
struct ScaffoldSurface {
    // The nearest sheet, or null.
    const SheetProvider* sheet = nullptr;
    // In a sheet that is not a plain page.
    bool inSheet = false;
    // In a bottom sheet or a form sheet.
    bool isCompact = false;
    bool inBottomSheet = false;

    // Registers a dependency on the nearest sheet.
    static ScaffoldSurface of(engine::BuildContext& context);
};

// The compact bar serves phone-sized views and pages in any sheet.
bool isCompactBar(engine::BuildContext& context, bool isMobile);

// A bar title's box: the child keeps its own height (a title taller than the bar overflows
// evenly above and below instead of being squeezed) and is centred in the box.
class RenderAppBarTitleBox final : public engine::RenderProxyBox {
public:
    explicit RenderAppBarTitleBox(engine::TextDirection direction) : direction_(direction) {}
    engine::TextDirection textDirection() const { return direction_; }
    void setTextDirection(engine::TextDirection d);
    void performLayout() override;

protected:
    engine::Size computeDryLayout(const engine::BoxConstraints& c) override;
    std::optional<double> computeDistanceToActualBaseline(engine::TextBaseline b) override;

private:
    static engine::BoxConstraints childConstraints(const engine::BoxConstraints& c);
    engine::TextDirection direction_;
};

// The body's layout boundary: its child gets the box's own constraints, and the box never
// reads the child's size, so relayout inside the page stops here. It fills its constraints.
class RenderBodyBoundary final : public engine::RenderProxyBox {
public:
    void performLayout() override;

protected:
    engine::Size computeDryLayout(const engine::BoxConstraints& c) override {
        return engine::isFiniteSize(c.biggest()) ? c.biggest() : c.smallest();
    }
};

// Scrolls a field that gains focus by keyboard out from under a floating top bar covering
// `inset` logical pixels at the top of this view; shows `child` unchanged.
class FocusClearOfBar final : public engine::StatefulView {
public:
    FocusClearOfBar(double inset, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), inset(inset), child(std::move(child)) {}
    double inset;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace orlith
