/*
 * Connects the accessors to the intl layer. Loading a locale registers its catalogue, makes its
 * name the current one there and records the new instance; the two lookup forms then ask that
 * layer for a key's text. Both end in the accessor's English text when the layer has none.
 */
#include "app/l10n/app_localizations.h"

#include "app/l10n/intl/intl.h"
#include "app/l10n/intl/messages_all.h"

namespace velquin {
namespace {

std::optional<AppLocalizations>& lastLoadedSlot() {
    static std::optional<AppLocalizations> slot;
    return slot;
}

}  // namespace

AppLocalizations AppLocalizations::load(const Locale& locale) {
    // A country code that is present but empty gives the bare language code; an absent one goes
    // through toString.
    const QString name = locale.countryCode && locale.countryCode->isEmpty() ? locale.languageCode
                                                                             : locale.toString();
    const QString canonical = intl::canonicalizedLocale(name);
    // The answer does not matter: without a catalogue the texts are the English ones.
    intl::initializeMessages(canonical);
    intl::setDefaultLocale(canonical);
    AppLocalizations instance;
    lastLoadedSlot() = instance;
    return instance;
}

std::optional<AppLocalizations> AppLocalizations::lastLoaded() {
    return lastLoadedSlot();
}

const std::vector<Locale>& AppLocalizations::supportedLocales() {
    static const std::vector<Locale> locales = {
        {QStringLiteral("en"), std::nullopt, std::nullopt},
        {QStringLiteral("es"), std::nullopt, std::nullopt},
        {QStringLiteral("fr"), std::nullopt, std::nullopt},
        {QStringLiteral("ja"), std::nullopt, std::nullopt},
        {QStringLiteral("ko"), std::nullopt, std::nullopt},
        {QStringLiteral("ru"), std::nullopt, std::nullopt},
        {QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")},
    };
    return locales;
}

// Compares language codes exactly, so letter case matters.
bool AppLocalizations::isSupported(const Locale& locale) {
    for (const Locale& supported : supportedLocales()) {
        if (supported.languageCode == locale.languageCode) {
            return true;
        }
    }
    return false;
}

QString AppLocalizations::lookup(std::string_view key, std::u16string_view english) {
    // fromRawData does not copy the characters. When the fallback is returned it still points into
    // english, whose buffer must therefore outlive the result, as a string literal does.
    const QString fallback = QString::fromRawData(reinterpret_cast<const QChar*>(english.data()),
                                                  static_cast<qsizetype>(english.size()));
    return intl::message(fallback, key);
}

// The English function runs only after a miss, so a text found in a catalogue costs no English
// formatting.
QString AppLocalizations::lookup(std::string_view key, const intl::MessageArgs& args,
                                 EnglishFunction english) {
    if (auto found = intl::lookupMessage(key, args)) {
        return std::move(*found);
    }
    return english(args);
}

}  // namespace velquin
