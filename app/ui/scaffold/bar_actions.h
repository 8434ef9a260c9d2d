#pragma once
// How a page's bar actions fit the top bar's three slots: what stays in the bar and what moves
// to the overflow menu. Pure logic, so that the rule can be checked without views.

#include <optional>
#include <vector>

#include "orlith_ui/icon_button_data.h"

namespace velquin {

struct FoldedBarActions {
    // Actions that move to the overflow menu, in candidate order; the page's own menu items
    // follow them there.
    std::vector<orlith::IconButtonData> folded;
    // Actions that stay in the bar, in order; the confirmation, when given, is last.
    std::vector<orlith::IconButtonData> kept;
    // Whether the bar shows the overflow button (it then takes the third slot).
    bool overflow = false;
};

struct BarActionFold {
    bool hasSearchButton = false;
    std::vector<orlith::IconButtonData> actions;
    int takenSlots = 0;  // views already placed in the bar (the page's extra views)
    std::optional<orlith::IconButtonData> primary;
    std::optional<orlith::IconButtonData> confirmation;
    bool hasMenuItems = false;
};

inline constexpr int kBarSlots = 3;

// The candidates are `primary` and the actions; a search button and a confirmation each take
// a slot. When everything (and an overflow button for the page's own menu items) fits in three
// slots nothing folds; otherwise the first max(0, 2 - taken) candidates stay, the others fold
// and the overflow button takes the third slot.
FoldedBarActions foldBarActions(const BarActionFold& in);

}  // namespace velquin
