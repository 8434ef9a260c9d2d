/*
 * Counts the slots a page's bar buttons need and, when they exceed the bar's three, moves the
 * later candidates to the overflow list.
 */
#include "app/ui/scaffold/bar_actions.h"

#include <algorithm>

namespace velquin {

FoldedBarActions foldBarActions(const BarActionFold& in) {
    std::vector<orlith::IconButtonData> candidates;
    if (in.primary)
        candidates.push_back(*in.primary);
    candidates.insert(candidates.end(), in.actions.begin(), in.actions.end());
    const int taken = in.takenSlots + (in.hasSearchButton ? 1 : 0) + (in.confirmation ? 1 : 0);

    FoldedBarActions out;
    const int needed = static_cast<int>(candidates.size()) + taken + (in.hasMenuItems ? 1 : 0);
    if (needed <= kBarSlots) {
        out.kept = std::move(candidates);
        out.overflow = in.hasMenuItems;
    } else {
        // With a search button, a primary and two actions, 4 slots are needed and `taken` is 1, so
        // the primary stays and both actions fold.
        const auto keep =
            static_cast<std::size_t>(std::clamp(2 - taken, 0, static_cast<int>(candidates.size())));
        out.kept.assign(candidates.begin(), candidates.begin() + static_cast<long>(keep));
        out.folded.assign(candidates.begin() + static_cast<long>(keep), candidates.end());
        out.overflow = !out.folded.empty() || in.hasMenuItems;
    }
    // Already counted in `taken`, so it never folds.
    if (in.confirmation)
        out.kept.push_back(*in.confirmation);
    return out;
}

}  // namespace velquin
