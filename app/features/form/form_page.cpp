/*
 * Builds a form page by putting the error banner and the caller's rows into one scrolling list and
 * handing that list to a Scaffold along with the title and the save action.
 */
#include "app/features/form/form_page.h"

#include "app/features/form/form_row.h"
#include "app/l10n/app_localizations.h"
#include "app/ui/scaffold/scaffold.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/layout_scopes.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

ViewPtr FormPage::build(engine::BuildContext& context) const {
    orlith::IconButtonData save;
    save.glyph = orlith::Glyphs::check();
    save.tooltip = AppLocalizations::of(context).save();
    // Without a callback, onPressed stays unset.
    if (onSave)
        save.onPressed = std::make_shared<const std::function<void()>>(onSave);

    std::vector<ViewPtr> rows;
    rows.reserve(children.size() + 1);
    // The banner is added even without an error, so it is row 0 in both cases and the form rows
    // keep their indices when an error appears or clears.
    rows.push_back(ErrorBanner::of(error));
    rows.insert(rows.end(), children.begin(), children.end());

    // The insets are read from the Builder's own context, below the Scaffold. The rows are
    // captured by value because this callback runs after build has returned.
    ViewPtr body = make<engine::Builder>([rows](engine::BuildContext& c) -> ViewPtr {
        const engine::EdgeInsets insets{
            kHorizontalPadding, orlith::BuildContextExtension::sectionsTopPadding(c),
            kHorizontalPadding, orlith::BuildContextExtension::bottomInset(c) + kBottomPadding};
        engine::SliverChildBuilderDelegate rowsByIndex;
        rowsByIndex.childCount = int(rows.size());
        rowsByIndex.builder = [rows](engine::BuildContext&, int i) { return rows[size_t(i)]; };
        engine::ScrollViewOptions list;
        list.shrinkWrap = true;
        return make<engine::ListView>(std::move(rowsByIndex), std::nullopt, insets,
                                      std::move(list));
    });

    Scaffold::Options options;
    options.confirmation = std::move(save);
    return make<Scaffold>(std::move(body), title, std::move(options));
}

}  // namespace velquin
