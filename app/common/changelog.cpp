/*
 * Reads release notes into changelog data, writes that data back as JSON or text, and compares
 * version strings. parseReleaseChangelog cuts a JSON block out of a release body and passes it
 * down a chain of readers, from changelog to versions, groups and entries. A reader throws on a
 * bad field, and parseReleaseChangelog turns that into a logged warning and an empty result.
 * parseReleaseBody works on the plain text instead and collects its dash bullets. compareVersions
 * catches nothing: a number that does not parse throws to its caller.
 */
#include "app/common/changelog.h"

#include <QStringList>
#include <cmath>

#include "app/common/util/print.h"

namespace velquin {
namespace {

// The words that changelogTypeFromWord can recognise; a new type must be added here as well as in
// toWord, or its word reads as unknown.
constexpr ChangelogType kTypes[] = {ChangelogType::breaking, ChangelogType::feat,
                                    ChangelogType::fix,      ChangelogType::perf,
                                    ChangelogType::revert,   ChangelogType::unknown};

// Marked noreturn because callers rely on it: requiredText uses its pointer straight after the
// check.
[[noreturn]] void badField(const char* record, const char* key) {
    throw std::invalid_argument(std::string(record) + ": missing or invalid \"" + key + "\"");
}

// Treats an explicit null like a missing key, so callers need only one test for both.
const base::Json* member(const base::Json& json, const char* key) {
    const base::Json* v = base::findMember(json, key);
    return v == nullptr || v->is_null() ? nullptr : v;
}

QString requiredText(const base::Json& json, const char* record, const char* key) {
    const base::Json* v = member(json, key);
    if (v == nullptr || !v->is_string()) {
        badField(record, key);
    }
    return QString::fromStdString(v->get<std::string>());
}

// A missing or null field gives the fallback, but a value of the wrong type still throws.
QString optionalText(const base::Json& json, const char* record, const char* key,
                     const QString& fallback) {
    const base::Json* v = member(json, key);
    if (v == nullptr) {
        return fallback;
    }
    if (!v->is_string()) {
        badField(record, key);
    }
    return QString::fromStdString(v->get<std::string>());
}

// A missing list counts as empty, while a value that is not an array throws. An exception from
// read passes through, so one bad item rejects the whole list and, further up, the whole
// changelog.
template <class T, class F>
std::vector<T> listOf(const base::Json& json, const char* record, const char* key, F read) {
    const base::Json* v = member(json, key);
    std::vector<T> out;
    if (v == nullptr) {
        return out;
    }
    if (!v->is_array()) {
        badField(record, key);
    }
    for (const auto& item : *v) {
        out.push_back(read(item));
    }
    return out;
}

void requireObject(const base::Json& json, const char* record) {
    if (!json.is_object()) {
        throw std::invalid_argument(std::string(record) + ": not an object");
    }
}

template <class T>
QString listText(const std::vector<T>& items) {
    QStringList parts;
    for (const auto& item : items) {
        parts << toString(item);
    }
    return "[" + parts.join(", ") + "]";
}

QString boolText(bool b) {
    return b ? "true" : "false";
}

bool isBlankOrTab(QChar c) {
    return c == ' ' || c == '\t';
}

// Dart-style int.parse: optional sign, decimal digits, 64-bit range.
int64_t parseInteger(const QString& text, const QString& version) {
    bool ok = false;
    int64_t value = text.toLongLong(&ok, 10);
    // toLongLong skips surrounding spaces, so the comparison with the trimmed text is what rejects
    // " 3". Numbers outside the 64-bit range fail through ok.
    if (!ok || text.trimmed() != text || text.isEmpty()) {
        throw std::invalid_argument("Invalid version " + version.toStdString() + ": \"" +
                                    text.toStdString() + "\" is not an integer");
    }
    return value;
}

// The same test as parseInteger but without an exception: here a part that is no number is normal
// and is compared as text. That includes digits too long for 64 bits.
std::optional<int64_t> tryInteger(const QString& text) {
    bool ok = false;
    int64_t value = text.toLongLong(&ok, 10);
    if (!ok || text.trimmed() != text) {
        return std::nullopt;
    }
    return value;
}

// Reduces a comparison to -1, 0 or 1, without a subtraction that could overflow.
template <class T>
int sign(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

std::optional<QString> preRelease(const QString& v) {
    // The first "-" followed by at least one character other than "+".
    for (qsizetype i = v.indexOf('-'); i >= 0; i = v.indexOf('-', i + 1)) {
        qsizetype end = i + 1;
        while (end < v.size() && v[end] != '+') {
            ++end;
        }
        if (end > i + 1) {
            return v.mid(i + 1, end - i - 1);
        }
    }
    return std::nullopt;
}

int64_t buildNumber(const QString& v) {
    qsizetype plus = v.indexOf('+');
    if (plus < 0) {
        return 0;
    }
    qsizetype next = v.indexOf('+', plus + 1);
    // Takes the text between the first plus and the next one or the end: "1.2.3+45" gives 45. No
    // plus means 0, but a plus with nothing after it throws, since an empty text is no integer.
    return parseInteger(v.mid(plus + 1, next < 0 ? -1 : next - plus - 1), v);
}

std::vector<int64_t> corePieces(const QString& v) {
    // Cuts off the build part and then the pre-release, so their dots are not split:
    // "1.2-beta.1+7" leaves "1.2", which becomes 1, 2, 0.
    QString core = v.section('+', 0, 0).section('-', 0, 0);
    QStringList pieces = core.split('.');
    std::vector<int64_t> out;
    for (int i = 0; i < 3; ++i) {
        // Missing pieces count as 0, which makes "1.2" equal to "1.2.0"; pieces after the third
        // are ignored. The result has exactly three numbers, as the loop in compareVersions
        // expects.
        out.push_back(i < pieces.size() ? parseInteger(pieces[i], v) : 0);
    }
    return out;
}

int comparePreRelease(const QString& a, const QString& b) {
    QStringList pa = a.split('.');
    QStringList pb = b.split('.');
    for (qsizetype i = 0; i < std::min(pa.size(), pb.size()); ++i) {
        auto na = tryInteger(pa[i]);
        auto nb = tryInteger(pb[i]);
        int c = 0;
        // Two numbers compare by value, so "beta.2" comes before "beta.10", which a text
        // comparison would turn round.
        if (na && nb) {
            c = sign(*na, *nb);
        } else if (!na && !nb) {
            c = sign(QString::compare(pa[i], pb[i], Qt::CaseSensitive), 0);
        } else {
            // A number ranks below a word, so "1" comes before "beta".
            c = na ? -1 : 1;
        }
        if (c != 0) {
            return c;
        }
    }
    // When all shared parts are equal, the one with more parts is newer: "beta" comes before
    // "beta.1".
    return sign(pa.size(), pb.size());
}

}  // namespace

QString toWord(ChangelogType type) {
    switch (type) {
        case ChangelogType::breaking:
            return "breaking";
        case ChangelogType::feat:
            return "feat";
        case ChangelogType::fix:
            return "fix";
        case ChangelogType::perf:
            return "perf";
        case ChangelogType::revert:
            return "revert";
        case ChangelogType::unknown:
            return "unknown";
    }
    return "unknown";
}

// Finds the type by comparing with the words of toWord, so the two directions cannot drift apart.
// The match is case-sensitive, and a word that is not in the table gives unknown instead of an
// error.
ChangelogType changelogTypeFromWord(const QString& word) {
    for (ChangelogType t : kTypes) {
        if (toWord(t) == word) {
            return t;
        }
    }
    return ChangelogType::unknown;
}

QString toString(ChangelogType type) {
    return "ChangelogType." + toWord(type);
}

std::vector<ChangelogGroup> ChangelogVersion::visibleGroups() const {
    std::vector<ChangelogGroup> out;
    for (const auto& g : groups) {
        // Groups of unknown type stay in the data but are left out here, as are groups without
        // entries. The result holds copies, so changing it does not touch groups.
        if (g.type != ChangelogType::unknown && !g.entries.empty()) {
            out.push_back(g);
        }
    }
    return out;
}

QString toString(const ChangelogEntry& v) {
    return "ChangelogEntry(id: " + v.id + ", scope: " + (v.scope ? *v.scope : "null") +
           ", text: " + v.text + ")";
}

QString toString(const ChangelogGroup& v) {
    return "ChangelogGroup(type: " + toString(v.type) + ", entries: " + listText(v.entries) + ")";
}

QString toString(const ChangelogVersion& v) {
    return "ChangelogVersion(version: " + v.version + ", tag: " + v.tag + ", date: " + v.date +
           ", prerelease: " + boolText(v.prerelease) + ", groups: " + listText(v.groups) + ")";
}

QString toString(const Changelog& v) {
    return "Changelog(schemaVersion: " + QString::number(v.schemaVersion) +
           ", versions: " + listText(v.versions) + ")";
}

base::Json toJson(const ChangelogEntry& v) {
    base::Json j = base::Json::object();
    j["id"] = v.id.toStdString();
    // Written as null when absent; member reads null as missing, so an entry without a scope
    // survives a round trip.
    j["scope"] = v.scope ? base::Json(v.scope->toStdString()) : base::Json(nullptr);
    j["text"] = v.text.toStdString();
    return j;
}

base::Json toJson(const ChangelogGroup& v) {
    base::Json j = base::Json::object();
    // A type that was not recognised on reading is written as "unknown": its first word is not
    // kept.
    j["type"] = toWord(v.type).toStdString();
    j["entries"] = base::Json::array();
    for (const auto& e : v.entries) {
        j["entries"].push_back(toJson(e));
    }
    return j;
}

base::Json toJson(const ChangelogVersion& v) {
    base::Json j = base::Json::object();
    j["version"] = v.version.toStdString();
    j["tag"] = v.tag.toStdString();
    j["date"] = v.date.toStdString();
    j["prerelease"] = v.prerelease;
    j["groups"] = base::Json::array();
    for (const auto& g : v.groups) {
        j["groups"].push_back(toJson(g));
    }
    return j;
}

base::Json toJson(const Changelog& v) {
    base::Json j = base::Json::object();
    j["schemaVersion"] = v.schemaVersion;
    j["versions"] = base::Json::array();
    for (const auto& version : v.versions) {
        j["versions"].push_back(toJson(version));
    }
    return j;
}

ChangelogEntry changelogEntryFromJson(const base::Json& json) {
    requireObject(json, "ChangelogEntry");
    ChangelogEntry e;
    e.id = requiredText(json, "ChangelogEntry", "id");
    // The scope may be absent, but when present it must be a string.
    if (const base::Json* scope = member(json, "scope")) {
        if (!scope->is_string()) {
            badField("ChangelogEntry", "scope");
        }
        e.scope = QString::fromStdString(scope->get<std::string>());
    }
    e.text = optionalText(json, "ChangelogEntry", "text", "");
    return e;
}

ChangelogGroup changelogGroupFromJson(const base::Json& json) {
    requireObject(json, "ChangelogGroup");
    ChangelogGroup g;
    if (const base::Json* type = member(json, "type")) {
        // More lenient than the other fields: a type that is not a string becomes unknown rather
        // than throwing, so one odd group does not cost the whole changelog.
        g.type = type->is_string()
                     ? changelogTypeFromWord(QString::fromStdString(type->get<std::string>()))
                     : ChangelogType::unknown;
    }
    g.entries = listOf<ChangelogEntry>(json, "ChangelogGroup", "entries", changelogEntryFromJson);
    return g;
}

ChangelogVersion changelogVersionFromJson(const base::Json& json) {
    requireObject(json, "ChangelogVersion");
    ChangelogVersion v;
    // Only version and tag are required; date, prerelease and groups may be missing.
    v.version = requiredText(json, "ChangelogVersion", "version");
    v.tag = requiredText(json, "ChangelogVersion", "tag");
    v.date = optionalText(json, "ChangelogVersion", "date", "");
    if (const base::Json* pre = member(json, "prerelease")) {
        if (!pre->is_boolean()) {
            badField("ChangelogVersion", "prerelease");
        }
        v.prerelease = pre->get<bool>();
    }
    v.groups = listOf<ChangelogGroup>(json, "ChangelogVersion", "groups", changelogGroupFromJson);
    return v;
}

Changelog changelogFromJson(const base::Json& json) {
    requireObject(json, "Changelog");
    Changelog c;
    if (const base::Json* schema = member(json, "schemaVersion")) {
        if (!schema->is_number()) {
            badField("Changelog", "schemaVersion");
        }
        // Integers are taken as they are. Other numbers go through double and lose their fraction,
        // so 2.7 becomes 2.
        if (auto exact = base::asInt(*schema)) {
            c.schemaVersion = *exact;
        } else {
            double d = schema->get<double>();
            // Must come before the cast: converting a double outside the int64 range, which ends
            // near 9.22e18, is undefined behaviour.
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) {
                badField("Changelog", "schemaVersion");
            }
            c.schemaVersion = static_cast<int64_t>(std::trunc(d));
        }
    }
    c.versions = listOf<ChangelogVersion>(json, "Changelog", "versions", changelogVersionFromJson);
    return c;
}

// Returns the first version listed in the JSON block that runs from the marker to the next "-->".
// A missing body, marker or end gives none without a log line, since a release need not carry the
// block.
std::optional<ChangelogVersion> parseReleaseChangelog(const std::optional<QString>& body) {
    if (!body) {
        return std::nullopt;
    }
    const QString marker = kChangelogJsonMarker;
    qsizetype start = body->indexOf(marker);
    if (start < 0) {
        return std::nullopt;
    }
    start += marker.size();
    qsizetype end = body->indexOf("-->", start);
    if (end < 0) {
        return std::nullopt;
    }
    try {
        Changelog changelog =
            changelogFromJson(base::parseJson(body->mid(start, end - start).toStdString()));
        // Decoding runs before this check, so a block of another schema whose fields do not fit
        // ends in the catch below instead of here.
        if (changelog.schemaVersion != 2) {
            commonPrint.log(
                "changelog schema " + std::to_string(changelog.schemaVersion) + " is not supported",
                base::LogLevel::warning);
            return std::nullopt;
        }
        if (changelog.versions.empty()) {
            return std::nullopt;
        }
        return changelog.versions.front();
    } catch (const std::exception& e) {
        // Errors from the parser and from the readers both end here, so broken notes give no
        // changelog but never stop the caller.
        commonPrint.log("changelog decode failed " + compactError(e), base::LogLevel::warning);
        return std::nullopt;
    }
}

// Narrows the text to the part between the two markers. Without a begin marker the whole text is
// used; without an end marker, all that follows the beginning.
QString scopeReleaseNotes(const QString& text) {
    const QString begin = kChangelogBeginMarker;
    qsizetype start = text.indexOf(begin);
    if (start < 0) {
        return text;
    }
    start += begin.size();
    qsizetype end = text.indexOf(kChangelogEndMarker, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

std::vector<QString> parseReleaseBody(const std::optional<QString>& body) {
    std::vector<QString> items;
    if (!body) {
        return items;
    }
    for (const QString& line : scopeReleaseNotes(*body).split('\n')) {
        qsizetype i = 0;
        // Leading blanks and tabs are skipped, so nested bullets are collected too, as flat items.
        while (i < line.size() && isBlankOrTab(line[i])) {
            ++i;
        }
        if (i >= line.size() || line[i] != '-') {
            continue;
        }
        ++i;
        // The dash must be followed by a blank or tab. This keeps "- Fixed a crash" but skips "-5
        // items" and a rule such as "---".
        if (i >= line.size() || !isBlankOrTab(line[i])) {
            continue;
        }
        // Trimming also removes the carriage return that Windows line ends leave after the split.
        QString item = line.mid(i).trimmed();
        if (!item.isEmpty()) {
            items.push_back(item);
        }
    }
    return items;
}

// Returns -1, 0 or 1 for older, equal or newer a. The three core numbers decide first, then the
// pre-release, then the build number.
int compareVersions(const QString& a, const QString& b) {
    auto ca = corePieces(a);
    auto cb = corePieces(b);
    for (size_t i = 0; i < 3; ++i) {
        if (ca[i] != cb[i]) {
            return sign(ca[i], cb[i]);
        }
    }
    auto pa = preRelease(a);
    auto pb = preRelease(b);
    if (pa != pb) {
        // A version without a pre-release is the newer one: "1.2.0" beats "1.2.0-beta.1".
        if (!pa) {
            return 1;
        }
        if (!pb) {
            return -1;
        }
        // Different texts can still compare equal, as "beta.01" and "beta.1" do; the build numbers
        // then decide.
        if (int c = comparePreRelease(*pa, *pb); c != 0) {
            return c;
        }
    }
    // Build numbers are read only when all else is equal, so a malformed one throws only in that
    // case. "1.2.0+5" is newer than "1.2.0", whose build counts as 0.
    return sign(buildNumber(a), buildNumber(b));
}

}  // namespace velquin
