#pragma once
// A locale value: language, optional script and optional country, as the platform reports it.

#include <QString>

#include <optional>

namespace velquin {

struct Locale {
    QString languageCode;
    std::optional<QString> scriptCode;
    std::optional<QString> countryCode;

    // Language, script and country joined by "_", leaving out absent or empty parts.
    QString toString() const;

    bool operator==(const Locale&) const = default;
};

// The saved locale setting as a locale: one part is a language, two are language and country,
// three are language, script and country; any other number of "_"-separated parts gives none.
std::optional<Locale> getLocaleForString(const std::optional<QString>& text);

}  // namespace velquin
