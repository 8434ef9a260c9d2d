/*
 * Builds a settings section from rows with an optional title and footer, and closes a form by
 * popping its navigator.
 */
#include "app/views/simple/settings_form.h"

#include "app/views/simple/common.h"
#include "engine/navigation/navigator.h"

namespace velquin {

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
    // Without a navigator nothing happens.
    if (engine::NavigatorState* navigator = engine::Navigator::of(context))
        navigator->pop(QVariant(true));
}

}  // namespace velquin
