#pragma once
// The localisation scope of the view tree: the root view places the app's texts here, and
// views below it read them with AppLocalizations::of; the kit's own texts go beside them.

#include "app/common/util/datetime.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "engine/views/framework.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velquin {

class AppLocalizationsScope final : public engine::InheritedView {
public:
    AppLocalizationsScope(std::optional<AppLocalizations> texts, engine::ViewPtr child,
                          engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), texts(texts) {}
    std::optional<AppLocalizations> texts;
    // Instances carry no state, so only a scope gaining or losing its texts changes anything.
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const AppLocalizationsScope&>(old).texts.has_value() !=
               texts.has_value();
    }
};

// The relative-age words in the current language.
class AppRelativeTimeTexts final : public RelativeTimeTexts {
public:
    explicit AppRelativeTimeTexts(AppLocalizations l10n) : l10n_(l10n) {}
    QString unknown() const override { return l10n_.unknown(); }
    QString justNow() const override { return l10n_.justNow(); }
    QString minutesAgoShort(int64_t n) const override { return l10n_.minutesAgoShort(n); }
    QString hoursAgoShort(int64_t n) const override { return l10n_.hoursAgoShort(n); }
    QString daysAgoShort(int64_t n) const override { return l10n_.daysAgoShort(n); }
    QString monthsAgoShort(int64_t n) const override { return l10n_.monthsAgoShort(n); }
    QString yearsAgoShort(int64_t n) const override { return l10n_.yearsAgoShort(n); }

private:
    AppLocalizations l10n_;
};

// The relative age of a last update, with the texts of the context's localisation scope.
QString getLastUpdateTimeDesc(const QDateTime& time, engine::BuildContext& context);

}  // namespace velquin
