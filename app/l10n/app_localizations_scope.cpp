/*
 * Reads the app's texts from the nearest AppLocalizationsScope; the relative-age text goes through
 * of, so it throws where maybeOf finds none.
 */
#include "app/l10n/app_localizations_scope.h"

#include <stdexcept>

namespace velquin {

std::optional<AppLocalizations> AppLocalizations::maybeOf(engine::Element& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<AppLocalizationsScope>();
    if (!scope)
        return std::nullopt;
    // texts may itself be empty, so a scope without texts gives the same result as no scope.
    return scope->texts;
}

AppLocalizations AppLocalizations::of(engine::Element& context) {
    auto texts = maybeOf(context);
    if (!texts)
        throw std::logic_error("no AppLocalizations in the localisation scope");
    return *texts;
}

QString getLastUpdateTimeDesc(const QDateTime& time, engine::BuildContext& context) {
    return getLastUpdateTimeDesc(time, AppRelativeTimeTexts(AppLocalizations::of(context)));
}

}  // namespace velquin
