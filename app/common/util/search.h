#pragma once
// SearchQuery: case-insensitive multi-term search for list filters. Every term must occur
// somewhere in an item's field texts; no terms match everything.

#include <QString>
#include <QStringList>
#include <optional>
#include <ranges>
#include <vector>

namespace velquin {

class SearchQuery {
public:
    explicit SearchQuery(const QString& text);

    const QStringList& terms() const { return terms_; }
    bool isNotEmpty() const { return !terms_.isEmpty(); }

    bool matches(const std::vector<std::optional<QString>>& fields) const;
    bool matchesText(const QString& lowerText) const;
    // The present fields joined with "\n", lower-cased.
    static QString textOf(const std::vector<std::optional<QString>>& fields);

private:
    QStringList terms_;
};

// The items whose field texts match, lazily and in order; all of them for no terms.
template <std::ranges::viewable_range R, class Fields>
auto whereMatches(R&& items, SearchQuery query, Fields fields) {
    return std::views::filter(std::forward<R>(items),
                              [query = std::move(query), fields](const auto& item) {
                                  return query.matches(fields(item));
                              });
}

}  // namespace velquin
