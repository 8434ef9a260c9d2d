/*
 * Finds message texts for one process-wide current locale and picks plural forms by ICU's rules.
 * addLocale registers catalogues and creates the composite lookup on first use; before that
 * lookupMessage finds nothing and message returns its default text. Catalogues and plural rules
 * are both found through verifiedLocale, which tries several spellings of a locale name in turn.
 * The shared slots and caches take no lock, so calls must not overlap between threads.
 */
#include "app/l10n/intl/intl.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <QHash>
#include <QSet>

#include <memory>

namespace velquin::intl {
namespace {

std::optional<QString>& defaultLocaleSlot() {
    static std::optional<QString> slot;
    return slot;
}

// Finds the separator after a language code of two or three letters: 2 for "en_US", 3 for
// "fil-PH", -1 for "en". The size checks come before the indexing they protect.
int separatorPosition(const QString& name) {
    if (name.size() <= 2) {
        return -1;
    }
    if (name[2] == u'-' || name[2] == u'_') {
        return 2;
    }
    if (name.size() <= 3) {
        return -1;
    }
    if (name[3] == u'-' || name[3] == u'_') {
        return 3;
    }
    return -1;
}

// Shorter parts are taken as regions and upper-cased, "us" to "US"; from four characters on, as in
// "Hant", the case is kept.
QString upperWhenShort(const QString& region) {
    return region.size() < 4 ? region.toUpper() : region;
}

class CompositeLookup {
public:
    void addLocale(const QString& name, const CatalogueFinder& finder) {
        // The first catalogue registered under a name stays; later calls for that name do not
        // reach the finder.
        if (catalogues_.contains(name)) {
            return;
        }
        const QString canonical = canonicalizedLocale(name);
        const MessageLookup* found = finder(canonical);
        // Nothing is recorded when the finder has no catalogue, so a later call for the name asks
        // again.
        if (found == nullptr) {
            return;
        }
        // Stored under both spellings, so "zh-cn" is also found as "zh_CN". The table does not own
        // the catalogues, which must outlive it.
        catalogues_.insert(name, found);
        catalogues_.insert(canonical, found);
        // lookupFor may have remembered a miss for this name, which would hide the new catalogue.
        if (lastLocale_ == name) {
            lastLocale_.reset();
            lastLookup_ = nullptr;
        }
    }

    const MessageLookup* lookupFor(const QString& locale) {
        if (lastLocale_ == locale) {
            return lastLookup_;
        }
        // The failure handler returns the name itself, which is not in the table, so value gives
        // null. That miss is remembered like a hit.
        const auto verified = verifiedLocale(
            locale, [this](const QString& n) { return catalogues_.contains(n); },
            [](const QString& n) { return std::optional<QString>(n); });
        lastLocale_ = locale;
        lastLookup_ = verified ? catalogues_.value(*verified, nullptr) : nullptr;
        return lastLookup_;
    }

private:
    QHash<QString, const MessageLookup*> catalogues_;
    std::optional<QString> lastLocale_;
    const MessageLookup* lastLookup_ = nullptr;
};

std::unique_ptr<CompositeLookup>& lookupSlot() {
    static std::unique_ptr<CompositeLookup> slot;  // null: the placeholder
    return slot;
}

// Holds both the full names and the bare languages of ICU's locales, so "de_AT" contributes
// "de_AT" and "de". Built once, at the first use.
const QSet<QString>& pluralRuleLocales() {
    static const QSet<QString> names = [] {
        QSet<QString> set;
        int32_t count = 0;
        const icu::Locale* available = icu::Locale::getAvailableLocales(count);
        for (int32_t i = 0; i < count; ++i) {
            set.insert(QString::fromLatin1(available[i].getName()));
            set.insert(QString::fromLatin1(available[i].getLanguage()));
        }
        return set;
    }();
    return names;
}

// Results are cached under the requested name, null included, so a locale without rules is
// resolved only once. Entries are not removed, which keeps the returned pointer valid.
const icu::PluralRules* rulesFor(const QString& name) {
    static QHash<QString, std::shared_ptr<const icu::PluralRules>> cache;
    if (const auto it = cache.constFind(name); it != cache.cend()) {
        return it->get();
    }
    const auto verified = verifiedLocale(
        name, [](const QString& n) { return pluralRuleLocales().contains(n); },
        [](const QString&) { return std::optional<QString>(); });
    std::shared_ptr<const icu::PluralRules> rules;
    if (verified) {
        UErrorCode status = U_ZERO_ERROR;
        rules.reset(
            icu::PluralRules::forLocale(icu::Locale(verified->toLatin1().constData()), status));
        if (U_FAILURE(status)) {
            rules.reset();
        }
    }
    cache.insert(name, rules);
    return rules.get();
}

}  // namespace

QString defaultLocale() {
    auto& slot = defaultLocaleSlot();
    if (!slot) {
        slot = QStringLiteral("en_US");
    }
    return *slot;
}

void setDefaultLocale(const QString& name) {
    defaultLocaleSlot() = name;
}

// Turns "zh-cn" into "zh_CN". Names under five characters or without a separator come back
// unchanged, and so does "zh_Hans_CN", whose remainder is too long to be upper-cased.
QString canonicalizedLocale(const QString& name) {
    const int sep = separatorPosition(name);
    if (name.size() < 5 || sep < 0) {
        return name;
    }
    return name.left(sep) + u'_' + upperWhenShort(name.mid(sep + 1));
}

// Drops a four-letter script: "zh_Hans_CN" leaves "Hans_CN" after the separator, then "CN", and
// gives "zh_CN". Names under ten characters are returned as they are.
QString languageAndRegionLocale(const QString& name) {
    const int sep = separatorPosition(name);
    if (name.size() < 10 || sep < 0) {
        return name;
    }
    QString rest = name.mid(sep + 1);
    if (rest.size() > 4 && (rest[4] == u'-' || rest[4] == u'_')) {
        rest = rest.mid(5);
    }
    return name.left(sep) + u'_' + upperWhenShort(rest);
}

// "en_US" and "EN" both give "en"; a longer name without a separator, such as "fallback", is kept.
QString shortLocale(const QString& name) {
    if (name.size() < 2) {
        return name;
    }
    const int sep = separatorPosition(name);
    if (sep >= 0) {
        return name.left(sep).toLower();
    }
    return name.size() <= 3 ? name.toLower() : name;
}

QString deprecatedLocale(const QString& name) {
    // Old ISO 639 codes and their replacements; none is a catalogue name.
    static const QHash<QString, QString> swaps = {
        {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("he"), QStringLiteral("iw")},
        {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("id"), QStringLiteral("in")},
        {QStringLiteral("ji"), QStringLiteral("yi")},
        {QStringLiteral("yi"), QStringLiteral("ji")},
        {QStringLiteral("tl"), QStringLiteral("fil")},
        {QStringLiteral("fil"), QStringLiteral("tl")},
        {QStringLiteral("no"), QStringLiteral("nb")},
        {QStringLiteral("nb"), QStringLiteral("no")},
    };
    return swaps.value(name, name);
}

// Returns the first candidate that exists, so the order sets the preference: the name as given,
// then its normalised forms, the bare language and the replaced codes. "iw_IL" can thus end at
// "iw" or, failing that, at "he". When nothing exists, the caller's handler decides the result.
std::optional<QString> verifiedLocale(const std::optional<QString>& given,
                                      const LocaleExists& exists, const LocaleFailure& onFailure) {
    const QString name = given ? *given : defaultLocale();
    const QString candidates[] = {
        name,
        canonicalizedLocale(name),
        languageAndRegionLocale(name),
        shortLocale(name),
        deprecatedLocale(name),
        deprecatedLocale(shortLocale(name)),
        deprecatedLocale(canonicalizedLocale(name)),
        QStringLiteral("fallback"),
    };
    for (const QString& candidate : candidates) {
        if (exists(candidate)) {
            return candidate;
        }
    }
    return onFailure(name);
}

// Leaves an existing lookup alone; replacing it would lose the catalogues registered so far.
void initializeInternalMessageLookup() {
    auto& slot = lookupSlot();
    if (!slot) {
        slot = std::make_unique<CompositeLookup>();
    }
}

bool compositeLookupInstalled() {
    return lookupSlot() != nullptr;
}

void addLocale(const QString& name, const CatalogueFinder& finder) {
    initializeInternalMessageLookup();
    lookupSlot()->addLocale(name, finder);
}

std::optional<QString> lookupMessage(std::string_view key, const MessageArgs& args,
                                     const QString& defaultText) {
    auto& slot = lookupSlot();
    if (!slot) {
        return std::nullopt;
    }
    const MessageLookup* catalogue = slot->lookupFor(defaultLocale());
    if (catalogue == nullptr) {
        return std::nullopt;
    }
    const CatalogueEntry* entry = nullptr;
    // Without a key, the default text itself serves as the key, in UTF-8.
    if (key.empty()) {
        const QByteArray textKey = defaultText.toUtf8();
        entry = catalogue->find(std::string_view(textKey.constData(), textKey.size()));
    } else {
        entry = catalogue->find(key);
    }
    if (entry == nullptr) {
        return std::nullopt;
    }
    return MessageLookup::evaluate(*entry, args);
}

QString message(const QString& defaultText, std::string_view key, const MessageArgs& args) {
    auto found = lookupMessage(key, args, defaultText);
    return found ? std::move(*found) : defaultText;
}

QString pluralCategory(const QString& localeName, double count) {
    const icu::PluralRules* rules = rulesFor(localeName);
    if (rules == nullptr) {
        // Without usable rules each count falls into the category "other", which leads
        // selectPlural to the general form.
        return QStringLiteral("other");
    }
    // A whole real number has no visible fraction digits, so 1.0 selects like 1.
    const icu::UnicodeString keyword = rules->select(count);
    std::string utf8;
    keyword.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

QString selectPlural(const MessageArg& count, const PluralForms& forms) {
    double value = requireNumber(count);
    // Exactly 1 takes the singular form before the rules are asked. In Japanese, for instance, ICU
    // puts 1 under "other", so a singular form would otherwise go unused.
    if (value == 1.0 && forms.one) {
        return *forms.one;
    }
    const QString category = pluralCategory(defaultLocale(), value);
    const std::optional<QString>* chosen = nullptr;
    // In Russian 21 is "one", 3 is "few" and 5 is "many". "two" shares the few form, and "zero"
    // has none of its own, so it ends at other.
    if (category == u"one") {
        chosen = &forms.one;
    } else if (category == u"two" || category == u"few") {
        chosen = &forms.few;
    } else if (category == u"many") {
        chosen = &forms.many;
    }
    // A form that the message leaves out falls back to other, the one form that must be present.
    if (chosen != nullptr && chosen->has_value()) {
        return **chosen;
    }
    return forms.other;
}

namespace testing {
// Clears the catalogues and the current locale, so the next defaultLocale call gives "en_US"
// again. The plural-rule cache stays, as it depends on ICU alone.
void resetFacility() {
    lookupSlot().reset();
    defaultLocaleSlot().reset();
}
}  // namespace testing

}  // namespace velquin::intl
