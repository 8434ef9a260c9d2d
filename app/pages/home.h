#pragma once
// The main window's home: while start-up attaches, a launch screen with the mascot and the
// current step (for at most 12 s from the gate's creation); then one page per navigation item
// in a paged view that follows the current page label. Narrow windows switch pages with the
// floating dock or the fixed bar, wider ones with the sidebar. Back pops a page's own route,
// or closes the window.

#include <cmath>
#include <optional>

#include "app/enum/page_label.h"
#include "base/clock.h"
#include "base/task.h"
#include "engine/scrolling/page_view.h"
#include "reactive/views/consumer.h"

namespace velquin {

class HomePage final : public reactive::ConsumerView {
public:
    explicit HomePage(engine::KeyPtr key = nullptr) : ConsumerView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;

    // How long the launch screen may hold the window.
    static constexpr base::Millis kLaunchLimit{12000};
    // How long a switch between neighbouring pages takes on a phone-sized window.
    static constexpr std::chrono::milliseconds kSlideDuration{300};
    static constexpr std::chrono::milliseconds kFadeDuration{220};

    // The key the shown page's content carries; the back handling finds the page by it.
    static const engine::KeyPtr& pageKeyOf(PageLabel label);
};

// The launch screen by itself (the mascot and the current launch step), for previews.
engine::ViewPtr makeSimpleLaunchView();

// Decodes the launch screen's character picture on a worker, at the width the launch screen
// draws it on a window of this pixel ratio; the launch screen's first frame then finds it
// decoded. Completes when the picture is.
base::Task<void> decodeLaunchPicture(double devicePixelRatio);

// Back requests of the home route: pop the shown page's own route, else close the window
// (hidden or the ordered exit, by the setting).
class HomeBackScopeContainer final : public engine::StatelessView {
public:
    explicit HomeBackScopeContainer(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// Whether a page at `slot` may be painted from a snapshot: exactly while it is off its place
// by more than a thousandth of a page.
struct PageSnapshotFlag {
    // The page's offset from its place, in page widths (-1..1); 0 before the first layout.
    static double offsetOf(const engine::PageController& controller, int slot);
    static bool allowedAt(double offset) { return std::abs(offset) > 0.001; }
};

}  // namespace velquin
