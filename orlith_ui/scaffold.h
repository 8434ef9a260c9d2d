#pragma once
// The kit's page frame and the small pieces it rests on. The frame puts a top bar over the
// page body, reserves the room the bar covers, keeps the body above the on-screen keyboard,
// docks an optional foot at the bottom edge and publishes the insets scrolling content pads
// itself by; inside a bottom or form sheet the same parts become a sheet page under a floating
// sheet header. The pieces: how the page is presented (in a sheet or not), whether its bar is
// the compact one, the layout objects of the bar's title and of the body's boundary, and the
// companion that keeps a keyboard-focused field from hiding under a floating top bar.

#include "engine/rendering/box.h"
#include "engine/views/framework.h"
#include "orlith_ui/app_bar.h"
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
    std::optional<double> computeDryBaseline(const engine::BoxConstraints& c,
                                             engine::TextBaseline b) override;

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

// Pads its child below the app bar of its page; content inside reserves no bar again.
class AppBarClearance final : public engine::StatelessView {
public:
    explicit AppBarClearance(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

class OrlithScaffold final : public engine::StatelessView {
public:
    static constexpr double kFootHeight = 64;
    static constexpr double kCompactBarInset = 68;

    struct Parts {
        ScaffoldBarPtr appBar;        // none: no bar
        engine::ViewPtr body;         // the page content
        engine::ViewPtr foot;         // docked at the bottom edge
        engine::ViewPtr footActions;  // below the page in compact sheets
    };
    explicit OrlithScaffold(Parts parts, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), parts(std::move(parts)) {}
    Parts parts;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace orlith
