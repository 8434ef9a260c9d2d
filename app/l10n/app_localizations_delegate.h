#pragma once
// The localisation delegates that the view toolkit's localisation scope calls, and the adapter
// that serves the UI kit's texts from AppLocalizations.

#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"

#include <QString>

#include <vector>

namespace velquin {

class AppLocalizationDelegate {
public:
    // The seven supported locales, in order; the root view hands the same list to the toolkit.
    static const std::vector<Locale>& supportedLocales() {
        return AppLocalizations::supportedLocales();
    }

    bool isSupported(const Locale& locale) const { return AppLocalizations::isSupported(locale); }
    AppLocalizations load(const Locale& locale) const { return AppLocalizations::load(locale); }
    bool shouldReload(const AppLocalizationDelegate&) const { return false; }
};

// The UI kit's texts, each the AppLocalizations getter of the same key.
class AppUiLocalizations {
public:
    explicit AppUiLocalizations(AppLocalizations l10n) : l10n_(l10n) {}

    QString back() const { return l10n_.back(); }
    QString cancel() const { return l10n_.cancel(); }
    QString clearSearch() const { return l10n_.clearSearch(); }
    QString close() const { return l10n_.close(); }
    QString copy() const { return l10n_.copy(); }
    QString cut() const { return l10n_.cut(); }
    QString dialog() const { return l10n_.dialog(); }
    QString more() const { return l10n_.more(); }
    QString noSearchResults() const { return l10n_.noSearchResults(); }
    QString paste() const { return l10n_.paste(); }
    QString search() const { return l10n_.search(); }
    QString select() const { return l10n_.select(); }
    QString selectAll() const { return l10n_.selectAll(); }
    QString showLess() const { return l10n_.showLess(); }
    QString showMore() const { return l10n_.showMore(); }

private:
    AppLocalizations l10n_;
};

class AppUiLocalizationsDelegate {
public:
    bool isSupported(const Locale& locale) const { return AppLocalizations::isSupported(locale); }
    AppUiLocalizations load(const Locale& locale) const {
        return AppUiLocalizations(AppLocalizations::load(locale));
    }
    bool shouldReload(const AppUiLocalizationsDelegate&) const { return false; }
};

}  // namespace velquin
