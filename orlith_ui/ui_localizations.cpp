/*
 * Finds the app's kit texts through the nearest UiLocalizationsScope and throws when the scope or
 * its texts are absent.
 */
#include "orlith_ui/ui_localizations.h"

#include <stdexcept>

namespace orlith {

const UiLocalizations& UiLocalizations::of(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<UiLocalizationsScope>();
    if (!scope || !scope->texts) {
        throw std::logic_error("the kit's texts (UiLocalizations) are not registered");
    }
    return *scope->texts;
}

}  // namespace orlith
