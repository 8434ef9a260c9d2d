#pragma once
// What the screens show of a line (an exit server): its country, title, name and tag, label,
// rate and route, from the core's raw node name and the operator's catalog entry; the order
// of the lines page; the short local time text of the cards.

#include <QString>
#include <algorithm>
#include <cstddef>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/common/platform_account_records.h"
#include "app/common/util/datetime.h"

namespace velquin {

class AppLocalizations;

// The two capital letters of a leading flag emoji (the flag of Japan gives "JP"); none
// without one at the start of the name.
std::optional<QString> simpleLineCountry(const QString& name);

// The name without its leading flag and protocol suffix, its parts joined by " · ":
// "🇯🇵 Tokyo-01-vless" gives "Tokyo · 01"; a name without a protocol word keeps its dashes.
QString simpleLineTitle(const QString& name);

struct SimpleLineName {
    std::optional<QString> tag;
    QString name;
    bool operator==(const SimpleLineName&) const = default;
};
// With three or more title parts the last is the tag and the parts before the last two the
// name; otherwise the whole title, without a tag.
SimpleLineName simpleLineName(const QString& name);

// The catalog line's display name when it has one, else the name of simpleLineName.
QString simpleLineLabel(const QString& name, const PlatformLine* line);

// "1.5x", "2x"; none at 1x or below (after rounding to hundredths).
std::optional<QString> simpleLineRate(const PlatformLine* line);

struct SimpleLineRoute {
    std::optional<QString> label;
    std::optional<bool> relay;
    bool operator==(const SimpleLineRoute&) const = default;
};
// The relay label and flag, from the catalog line or else from the title's last part.
SimpleLineRoute simpleLineRoute(const QString& name, const PlatformLine* line);

// "Today 08:05" for a time of the current local day, else "2026-03-01 08:05".
QString simpleUpdateTime(const AppLocalizations& l10n, const DateTime& time);

// The lines page's order: lines grouped by country (groups in first-met order), each group
// measured lines by delay, then untested, failed and locked ones; countries with a measured
// line first, by their fastest line; countries with only locked lines last.
// `countryKey(line)` gives a key, `delay(line)` milliseconds or none, `locked(line)` a bool.
template <class T, class Key, class Delay, class Locked>
std::vector<T> orderSimpleLines(const std::vector<T>& lines, Key countryKey, Delay delay,
                                Locked locked) {
    struct Entry {
        std::size_t index;
        int bucket;  // 0 measured, 1 untested, 2 failed, 3 locked
        int delay;
    };
    using KeyType = std::decay_t<decltype(countryKey(lines.front()))>;
    std::unordered_map<KeyType, std::size_t> groupOf;
    std::vector<std::size_t> groupSize, groupOfLine;
    groupOfLine.reserve(lines.size());
    std::vector<Entry> entries;
    entries.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const T& line = lines[i];
        Entry e{i, 1, 0};
        if (locked(line)) {
            e.bucket = 3;
        } else if (const std::optional<int> d = delay(line)) {
            e.bucket = *d >= 1 ? 0 : 2;
            e.delay = *d;
        }
        auto [it, added] = groupOf.try_emplace(countryKey(line), groupSize.size());
        if (added)
            groupSize.push_back(0);
        ++groupSize[it->second];
        groupOfLine.push_back(it->second);
        entries.push_back(e);
    }
    // Each country's lines together in input order, then sorted within; ties keep input order.
    std::vector<std::size_t> start(groupSize.size() + 1, 0);
    for (std::size_t g = 0; g < groupSize.size(); ++g)
        start[g + 1] = start[g] + groupSize[g];
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    std::vector<Entry> grouped(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        grouped[next[groupOfLine[i]]++] = entries[i];
    const auto byLine = [](const Entry& a, const Entry& b) {
        if (a.bucket != b.bucket)
            return a.bucket < b.bucket;
        if (a.bucket == 0 && a.delay != b.delay)
            return a.delay < b.delay;
        return a.index < b.index;
    };
    for (std::size_t g = 0; g < groupSize.size(); ++g)
        std::sort(grouped.begin() + std::ptrdiff_t(start[g]),
                  grouped.begin() + std::ptrdiff_t(start[g + 1]), byLine);
    const auto rank = [](const Entry& first) {
        return first.bucket == 0 ? 0 : first.bucket == 3 ? 2 : 1;
    };
    // Countries by their first line; ties in first-met order.
    std::vector<std::size_t> order(groupSize.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Entry& fa = grouped[start[a]];
        const Entry& fb = grouped[start[b]];
        if (rank(fa) != rank(fb))
            return rank(fa) < rank(fb);
        if (fa.bucket == 0 && fb.bucket == 0 && fa.delay != fb.delay)
            return fa.delay < fb.delay;
        return a < b;
    });
    std::vector<T> out;
    out.reserve(lines.size());
    for (const std::size_t g : order)
        for (std::size_t k = start[g]; k < start[g + 1]; ++k)
            out.push_back(lines[grouped[k].index]);
    return out;
}

}  // namespace velquin
