#pragma once
// Release notes and version comparison: the structured changelog embedded in a release
// description between marker comments, the bullet lines used when there is none, and the
// semantic-version comparison of the update checks.

#include <QString>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/common/update_errors.h"  // ReleaseNotVerifiedException
#include "base/json.h"

namespace velquin {

enum class ChangelogType { breaking, feat, fix, perf, revert, unknown };

QString toWord(ChangelogType type);
// An unrecognised word reads as unknown.
ChangelogType changelogTypeFromWord(const QString& word);
// "ChangelogType.feat"
QString toString(ChangelogType type);

struct ChangelogEntry {
    QString id;
    std::optional<QString> scope;
    QString text;

    bool operator==(const ChangelogEntry&) const = default;
};

struct ChangelogGroup {
    ChangelogType type = ChangelogType::unknown;
    std::vector<ChangelogEntry> entries;

    bool operator==(const ChangelogGroup&) const = default;
};

struct ChangelogVersion {
    QString version;
    QString tag;
    QString date;
    bool prerelease = false;
    std::vector<ChangelogGroup> groups;

    bool operator==(const ChangelogVersion&) const = default;
    // The groups to show: known types with at least one entry, in their order.
    std::vector<ChangelogGroup> visibleGroups() const;
};

struct Changelog {
    int64_t schemaVersion = 0;
    std::vector<ChangelogVersion> versions;

    bool operator==(const Changelog&) const = default;
};

QString toString(const ChangelogEntry& value);
QString toString(const ChangelogGroup& value);
QString toString(const ChangelogVersion& value);
QString toString(const Changelog& value);

// Readers throw std::invalid_argument for a missing required field or a wrong type.
base::Json toJson(const ChangelogEntry& value);
base::Json toJson(const ChangelogGroup& value);
base::Json toJson(const ChangelogVersion& value);
base::Json toJson(const Changelog& value);
ChangelogEntry changelogEntryFromJson(const base::Json& json);
ChangelogGroup changelogGroupFromJson(const base::Json& json);
ChangelogVersion changelogVersionFromJson(const base::Json& json);
Changelog changelogFromJson(const base::Json& json);

inline constexpr const char* kChangelogBeginMarker = "<!-- brantel:changelog:begin -->";
inline constexpr const char* kChangelogEndMarker = "<!-- brantel:changelog:end -->";
inline constexpr const char* kChangelogJsonMarker = "<!-- brantel:changelog:json";

// The first version of an embedded schema-2 changelog; nothing (with a warning) otherwise.
std::optional<ChangelogVersion> parseReleaseChangelog(const std::optional<QString>& body);
// The bullet items ("- text") of the notes part of the body.
std::vector<QString> parseReleaseBody(const std::optional<QString>& body);
// The text between the begin marker and the end marker (or the end); all of it without one.
QString scopeReleaseNotes(const QString& text);

// -1, 0 or 1: major.minor.patch, then pre-release identifiers (a release sorts after its
// pre-releases), then the build number after "+". Throws std::invalid_argument when a core
// piece or the build number is not an integer.
int compareVersions(const QString& a, const QString& b);

}  // namespace velquin
