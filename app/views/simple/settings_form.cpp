#include "app/views/simple/settings_form.h"

#include "app/features/form/form_row.h"
#include "app/l10n/current_localizations.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/common.h"
#include "engine/navigation/navigator.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/icons/glyphs.h"

namespace velquin {

engine::ViewPtr settingsFormPage(QString title, std::optional<QString> error,
                                 std::vector<engine::ViewPtr> content,
                                 std::function<void()> onSave) {
    std::vector<engine::ViewPtr> parts{ErrorBanner::of(error)};
    parts.insert(parts.end(), content.begin(), content.end());
    engine::FlexConfig column =
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min, 12);
    Scaffold::Options options;
    orlith::IconButtonData save;
    save.glyph = orlith::Glyphs::check();
    save.onPressed = std::make_shared<const std::function<void()>>(std::move(onSave));
    save.tooltip = currentAppLocalizations().save();
    options.confirmation = save;
    return engine::make<Scaffold>(
        engine::make<engine::CustomScrollView>(
            std::vector<engine::ViewPtr>{engine::make<engine::SliverPadding>(
                engine::EdgeInsets{16, 8, 16, 16}, engine::make<engine::SliverToBoxAdapter>(
                                                       engine::column(std::move(parts), column)))}),
        std::move(title), std::move(options));
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
engine::ViewPtr settingsSection(std::vector<engine::ViewPtr> rows, std::optional<QString> title,
                                std::optional<QString> footer) {
    return engine::make<SimpleSection>(std::move(rows), std::move(title), std::move(footer));
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void closeSettingsForm(engine::BuildContext& context) {
    if (engine::NavigatorState* navigator = engine::Navigator::of(context))
        navigator->pop(QVariant(true));
}

}  // namespace velquin
