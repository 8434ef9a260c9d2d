#pragma once
// The touch-style menu of a text selection: a pill of text commands above or below the
// selection; when they do not fit, as many as fit and a chevron that unfolds the bar into a
// card of every command. Changing the commands folds it back to the bar.

#include <memory>
#include <vector>

#include "engine/foundation/listenable.h"
#include "engine/navigation/routes.h"
#include "orlith_ui/popup_menu.h"

namespace orlith {

using EditMenuItemsPtr = std::shared_ptr<engine::ValueNotifier<std::vector<PopupMenuItemPtr>>>;
using EditMenuAnchorPtr = std::shared_ptr<engine::ValueNotifier<engine::Rect>>;

// Where the bar and the card go inside a page.
struct EditMenuLayout {
    engine::Rect area;
    std::vector<double> cellWidths;
    int fitting = 0;
    bool allFit = false;
    bool below = false;
    engine::Rect bar, card, bounds;

    static constexpr double kBarHeight = 44;
    static constexpr double kRowHeight = 42;
    // The number of cells shown in the bar: all when they fit in `available` with the insets,
    // else as many as fit beside the chevron, at least one.
    static int fittingCells(const std::vector<double>& widths, double available);
    // `page` is the page's size, `topInset` the top system inset, `bottomInset` the larger of
    // the bottom system inset and the view inset, `anchor` the selection's rect.
    static EditMenuLayout of(engine::Size page, double topInset, double bottomInset,
                             engine::Rect anchor, std::vector<double> cellWidths);
};

class EditMenuRoute final : public engine::PopupRoute {
public:
    // `elevated`: the source lies on an elevated surface, and so does the menu.
    EditMenuRoute(EditMenuItemsPtr items, EditMenuAnchorPtr anchor, bool elevated = false);
    EditMenuItemsPtr items;
    EditMenuAnchorPtr anchor;
    bool elevated;

    engine::Duration transitionDuration() const override { return engine::fromMillis(405); }
    engine::Duration reverseTransitionDuration() const override { return engine::fromMillis(150); }
    std::optional<engine::Color> barrierColor() const override { return std::nullopt; }
    engine::ViewPtr buildPage(engine::BuildContext& context,
                              const engine::DoubleAnimationPtr& animation,
                              const engine::DoubleAnimationPtr& secondary) override;
    // Pops the route when it is the current one.
    void dismiss();

protected:
    engine::ViewPtr buildModalBarrier(engine::BuildContext& context) override;
};

}  // namespace orlith
