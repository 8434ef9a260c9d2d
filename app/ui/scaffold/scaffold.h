#pragma once
// The frame of every page and sheet of the app's screens. A page hands it a body, a title, its
// bar actions and a few switches; the scaffold decides from how the page is presented (full
// page, bottom, form or side sheet; wide or mobile view) what the top bar shows: the back or
// close button, the title, the actions folded into three slots with an overflow menu, the
// Cancel and confirm buttons at the foot of a form sheet and a loading strip. It reads nothing
// but its parameters and the view tree.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/foundation/listenable.h"
#include "engine/views/framework.h"
#include "orlith_ui/icon_button_data.h"
#include "orlith_ui/popup_menu.h"

namespace velquin {

// The search a page may give its scaffold: the callback that hears every change of the query,
// and the query itself (none while search mode is off, empty text once it is entered).
struct AppBarSearchState {
    std::function<void(const QString&)> onSearch;
    std::optional<QString> query;
    AppBarSearchState withQuery(std::optional<QString> q) const { return {onSearch, std::move(q)}; }
};

class Scaffold final : public engine::StatefulView {
public:
    struct Options {
        // Shown in the title's place instead of the title text.
        engine::ViewPtr titleView;
        // The loading strip along the bottom edge of the top bar.
        bool loading = false;
        // Ready-made views among the bar actions, after the buttons and before the overflow
        // button; each takes one slot.
        std::vector<engine::ViewPtr> extraActions;
        // Placed before `actions`.
        std::optional<orlith::IconButtonData> primaryAction;
        std::vector<orlith::IconButtonData> actions;
        // The page's own overflow-menu items, after the folded actions.
        std::vector<orlith::PopupMenuItemPtr> menuItems;
        // The confirm button at the foot of a form sheet, otherwise the last bar action.
        std::optional<orlith::IconButtonData> confirmation;
        // Enables search; its query changes reach `onSearch`. Ctrl+F on the frontmost page
        // enters it (the query becomes empty text).
        std::optional<AppBarSearchState> search;
        // Shown beside the search field while searching.
        std::vector<orlith::IconButtonData> searchActions;
        // Never dock the search at the foot of a pushed page on a mobile view.
        bool keepSearchInBar = false;
        // What the back button does (without: pop the route if it can be popped).
        std::function<void()> onBack;
        // Outside sheets: the leading button is a Close button that runs this.
        std::function<void()> onClose;
        // The back button as a flat icon button instead of a bar button.
        bool flatBack = false;
    };

    Scaffold(engine::ViewPtr body, QString title, Options options, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          body(std::move(body)),
          title(std::move(title)),
          options(std::move(options)) {}
    Scaffold(engine::ViewPtr body, QString title)
        : Scaffold(std::move(body), std::move(title), Options{}) {}
    engine::ViewPtr body;
    QString title;
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The bar items joined by 8-pixel gaps, then the gap at the container edge.
std::vector<engine::ViewPtr> genActions(std::vector<engine::ViewPtr> items);

// Item 1, separator, item 2, …, last item; nothing for an empty list.
std::vector<engine::ViewPtr> separatedBy(std::vector<engine::ViewPtr> items,
                                         const engine::ViewPtr& separator);

namespace ScaffoldGlyphs {
const orlith::GlyphPtr& search();
const orlith::GlyphPtr& close();
const orlith::GlyphPtr& backArrow();
const orlith::GlyphPtr& backChevron();
const orlith::GlyphPtr& more();
}  // namespace ScaffoldGlyphs

}  // namespace velquin
