/*
 * Texts are placed around a view tree for one locale, and the locale itself is made available to
 * the views below. An app first narrows the wanted tag to one it supports with resolveLocale and
 * passes the result to Localizations, which takes it as given. Its build then lets each supporting
 * delegate wrap the tree and puts a LocaleScope around the whole, which localeOf looks up from
 * below.
 */
#include "orlith_ui/localizations.h"

#include <QLocale>
#include <QRegularExpression>

namespace orlith {

namespace {

class FunctionDelegate final : public LocalizationsDelegate {
public:
    FunctionDelegate(std::function<bool(const QString&)> supported,
                     std::function<engine::ViewPtr(const QString&, engine::ViewPtr)> wrap)
        : supported_(std::move(supported)), wrap_(std::move(wrap)) {}
    bool isSupported(const QString& locale) const override {
        return !supported_ || supported_(locale);
    }
    // `wrap_` has no fallback like that of `supported_`: calling an empty std::function throws, so
    // a delegate needs a real wrap function.
    engine::ViewPtr wrap(const QString& locale, engine::ViewPtr child) const override {
        return wrap_(locale, std::move(child));
    }

private:
    std::function<bool(const QString&)> supported_;
    std::function<engine::ViewPtr(const QString&, engine::ViewPtr)> wrap_;
};

// Carries the resolved locale for localeOf.
class LocaleScope final : public engine::InheritedView {
public:
    LocaleScope(QString locale, engine::ViewPtr child)
        : InheritedView(std::move(child)), locale(std::move(locale)) {}
    QString locale;
    // Views that asked for the locale rebuild only when the tag changes, not whenever the scope is
    // rebuilt.
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const LocaleScope&>(old).locale != locale;
    }
};

// Cuts at the first separator of either kind, so "zh_CN" and "zh-CN" both give "zh"; a tag without
// one comes back whole.
QString languageOf(const QString& tag) {
    const qsizetype cut = tag.indexOf(QRegularExpression("[_-]"));
    return cut < 0 ? tag : tag.left(cut);
}

}  // namespace

LocalizationsDelegatePtr localizationsDelegate(
    std::function<bool(const QString&)> isSupported,
    std::function<engine::ViewPtr(const QString&, engine::ViewPtr)> wrap) {
    return std::make_shared<const FunctionDelegate>(std::move(isSupported), std::move(wrap));
}

LocalizationsDelegatePtr uiLocalizationsDelegate(
    std::function<bool(const QString&)> isSupported,
    std::function<UiLocalizationsPtr(const QString&)> load) {
    return localizationsDelegate(
        std::move(isSupported),
        [load = std::move(load)](const QString& locale, engine::ViewPtr child) -> engine::ViewPtr {
            // `load` runs on each wrap, and so on each build of Localizations; a costly one should
            // keep its own cache.
            return engine::make<UiLocalizationsScope>(load(locale), std::move(child));
        });
}

// Returns the supported list's own spelling, which the delegates are then asked about. With "de"
// and "en_US" supported, "en-GB" becomes "en_GB", has no exact match and gives "en_US" by
// language, while "fr" gives "de". List order therefore decides between regions and sets the
// default.
QString resolveLocale(const QString& wanted, const std::vector<QString>& supported) {
    // Must come before the last line, as front() on an empty vector is undefined.
    if (supported.empty()) {
        return wanted;
    }
    QString normal = wanted;
    normal.replace('-', '_');
    for (const QString& s : supported) {
        if (s.compare(normal, Qt::CaseInsensitive) == 0) {
            return s;
        }
    }
    const QString language = languageOf(normal);
    for (const QString& s : supported) {
        if (languageOf(s).compare(language, Qt::CaseInsensitive) == 0) {
            return s;
        }
    }
    return supported.front();
}

QString systemLocaleTag() {
    return QLocale::system().name();
}

engine::ViewPtr Localizations::build(engine::BuildContext&) const {
    // The first delegate ends up outermost, as the list reads.
    engine::ViewPtr tree = child;
    // Wrapping from the last delegate inwards out gives, for the list app, kit: LocaleScope, app,
    // kit, child. Null delegates and those that don't support the locale are skipped.
    for (auto it = delegates.rbegin(); it != delegates.rend(); ++it) {
        if (*it && (*it)->isSupported(locale)) {
            tree = (*it)->wrap(locale, tree);
        }
    }
    return engine::make<LocaleScope>(locale, tree);
}

// Registers the caller as a dependant, so it rebuilds when the locale changes.
std::optional<QString> Localizations::localeOf(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<LocaleScope>();
    if (!scope) {
        return std::nullopt;
    }
    return scope->locale;
}

}  // namespace orlith
