/*
 * Converts a locale to its "_"-joined name and a saved name back to a locale.
 */
#include "app/l10n/locale.h"

#include <QStringList>

namespace velquin {

QString Locale::toString() const {
    QStringList parts;
    parts << languageCode;
    if (scriptCode && !scriptCode->isEmpty()) {
        parts << *scriptCode;
    }
    if (countryCode && !countryCode->isEmpty()) {
        parts << *countryCode;
    }
    // Drops an empty language code, so a bare country gives "CN", not "_CN".
    parts.removeAll(QString());
    return parts.join(u'_');
}

std::optional<Locale> getLocaleForString(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    // Empty parts are kept: an empty text yields one part and so a locale with an empty language,
    // not none.
    const QStringList parts = text->split(u'_');
    switch (parts.size()) {
        case 1:
            return Locale{parts[0], std::nullopt, std::nullopt};
        case 2:
            return Locale{parts[0], std::nullopt, parts[1]};
        case 3:
            return Locale{parts[0], parts[1], parts[2]};
        default:
            return std::nullopt;
    }
}

}  // namespace velquin
