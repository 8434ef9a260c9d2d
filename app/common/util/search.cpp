/*
 * Splits a query into lower-cased words and tests that each occurs in an item's joined,
 * lower-cased fields.
 */
#include "app/common/util/search.h"

#include <QRegularExpression>

namespace velquin {

SearchQuery::SearchQuery(const QString& text) {
    static const QRegularExpression whitespace("\\s+");
    terms_ = text.toLower().split(whitespace, Qt::SkipEmptyParts);
}

bool SearchQuery::matchesText(const QString& lowerText) const {
    for (const QString& term : terms_) {
        if (!lowerText.contains(term)) {
            return false;
        }
    }
    return true;
}

bool SearchQuery::matches(const std::vector<std::optional<QString>>& fields) const {
    return terms_.isEmpty() || matchesText(textOf(fields));
}

QString SearchQuery::textOf(const std::vector<std::optional<QString>>& fields) {
    QStringList present;
    for (const auto& f : fields) {
        if (f) {
            present << *f;
        }
    }
    // Terms hold no white space, so the newline keeps one from matching across two fields: "ab"
    // does not match "a" beside "b".
    return present.join('\n').toLower();
}

}  // namespace velquin
