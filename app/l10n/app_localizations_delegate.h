#pragma once
// The localisation delegates that the view toolkit's localisation scope calls, and the adapter
// that serves the UI kit's texts from AppLocalizations.

#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "orlith_ui/ui_localizations.h"

#include <QString>

#include <memory>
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
class AppUiLocalizations final : public orlith::UiLocalizations {
public:
    explicit AppUiLocalizations(AppLocalizations l10n) : l10n_(l10n) {}

    QString back() const override { return l10n_.back(); }
    QString cancel() const override { return l10n_.cancel(); }
    QString clearSearch() const override { return l10n_.clearSearch(); }
    QString close() const override { return l10n_.close(); }
    QString copy() const override { return l10n_.copy(); }
    QString cut() const override { return l10n_.cut(); }
    QString dialog() const override { return l10n_.dialog(); }
    QString more() const override { return l10n_.more(); }
    QString noSearchResults() const override { return l10n_.noSearchResults(); }
    QString paste() const override { return l10n_.paste(); }
    QString search() const override { return l10n_.search(); }
    QString select() const override { return l10n_.select(); }
    QString selectAll() const override { return l10n_.selectAll(); }
    QString showLess() const override { return l10n_.showLess(); }
    QString showMore() const override { return l10n_.showMore(); }

private:
    AppLocalizations l10n_;
};

class AppUiLocalizationsDelegate {
public:
    bool isSupported(const Locale& locale) const { return AppLocalizations::isSupported(locale); }
    // Shared, as the root view hands it to the kit's scope.
    std::shared_ptr<const AppUiLocalizations> load(const Locale& locale) const {
        return std::make_shared<const AppUiLocalizations>(AppLocalizations::load(locale));
    }
    bool shouldReload(const AppUiLocalizationsDelegate&) const { return false; }
};

}  // namespace velquin
