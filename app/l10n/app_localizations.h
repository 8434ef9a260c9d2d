#pragma once
// AppLocalizations: one accessor per message key, each giving the key's text in the current
// language, or the English text it carries when no catalogue serves the key. Instances carry
// no state: every accessor reads the facility's current locale at the moment of the call.

#include "app/l10n/intl/message_args.h"
#include "app/l10n/locale.h"

#include <QString>

#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {
class Element;
}

namespace velquin {

class AppLocalizations {
public:
    // A count that may be whole or real; callers pass whole numbers.
    struct Number {
        intl::MessageArg value;
        template <std::integral T>
        Number(T v) : value(static_cast<std::int64_t>(v)) {}
        Number(double v) : value(v) {}
    };

    // The signature of an accessor, for consistency checks against the catalogues.
    struct AccessorInfo {
        enum class ArgType { text, integer, number, value };
        std::string_view key;
        std::vector<ArgType> args;
    };

    // Registers the catalogue serving the locale, makes its canonical name the current locale
    // name (also when no catalogue serves it) and returns a new instance, which is also kept as
    // the last-loaded one. Completes at once.
    static AppLocalizations load(const Locale& locale);

    // The instance of the nearest localisation scope above the context; a context without one
    // is a programming error (std::logic_error). maybeOf gives none instead.
    static AppLocalizations of(::engine::Element& context);
    static std::optional<AppLocalizations> maybeOf(::engine::Element& context);

    // The last instance that load returned, if any.
    static std::optional<AppLocalizations> lastLoaded();

    // The seven supported locales, in order.
    static const std::vector<Locale>& supportedLocales();

    // True when the language code equals that of a supported locale (country and script are
    // ignored: zh_TW and en_GB are supported, pt_BR is not).
    static bool isSupported(const Locale& locale);

    // Every accessor with its key and argument types, in key order.
    static const std::vector<AccessorInfo>& accessors();

#include "app/l10n/app_localizations_accessors.inc"

private:
    AppLocalizations() = default;

    using EnglishFunction = QString (*)(const intl::MessageArgs&);
    static QString lookup(std::string_view key, std::u16string_view english);
    static QString lookup(std::string_view key, const intl::MessageArgs& args,
                          EnglishFunction english);
};

}  // namespace velquin
