#pragma once
// The catalogue registry: the only way into the seven message catalogues.

#include "app/l10n/intl/message_lookup.h"

#include <QString>

#include <optional>

namespace velquin::intl {

// Registers the catalogue that serves a locale name (the name, its canonical, its
// language-and-region or its language-only form must be one of "en", "es", "fr", "ja", "ko",
// "ru", "zh_CN") with the facility's composite lookup. True when a catalogue serves the name;
// false changes nothing. Completes at once: nothing is read from disk.
bool initializeMessages(const QString& localeName);

// The catalogue of exactly one of the seven names (case-sensitive), or null.
const MessageLookup* findExact(const QString& localeName);

// The names the registry accepts, in order.
const std::vector<QString>& registeredLocaleNames();

namespace testing {
// Forgets the loader map (the catalogue objects stay; they never change).
void resetRegistry();
}  // namespace testing

}  // namespace velquin::intl
