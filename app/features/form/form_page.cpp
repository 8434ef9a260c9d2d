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
    if (onSave)
        save.onPressed = std::make_shared<const std::function<void()>>(onSave);

    std::vector<ViewPtr> rows;
    rows.reserve(children.size() + 1);
    rows.push_back(ErrorBanner::of(error));
    rows.insert(rows.end(), children.begin(), children.end());

    ViewPtr body = make<engine::Builder>([rows](engine::BuildContext& c) -> ViewPtr {
        const engine::EdgeInsets insets{
            kHorizontalPadding, orlith::BuildContextExtension::sectionsTopPadding(c),
            kHorizontalPadding, orlith::BuildContextExtension::bottomInset(c) + kBottomPadding};
        engine::FlexConfig config = engine::columnConfig();
        config.crossAxisAlignment = engine::CrossAxisAlignment::stretch;
        config.mainAxisSize = engine::MainAxisSize::min;
        return make<engine::CustomScrollView>(std::vector<ViewPtr>{make<engine::SliverPadding>(
            insets, make<engine::SliverToBoxAdapter>(engine::column(rows, config)))});
    });

    Scaffold::Options options;
    options.confirmation = std::move(save);
    return make<Scaffold>(std::move(body), title, std::move(options));
}

}  // namespace velquin
