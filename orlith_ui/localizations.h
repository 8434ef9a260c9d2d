#pragma once
// The localisation scope of the view tree. Each delegate places its own texts for the resolved
// locale around the tree (the app's texts, the kit's texts), so the kit never needs to know the
// app's text classes. Locales are tags such as "en" or "zh_CN".

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/views/framework.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith {

class LocalizationsDelegate {
public:
    virtual ~LocalizationsDelegate() = default;
    virtual bool isSupported(const QString& locale) const = 0;
    // Places this delegate's texts for `locale` around `child`.
    virtual engine::ViewPtr wrap(const QString& locale, engine::ViewPtr child) const = 0;
};
using LocalizationsDelegatePtr = std::shared_ptr<const LocalizationsDelegate>;

// A delegate from two functions, for texts that come as a scope builder; without
// `isSupported` it serves every locale.
LocalizationsDelegatePtr localizationsDelegate(
    std::function<bool(const QString&)> isSupported,
    std::function<engine::ViewPtr(const QString&, engine::ViewPtr)> wrap);

// The kit's texts: `load` gives the UiLocalizations of a supported locale (placed in a
// UiLocalizationsScope).
LocalizationsDelegatePtr uiLocalizationsDelegate(
    std::function<bool(const QString&)> isSupported,
    std::function<UiLocalizationsPtr(const QString&)> load);

// The supported locale for a wanted one: the same tag, else the first with the same language
// (a region the app does not have falls back to the language), else the first supported.
QString resolveLocale(const QString& wanted, const std::vector<QString>& supported);

// The platform's locale as a tag ("en_US").
QString systemLocaleTag();

class Localizations final : public engine::StatelessView {
public:
    Localizations(QString locale, std::vector<LocalizationsDelegatePtr> delegates,
                  engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          locale(std::move(locale)),
          delegates(std::move(delegates)),
          child(std::move(child)) {}
    QString locale;
    std::vector<LocalizationsDelegatePtr> delegates;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    // The locale of the nearest localisation scope, or none outside every scope.
    static std::optional<QString> localeOf(engine::BuildContext& context);
};

}  // namespace orlith
