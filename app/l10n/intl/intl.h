#pragma once
// The message-formatting facility: a process-wide current default locale, locale-name
// verification, the composite lookup of registered catalogues and plural selection by the
// CLDR rules of the default locale. UI thread only; no locks.

#include "app/l10n/intl/message_args.h"
#include "app/l10n/intl/message_lookup.h"

#include <QString>

#include <functional>
#include <optional>
#include <string_view>

namespace velquin::intl {

// The current default locale; while unset it reads as "en_US", and that first read sets it.
QString defaultLocale();
void setDefaultLocale(const QString& name);

// Locale-name forms used by verification. Our own rules, so that no library canonicalises a
// name behind our back ("iw" stays "iw").
QString canonicalizedLocale(const QString& name);
QString languageAndRegionLocale(const QString& name);
QString shortLocale(const QString& name);
// The legacy-code twin of a whole name ("iw" <-> "he"), or the name itself.
QString deprecatedLocale(const QString& name);

// Tests the name, then its canonical, language-and-region and language-only forms, the
// legacy-code swaps of the name, of its language-only and of its canonical form, then
// "fallback". The first that passes is the result; otherwise onFailure(name).
using LocaleExists = std::function<bool(const QString&)>;
using LocaleFailure = std::function<std::optional<QString>(const QString&)>;
std::optional<QString> verifiedLocale(const std::optional<QString>& name,
                                      const LocaleExists& exists, const LocaleFailure& onFailure);

// Finds the catalogue for a canonical locale name, or null.
using CatalogueFinder = std::function<const MessageLookup*(const QString&)>;

// Installs the composite lookup in place of the placeholder unless it is installed.
void initializeInternalMessageLookup();
bool compositeLookupInstalled();

// Registers a locale name with a finder (nothing happens for a name already held).
void addLocale(const QString& name, const CatalogueFinder& finder);

// The catalogue's text for a key under the current default locale, or none when the lookup is
// the placeholder, no catalogue serves the locale or the catalogue lacks the key. An empty key
// means the default text is the key. Errors of the entry (argument count, count type) propagate.
std::optional<QString> lookupMessage(std::string_view key, const MessageArgs& args,
                                     const QString& defaultText = {});

// lookupMessage, or the default text.
QString message(const QString& defaultText, std::string_view key, const MessageArgs& args = {});

// The forms a message passes to the plural selection; other is always given.
struct PluralForms {
    std::optional<QString> one;
    std::optional<QString> few;
    std::optional<QString> many;
    QString other;
};

// Chooses a form for a count by the exact-1 rule and the CLDR rules of the default locale's
// language. A count that is not a number raises MessageTypeError.
QString selectPlural(const MessageArg& count, const PluralForms& forms);

// The CLDR plural category ("zero", "one", "two", "few", "many" or "other") of a number under
// the rules found for a locale name; a name without rules gives "other".
QString pluralCategory(const QString& localeName, double count);

namespace testing {
// Back to the start state: placeholder lookup, unset default locale.
void resetFacility();
}  // namespace testing

}  // namespace velquin::intl
