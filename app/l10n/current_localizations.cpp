/*
 * Copies the last loaded instance into a static at the first call and returns that copy by
 * reference.
 */
#include "app/l10n/current_localizations.h"

#include <optional>
#include <stdexcept>

namespace velquin {

const AppLocalizations& currentAppLocalizations() {
    // An empty result is kept too: after a call before the first load, later calls go on throwing.
    static const std::optional<AppLocalizations> instance = AppLocalizations::lastLoaded();
    if (!instance) {
        throw std::logic_error("currentAppLocalizations read before the first locale load");
    }
    return *instance;
}

}  // namespace velquin
