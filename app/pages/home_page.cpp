/*
 * Builds a centred column with the app's title and, under it, the label of the current launch step
 * when there is one. The step comes from a watched provider, so a change of step builds the column
 * again.
 */
#include "app/pages/home_page.h"

#include "app/l10n/l10n_labels.h"
#include "app/providers/app.h"
#include "app/view_pieces/plain_surface.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/theme.h"

namespace velquin {

engine::ViewPtr HomePage::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    const std::optional<LaunchStep> step = ref.watch(currentLaunchStepProvider);
    const orlith::ColorScheme& scheme = orlith::Theme::of(context)->scheme();
    engine::TextStyle title = orlith::textStyleOf(context, orlith::AppTextStyle::largeTitle, true);
    title.color = orlith::toEngineColor(scheme.onSurface);
    engine::TextStyle detail = orlith::textStyleOf(context, orlith::AppTextStyle::callout);
    detail.color = orlith::toEngineColor(scheme.onSurfaceVariant);
    std::vector<engine::ViewPtr> lines = {engine::text(QStringLiteral("Velquin VPN"), title)};
    // With no step, neither the gap nor the label is added and the title alone is centred; a gap
    // outside this branch would push the title above the middle.
    if (step) {
        lines.push_back(engine::make<engine::SizedBox>(std::nullopt, 12.0));
        lines.push_back(engine::text(LaunchStepL10n::label(*step), detail));
    }
    return engine::make<PlainSurface>(engine::make<engine::Center>(engine::column(
        lines,
        engine::columnConfig(engine::MainAxisAlignment::center, engine::CrossAxisAlignment::center,
                             engine::MainAxisSize::min))));
}

}  // namespace velquin
