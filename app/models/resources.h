#pragma once
// Stored resources: app-managed rule providers, user scripts, icon sets and MITM modules,
// with where their files lie and what the core configuration takes from them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/common/util/datetime.h"
#include "app/enum/enum.h"
#include "app/models/record_support.h"
#include "base/task.h"

namespace velquin {

VELQUIN_RECORD_HASH(DateTime, microsSinceEpoch, utc)

struct FileInfo {
    int64_t size = 0;
    std::optional<DateTime> lastModified{};
    bool operator==(const FileInfo&) const = default;
};
VELQUIN_RECORD(FileInfo, size, lastModified)

// Absent when the file does not exist; a modification time in 1970 or before is absent.
std::optional<FileInfo> getFileInfo(const std::string& path);

struct ClashProvider {
    int64_t id = 0;
    std::string label{};
    std::string url{};
    RuleProviderBehavior behavior = RuleProviderBehavior::classical;
    RuleProviderFormat format = RuleProviderFormat::yaml;
    std::optional<int64_t> order{};

    std::string fileName() const;  // MD5 of "<id>@<url>", lowercase hex
    base::Task<std::string> path() const;
    base::Task<std::string> compiledPath() const;
    bool isCompiled() const;
    base::Task<std::string> corePath() const;
    bool isRemote() const { return !url.empty(); }
    Json definition(const std::string& path) const;
    base::Task<std::optional<FileInfo>> fileInfo() const;
    std::string updatingKey() const { return "rule_provider_" + std::to_string(id); }
    bool operator==(const ClashProvider&) const = default;
};
VELQUIN_RECORD(ClashProvider, id, label, url, behavior, format, order)

struct Script {
    int64_t id = 0;
    std::string label{};
    DateTime lastUpdateTime{};
    std::optional<std::string> url{};
    std::optional<int64_t> order{};

    Json toJson() const;
    base::Task<std::string> path() const;
    // The file's text, read on a worker; absent when the file does not exist.
    base::Task<std::optional<std::string>> content() const;
    // Writes the content (creating folders) and stamps the current local time.
    base::Task<Script> save(std::string content) const;
    // Downloads the url as text and saves it; a script without url fails.
    base::Task<Script> update() const;
    std::string updatingKey() const { return "script_" + std::to_string(id); }
    bool operator==(const Script&) const = default;
};
VELQUIN_RECORD(Script, id, label, lastUpdateTime, url, order)

struct IconSetIcon {
    std::string name{};
    std::string url{};

    static IconSetIcon fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const IconSetIcon&) const = default;
};
VELQUIN_RECORD(IconSetIcon, name, url)

struct IconSet {
    int64_t id = 0;
    std::string name{};
    std::string url{};
    std::vector<IconSetIcon> icons{};
    std::optional<DateTime> lastUpdateTime{};
    std::optional<int64_t> order{};

    std::string cover() const { return icons.empty() ? std::string() : icons.front().url; }
    std::string updatingKey() const { return "icon_set_" + std::to_string(id); }
    bool operator==(const IconSet&) const = default;
};
VELQUIN_RECORD(IconSet, id, name, url, icons, lastUpdateTime, order)

class IconSetFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ParsedIconSet {
    std::vector<IconSetIcon> icons;
    std::string name;
};
// Fails with IconSetFormatError ("Not an icon set", "An icon set without icons") or the
// JSON decoder's error. A name taken from a URL is one plain file name, never a path.
ParsedIconSet parseIconSet(const std::string& document);

struct MitmModule {
    int64_t id = 0;
    std::string name{};
    std::string description{};
    std::optional<std::string> url{};
    bool enabled = false;
    std::optional<int64_t> order{};
    StringMap arguments{};
    StringMap resources{};
    std::optional<std::string> system{};
    int64_t scripts = 0;
    DateTime lastUpdateTime{};
    bool operator==(const MitmModule&) const = default;
};
VELQUIN_RECORD(MitmModule, id, name, description, url, enabled, order, arguments, resources, system,
               scripts, lastUpdateTime)

// A MITM module's parsed source as the setup state carries it (empty while MITM is off).
struct MitmModuleSource {
    Json source;
    bool operator==(const MitmModuleSource& o) const {
        return jsonEqualUnordered(source, o.source);
    }
};

}  // namespace velquin
