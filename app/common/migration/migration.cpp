/*
 * Brings the stored settings to the current data version at start and returns the config to run
 * with. Migration::run checks the database, reads the stored map, converts it in migrate, applies
 * the numbered steps in upgrade and finally removes profile files that no row names. The legacy
 * conversion is a function over JSON and a FileOps, run on a worker; without kept ids it runs
 * twice, first against a FileOps that discards everything, to draw the ids. Interrupted starts
 * rely on the order: ids are saved before files, and database rows before the converted
 * preferences.
 */
#include "app/common/migration/migration.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <set>

#include "app/common/preferences.h"
#include "app/common/util/datetime.h"
#include "app/common/util/file_ext.h"
#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "app/common/util/snowflake.h"
#include "app/database/database.h"
#include "app/database/profile_traits.h"
#include "app/database/record_rows.h"
#include "base/file_ops.h"
#include "base/worker.h"

namespace velquin {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- records

std::string toString(const MigrationData& d) {
    std::string out = "MigrationData(configMap: ";
    out += d.configMap ? base::dumpCompact(*d.configMap) : "null";
    // Generic over the item type: overload resolution picks the toString of each record.
    auto list = [&out](const char* name, const auto& items) {
        out += std::string(", ") + name + ": [";
        bool first = true;
        for (const auto& item : items) {
            out += first ? "" : ", ";
            out += toString(item);
            first = false;
        }
        out += "]";
    };
    list("rules", d.rules);
    list("scripts", d.scripts);
    list("profiles", d.profiles);
    list("disabledRules", d.disabledRules);
    list("proxyGroups", d.proxyGroups);
    list("clashProviders", d.clashProviders);
    list("customProxies", d.customProxies);
    list("proxyDialers", d.proxyDialers);
    list("mitmModules", d.mitmModules);
    return out + ")";
}

// ---------------------------------------------------------------- store

base::Task<std::optional<Json>> AppMigrationStore::getConfigMap() {
    return preferences_.getConfigMap();
}
base::Task<std::optional<Json>> AppMigrationStore::getClashConfigMap() {
    return preferences_.getClashConfigMap();
}
base::Task<int64_t> AppMigrationStore::getVersion() {
    return preferences_.getVersion();
}
base::Task<int64_t> AppMigrationStore::getUpgradeVersion() {
    return preferences_.getUpgradeVersion();
}
base::Task<void> AppMigrationStore::setUpgradeVersion() {
    return preferences_.setUpgradeVersion();
}
base::Task<bool> AppMigrationStore::saveConfig(Config config) {
    return preferences_.saveConfig(std::move(config));
}
base::Task<bool> AppMigrationStore::isAvailable() {
    return preferences_.isInit();
}

namespace {

// Turns the converted records into database rows. The lists it leaves out are ones that
// migrateLegacyConfig does not fill either.
db::RestoreData restoreDataOf(const MigrationData& data) {
    db::RestoreData raw;
    for (const auto& p : data.profiles) {
        raw.profiles.push_back(db::toRawProfile(p).toCompanion());
    }
    for (const auto& s : data.scripts) {
        raw.scripts.push_back(db::toRawScript(s));
    }
    for (const auto& r : data.rules) {
        raw.rules.push_back(db::toRawRule(r));
    }
    for (const auto& d : data.disabledRules) {
        raw.disabledRules.push_back({d.profileId, d.ruleId});
    }
    for (const auto& p : data.clashProviders) {
        raw.clashProviders.push_back(db::toRawClashProvider(p));
    }
    return raw;
}

}  // namespace

base::Task<std::optional<LegacyIds>> AppMigrationStore::getPendingIds() {
    return preferences_.getMigrationIds();
}

base::Task<bool> AppMigrationStore::savePendingIds(LegacyIds ids) {
    return preferences_.setMigrationIds(std::move(ids));
}

base::Task<void> AppMigrationStore::checkDatabase() {
    // The first statement opens the file and checks it.
    auto open = database_.core().run([](db::Connection&) {});
    co_await std::move(open);
}

// An empty table gives an empty list and not none. The difference matters to the sweep: an empty
// list leaves every numbered profile file unnamed, while none makes it stop.
base::Task<std::optional<std::vector<int64_t>>> AppMigrationStore::storedProfileIds() {
    auto read = database_.profilesQuery().get();
    std::vector<db::RawProfile> rows = co_await std::move(read);
    std::vector<int64_t> ids;
    ids.reserve(rows.size());
    for (const auto& row : rows) {
        ids.push_back(row.id);
    }
    co_return ids;
}

base::Task<void> AppMigrationStore::commitMigrated(Config config, MigrationData data,
                                                   bool clearClashConfig) {
    db::RestoreData raw = restoreDataOf(data);
    // Without rows the database is left alone, which is the usual case for settings that needed no
    // legacy conversion.
    if (!raw.empty()) {
        // Durable before the version says so: a process that dies after this commit has
        // not marked anything converted, and the next start writes the same rows again.
        auto restore = database_.restore(std::move(raw));
        co_await std::move(restore);
    }
    auto save = preferences_.saveMigratedConfig(std::move(config), clearClashConfig);
    const bool saved = co_await std::move(save);
    // A refused save is an error just when the preferences are usable. Where they could not be
    // opened at all, the start goes on with the converted config in memory.
    if (!saved) {
        const bool init = co_await preferences_.isInit();
        if (init) {
            throw MigrationStateError("Failed to save migrated preferences");
        }
    }
}

// ---------------------------------------------------------------- legacy conversion

bool isLegacyShaped(const std::optional<Json>& configMap) {
    // The key alone decides: a proxiesStyle that holds null still counts as legacy.
    return configMap && configMap->is_object() && configMap->contains("proxiesStyle");
}

namespace {

// What the table knows is only what the conversion has met so far, also when it was
// seeded with the ids of an earlier attempt: those only decide which new id a legacy id gets.
class IdTable {
public:
    // The seed may be null, and then drawn ids live in this table alone. Otherwise it must outlive
    // the table, which adds every id it draws to it.
    explicit IdTable(LegacyIds* seed) : seed_(seed) {}

    // Looks among the ids met so far, then in the seed, and draws a fresh one last. With the seed
    // {"a": 11}, table("a") gives 11, while table("b") draws an id and records it in the seed for
    // the caller to keep.
    int64_t operator()(const std::string& legacy) {
        auto it = met_.find(legacy);
        if (it != met_.end()) {
            return it->second;
        }
        int64_t id = 0;
        if (seed_ && seed_->count(legacy)) {
            id = seed_->at(legacy);
        } else {
            id = snowflake().id();
            if (seed_) {
                seed_->emplace(legacy, id);
            }
        }
        met_.emplace(legacy, id);
        return id;
    }
    // Does not draw. A reference to something that was not converted gives none instead of an id
    // that no record has, even if the seed holds it.
    std::optional<int64_t> known(const std::string& legacy) const {
        auto it = met_.find(legacy);
        return it == met_.end() ? std::nullopt : std::optional<int64_t>(it->second);
    }

private:
    LegacyIds* seed_;
    LegacyIds met_;
};

const Json& listOr(const Json& map, const char* key) {
    // Static because a reference to it is returned; the other result refers into map and lasts as
    // long as that element does.
    static const Json kEmpty = Json::array();
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) {
        return kEmpty;
    }
    if (!it->is_array()) {
        throwTypeError(key, "List<dynamic>", *it);
    }
    return *it;
}

// Returns a copy, in which a missing key and a stored null look the same.
Json valueOr(const Json& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? Json(nullptr) : *it;
}

const std::string& requireText(const Json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || !it->is_string()) {
        throwTypeError(key, "String", it == map.end() ? Json(nullptr) : *it);
    }
    return it->get_ref<const std::string&>();
}

// The lenient counterpart of requireText: callers use it to pass over an entry or a field, where
// requireText ends the whole conversion.
bool isText(const Json& map, const char* key) {
    auto it = map.find(key);
    return it != map.end() && it->is_string();
}

// Hands the same value back, so a caller can check a map and write into it in one expression.
Json& requireMap(Json& value, const char* key) {
    if (!value.is_object()) {
        throwTypeError(key, "Map<String, dynamic>", value);
    }
    return value;
}

// A legacy id names a file only when it is digits: it can never leave the profiles folder.
bool isFileNameId(const std::string& id) {
    return !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
}

// A missing or null value gives an empty line for Rule::parse; any other type than text is an
// error.
std::string ruleLine(const Json& entry) {
    auto it = entry.find("value");
    if (it == entry.end() || it->is_null()) {
        return "";
    }
    if (!it->is_string()) {
        throwTypeError("value", "String", *it);
    }
    return it->get<std::string>();
}

}  // namespace

// Works on its own copy of the map and adds the new keys beside the old ones. A wrong type in a
// required place throws, while scripts and profiles without a text id are skipped. Files are
// written as entries are met, so a throw can leave some behind; a repeat with the same ids writes
// to the same names.
MigrationData migrateLegacyConfig(Json map, const std::string& sourcePath,
                                  const std::string& targetPath, DateTime migratedAt,
                                  base::FileOps& files, LegacyIds* ids) {
    requireMap(map, "config");
    IdTable table(ids);
    MigrationData data;

    // Access control moved into the VPN settings.
    if (map.contains("accessControl")) {
        // The old switch stood beside the access control map; it becomes the map's enable field,
        // or null when it was absent.
        requireMap(map["accessControl"], "accessControl")["enable"] =
            valueOr(map, "isAccessControl");
        if (map.contains("vpnProps")) {
            // Copied after enable is set, so the VPN settings receive the switch together with the
            // rest.
            requireMap(map["vpnProps"], "vpnProps")["accessControl"] = map["accessControl"];
        }
    }
    if (map.contains("vpnProps")) {
        Json& vpn = requireMap(map["vpnProps"], "vpnProps");
        // Done whether or not there was a top-level map, so an accessControl that already lay
        // inside vpnProps gets its new name too.
        vpn["accessControlProps"] = valueOr(vpn, "accessControl");
    }
    map["davProps"] = valueOr(map, "dav");
    map["proxiesStyleProps"] = valueOr(map, "proxiesStyle");
    Json appSetting = valueOr(map, "appSetting");
    // An absent setting becomes an empty object, because the next statement writes a key into it.
    if (appSetting.is_null()) {
        appSetting = Json::object();
    }
    requireMap(appSetting, "appSetting")["restoreStrategy"] =
        valueOr(appSetting, "recoveryStrategy");
    map["appSettingProps"] = std::move(appSetting);

    // Scripts and rules are converted before profiles, which refer to them: IdTable::known answers
    // for ids already met and for no others.
    const Json* scripts = &listOr(map, "scripts");
    // The place inside scriptProps is consulted when the top-level list is missing or empty.
    if (scripts->empty() && map.contains("scriptProps") && !map["scriptProps"].is_null()) {
        scripts = &listOr(requireMap(map["scriptProps"], "scriptProps"), "scripts");
    }
    const Json scriptList = *scripts;
    for (const auto& entry : scriptList) {
        if (!entry.is_object() || !isText(entry, "id") || !isText(entry, "content") ||
            !isText(entry, "label")) {
            continue;
        }
        const int64_t id = table(entry["id"].get<std::string>());
        // The script's text moves from the settings into a file named by the new id; the record
        // pushed below carries the label but not the text.
        const std::string path = AppPath::scriptPathIn(
            (std::filesystem::path(targetPath) / "scripts").string(), std::to_string(id));
        safeWriteAsString(files, path, entry["content"].get<std::string>());
        data.scripts.push_back(
            Script{id, entry["label"].get<std::string>(), migratedAt, std::nullopt, std::nullopt});
    }

    if (map.contains("rules") && !map["rules"].is_null()) {
        listOr(map, "rules");  // type check
        // Walked through map and not through listOr's constant result, because the id is replaced
        // in place.
        for (auto& entry : map["rules"]) {
            requireMap(entry, "rules");
            // Stricter than for scripts: a rule without a text id ends the conversion.
            const int64_t id = table(requireText(entry, "id"));
            entry["id"] = id;
            data.rules.push_back(Rule::parse(ruleLine(entry), id));
        }
    }

    if (map.contains("profiles") && !map["profiles"].is_null()) {
        listOr(map, "profiles");
        for (auto& entry : map["profiles"]) {
            if (!entry.is_object() || !isText(entry, "id")) {
                continue;
            }
            // A copy, because the entry's id is replaced just below while the old file name still
            // needs it.
            const std::string legacyId = entry["id"].get<std::string>();
            const int64_t id = table(legacyId);
            entry["id"] = id;
            const Json overwrite = valueOr(entry, "overwrite");
            if (overwrite.is_object()) {
                const Json standard = valueOr(overwrite, "standardOverwrite");
                if (standard.is_object()) {
                    // Added rules come before the disabled ones, so that a profile can also
                    // disable a rule it adds itself.
                    for (const auto& added : listOr(standard, "addedRules")) {
                        if (!added.is_object()) {
                            throwTypeError("addedRules", "Map<String, dynamic>", added);
                        }
                        const int64_t ruleId = table(requireText(added, "id"));
                        Rule rule = Rule::parse(ruleLine(added), ruleId);
                        // Ties the rule to this profile; rules from the top-level list get no
                        // profile id here.
                        rule.profileId = id;
                        data.rules.push_back(std::move(rule));
                    }
                    for (const auto& disabled : listOr(standard, "disabledRuleIds")) {
                        if (!disabled.is_string()) {
                            throwTypeError("disabledRuleIds", "String", disabled);
                        }
                        // An id that no converted rule had is dropped. With rule "5" now 901 and
                        // this profile now 902, disabledRuleIds ["5", "6"] gives the single pair
                        // {902, 901} if "6" was not met.
                        if (auto ruleId = table.known(disabled.get<std::string>())) {
                            data.disabledRules.push_back({id, *ruleId});
                        }
                    }
                }
                const Json script = valueOr(overwrite, "scriptOverwrite");
                if (script.is_object()) {
                    std::optional<int64_t> scriptId;
                    if (isText(script, "scriptId")) {
                        scriptId = table.known(script["scriptId"].get<std::string>());
                    }
                    // Null both when no script was chosen and when the chosen one was not
                    // converted, for instance because it had no label.
                    entry["scriptId"] = scriptId ? Json(*scriptId) : Json(nullptr);
                }
                // Anything but the text "script", a missing type included, means standard.
                entry["extendType"] =
                    valueOr(overwrite, "type") == Json("script") ? "script" : "standard";
            }
            const bool hasUrl = isText(entry, "url") && !entry["url"].get<std::string>().empty();
            // Derived from the url and not read from the entry: a missing or empty one makes it a
            // file profile.
            entry["type"] = hasUrl ? "url" : "file";
            // Legacy id "12" with new id 900 copies profiles/12.yaml to profiles/900.yaml. The old
            // file stays for a repeated conversion; once the data is marked converted, the sweep
            // removes it unless a stored profile has the id 12.
            if (isFileNameId(legacyId)) {
                const auto from =
                    std::filesystem::path(sourcePath) / "profiles" / (legacyId + ".yaml");
                const auto to =
                    std::filesystem::path(targetPath) / "profiles" / (std::to_string(id) + ".yaml");
                safeCopy(files, from, to);
            } else {
                commonPrint.log("Legacy profile id is not a number, its file is not copied",
                                base::LogLevel::warning);
            }
            // Decoded last, when the id, the type and the overwrite fields have their new form.
            data.profiles.push_back(Profile::fromJson(entry));
        }
    }

    // Resolved after the profiles for the same reason as their own references; a selected profile
    // that was skipped leaves none selected.
    std::optional<int64_t> current;
    if (isText(map, "currentProfileId")) {
        current = table.known(map["currentProfileId"].get<std::string>());
    }
    map["currentProfileId"] = current ? Json(*current) : Json(nullptr);
    data.configMap = std::move(map);
    return data;
}

// ---------------------------------------------------------------- upgrade steps

namespace {

// Replaces three colours by their successors and passes others through. No successor is itself
// replaced, so a second pass changes nothing.
int64_t followSystem(int64_t color) {
    switch (color) {
        case 0xFFAF52DE:
            return 0xFFCB30E0;
        case 0xFFFF3B30:
            return 0xFFFF383C;
        case 0xFFFF9500:
            return 0xFFFF8D28;
        default:
            return color;
    }
}

}  // namespace

// Steps are meant to run in ascending order, each on the result of the one before. An unknown
// number returns the config unchanged.
Config applyUpgradeStep(int step, Config c) {
    switch (step) {
        case 1:
            c.themeProps.primaryColor = 0xFFF47735;
            c.themeProps.colorStyle = ColorStyle::vivid;
            // Already holds the colours that step 3 maps to, so step 3 leaves this list as it is.
            c.themeProps.primaryColors = {0xFFF47735, 0xFF007AFF, 0xFFCB30E0,
                                          0xFFFF2D55, 0xFFFF383C, 0xFFFF8D28,
                                          0xFFFFCC00, 0xFF34C759, 0xFF8E8E93};
            break;
        case 2:
            // Just the standard mode is raised; another choice stays.
            if (c.themeProps.liquidGlass == LiquidGlassMode::standard) {
                c.themeProps.liquidGlass = LiquidGlassMode::ultra;
            }
            break;
        case 3: {
            if (c.themeProps.primaryColor) {
                c.themeProps.primaryColor = followSystem(*c.themeProps.primaryColor);
            }
            std::vector<int64_t> colors;
            for (int64_t color : c.themeProps.primaryColors) {
                const int64_t mapped = followSystem(color);
                // Mapping can make two entries equal: a list with both 0xFFAF52DE and 0xFFCB30E0
                // keeps one, at the place of the first.
                if (std::find(colors.begin(), colors.end(), mapped) == colors.end()) {
                    colors.push_back(mapped);
                }
            }
            c.themeProps.primaryColors = std::move(colors);
            break;
        }
        case 4:
            c.themeProps.sidebarBlur = false;
            break;
        case 5:
            c.patchClashConfig.geoAutoUpdate = true;
            break;
        case 6:
            c.patchClashConfig.unifiedDelay = true;
            c.patchClashConfig.generalOverrideKeys.insert(GeneralOverrideKey::unifiedDelay);
            break;
        case 7:
            c.appSettingProps.autoCheckUpdate = true;
            break;
        default:
            break;
    }
    return c;
}

// ---------------------------------------------------------------- migration

Migration::Migration(MigrationStore& store, HomeDir home, base::FileOps& files)
    : store_(store), home_(std::move(home)), files_(files) {
    // An empty function means the app's own home. The store and the file operations are held by
    // reference, and workers use the latter, so both must outlive the run.
    if (!home_) {
        home_ = [] { return appPath().homeDirPath(); };
    }
}

base::Task<Config> Migration::run() {
    // A damaged database ends the start here, where the start-up error page can offer to
    // clear the data, and not later in every list that reads it.
    auto check = store_.checkDatabase();
    co_await std::move(check);
    auto read = store_.getConfigMap();
    std::optional<Json> configMap = co_await std::move(read);
    // Taken before the map is moved away; upgrade needs it to tell stored settings from a start
    // without any.
    const bool hadStoredMap = configMap.has_value();
    auto migrated = migrate(std::move(configMap));
    Config config = co_await std::move(migrated);
    auto upgraded = upgrade(std::move(config), hadStoredMap);
    Config result = co_await std::move(upgraded);
    // Comes after migrate, which can move the data to the current version; before that the sweep
    // would find nothing it may judge.
    co_await sweepUnnamedProfileFiles();
    co_return result;
}

base::Task<void> Migration::sweepUnnamedProfileFiles() {
    // Only converted data says which files are the rows': a legacy layout, or a conversion cut
    // short (its ids kept), still reads its files at the next start.
    const int64_t version = co_await store_.getVersion();
    const std::optional<LegacyIds> pending = co_await store_.getPendingIds();
    if (version != kDataVersion || pending) {
        co_return;
    }
    std::optional<std::vector<int64_t>> ids = co_await store_.storedProfileIds();
    // None means the stored ids are unknown, and then no file may be called unnamed.
    if (!ids) {
        co_return;
    }
    const fs::path folder = fs::path(co_await home_()) / "profiles";
    // The worker gets its own set of ids and a plain pointer to the file operations.
    auto sweep = [folder, named = std::set<int64_t>(ids->begin(), ids->end()), files = &files_] {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            return 0;
        }
        int removed = 0;
        for (const fs::path& entry : files->list(folder)) {
            const std::string stem = entry.stem().string();
            // Limits the sweep to regular files with a purely numeric name and the .yaml
            // extension, so "notes.yaml" and "12.yaml.bak" stay.
            if (entry.extension() != ".yaml" || stem.empty() ||
                stem.find_first_not_of("0123456789") != std::string::npos ||
                !fs::is_regular_file(entry, ec)) {
                continue;
            }
            int64_t id = 0;
            const auto [end, err] = std::from_chars(stem.data(), stem.data() + stem.size(), id);
            // A number too large for 64 bits fails to parse and its file stays. Leading zeros do
            // not matter: "0012.yaml" counts as profile 12.
            if (err == std::errc() && end == stem.data() + stem.size() && named.count(id) == 0 &&
                files->remove(entry)) {
                ++removed;
            }
        }
        return removed;
    };
    const int removed = co_await base::onWorker(std::move(sweep));
    if (removed > 0) {
        commonPrint.log(
            "removed " + std::to_string(removed) + " profile file(s) that no stored profile names",
            base::LogLevel::info);
    }
}

namespace {

// Runs a conversion for its ids alone: nothing is read or written.
class DiscardingFileOps final : public base::FileOps {
public:
    std::string readAll(const fs::path&) override { return {}; }
    void writeAll(const fs::path&, std::string_view) override {}
    void rename(const fs::path&, const fs::path&) override {}
    bool remove(const fs::path&) override { return false; }
    bool exists(const fs::path&) override { return false; }
    void createDirectories(const fs::path&) override {}
    std::vector<fs::path> list(const fs::path&) override { return {}; }
    void sync(const fs::path&) override {}
    uint64_t fileSize(const fs::path&) override { return 0; }
};

std::optional<std::string> storedDavPassword(const Json& map) {
    // The current key comes first and the legacy one after it, because a map in either shape may
    // carry the password.
    Json dav = valueOr(map, "davProps");
    if (dav.is_null()) {
        dav = valueOr(map, "dav");
    }
    if (!dav.is_object()) {
        return std::nullopt;
    }
    auto it = dav.find("password");
    if (it == dav.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

}  // namespace

// Returns at once for current data; otherwise it builds MigrationData by version and shape and
// commits it. Errors leave as exceptions, and the stored version then still asks for another
// attempt.
base::Task<Config> Migration::migrate(std::optional<Json> configMap) {
    int64_t version = co_await store_.getVersion();
    // Refused before anything is written, so data of a newer version stays untouched.
    if (version > kDataVersion) {
        throw MigrationStateError("Local data version " + std::to_string(version) +
                                  " is newer than " + std::to_string(kDataVersion) + ".");
    }
    if (version == kDataVersion) {
        // Stays empty in one case, when the strict decoder refuses a legacy-shaped map; control
        // then falls through to the conversion below.
        std::optional<Config> config;
        if (isLegacyShaped(configMap)) {
            try {
                config = Config::strictFromJson(*configMap);
            } catch (const std::exception&) {
                version = 0;  // refused: converted again as legacy data
            }
        } else {
            config = Config::realFromJson(configMap ? &*configMap : nullptr);
        }
        if (config) {
            const auto stored = configMap ? storedDavPassword(*configMap) : std::nullopt;
            // Equal texts mean that decoding had nothing to unmask: the password was stored as it
            // is.
            if (stored && config->davProps && *stored == config->davProps->password) {
                // Stored in plain by an older release: saved again, masked.
                const bool saved = co_await store_.saveConfig(*config);
                if (!saved) {
                    throw MigrationStateError("Failed to obfuscate the legacy WebDAV password");
                }
            }
            co_return *config;
        }
    }
    MigrationData data;
    bool mergedClashConfig = false;
    // The new ids of a legacy conversion are kept in the preferences before any file is
    // written: an attempt cut short converts again under the same ids.
    bool idsKept = false;
    // A version other than 0 that is below the current one needs no conversion; its map is still
    // decoded and committed again.
    if (version != 0) {
        data.configMap = configMap;
    } else {
        std::optional<Json> clashMap = co_await store_.getClashConfigMap();
        if (isLegacyShaped(configMap)) {
            Json copy = *configMap;
            if (clashMap) {
                // In a legacy map the separately stored clash settings replace what is there,
                // while in the branch for other maps an existing patchClashConfig wins. Both set
                // the flag that has commitMigrated clear the separate copy.
                copy["patchClashConfig"] = *clashMap;
                mergedClashConfig = true;
            }
            std::optional<LegacyIds> pending = co_await store_.getPendingIds();
            LegacyIds ids;
            // Ids kept by an attempt that was cut short are reused, so files it already wrote are
            // written over and not doubled.
            if (pending) {
                ids = std::move(*pending);
                idsKept = true;
            } else {
                auto drawn = drawLegacyIds(copy);
                ids = co_await std::move(drawn);
                idsKept = co_await store_.savePendingIds(ids);
                if (!idsKept) {
                    // Failing to keep the ids is fatal just when the preferences are usable.
                    // Otherwise the conversion goes on, and idsKept stays false so that its files
                    // are tracked for removal.
                    const bool available = co_await store_.isAvailable();
                    if (available) {
                        throw MigrationStateError("Failed to save migrated preferences");
                    }
                }
            }
            auto converted = oldToNowTask(std::move(copy), std::move(ids));
            data = co_await std::move(converted);
        } else if (!clashMap) {
            data.configMap = configMap;
        } else {
            Json copy = configMap ? *configMap : Json::object();
            if (!copy.contains("patchClashConfig")) {
                copy["patchClashConfig"] = *clashMap;
            }
            data.configMap = std::move(copy);
            mergedClashConfig = true;
        }
    }
    Config config = Config::realFromJson(data.configMap ? &*data.configMap : nullptr);
    // Lists the files to delete if the commit fails, and has to be filled before the commit takes
    // data away.
    std::vector<std::string> written;
    if (!idsKept && (!data.scripts.empty() || !data.profiles.empty())) {
        const fs::path home = co_await home_();
        for (const auto& script : data.scripts) {
            written.push_back(
                AppPath::scriptPathIn((home / "scripts").string(), std::to_string(script.id)));
        }
        for (const auto& profile : data.profiles) {
            written.push_back(
                (home / "profiles" / (std::to_string(profile.id) + ".yaml")).string());
        }
    }
    std::exception_ptr error;
    try {
        // The config is copied because it is still returned below; data is moved and must not be
        // read afterwards.
        auto commit = store_.commitMigrated(config, std::move(data), mergedClashConfig);
        co_await std::move(commit);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // Without kept ids the next start converts under new ids: these files would be
        // orphans. With them, it writes the same files again.
        for (const auto& path : written) {
            safeDelete(path);
        }
        std::rethrow_exception(error);
    }
    co_return config;
}

// Runs the real conversion against file operations that do nothing, so the table ends up with
// exactly the ids the conversion asks for. A malformed map throws here already, before ids are
// saved or files written.
base::Task<LegacyIds> Migration::drawLegacyIds(Json configMap) {
    // Read here: the worker has no executor, so no virtual clock.
    auto draw = [configMap = std::move(configMap), migratedAt = now()] {
        DiscardingFileOps nowhere;
        LegacyIds ids;
        // Empty paths are enough, since no file is opened through them.
        migrateLegacyConfig(configMap, "", "", migratedAt, nowhere, &ids);
        return ids;
    };
    co_return co_await base::onWorker(std::move(draw));
}

// Converts in place: the home is both source and target. With ids from drawLegacyIds or an earlier
// attempt on the same map, the table finds each one in its seed.
base::Task<MigrationData> Migration::oldToNowTask(Json configMap, LegacyIds ids) {
    const std::string home = co_await home_();
    base::FileOps* files = &files_;
    // Read here: the worker has no executor, so no virtual clock.
    auto convert = [configMap = std::move(configMap), home, files, ids = std::move(ids),
                    migratedAt = now()]() mutable {
        return migrateLegacyConfig(configMap, home, home, migratedAt, *files, &ids);
    };
    co_return co_await base::onWorker(std::move(convert));
}

// Applies the steps not yet taken and records that they were. The unchanged config is returned
// when there is nothing to do or the result cannot be saved.
base::Task<Config> Migration::upgrade(Config config, bool hadStoredMap) {
    const int64_t from = co_await store_.getUpgradeVersion();
    if (from >= kUpgradeVersion) {
        co_return config;
    }
    Config result = config;
    // Without stored settings the steps are skipped but the version is still set below, so they
    // are not applied to the new settings at a later start.
    if (hadStoredMap) {
        // A stored version of 4 begins with step 5; 0 or a negative one begins with step 1.
        for (int64_t step = std::max<int64_t>(from + 1, 1); step <= kUpgradeVersion; ++step) {
            result = applyUpgradeStep(static_cast<int>(step), std::move(result));
        }
    }
    // The preferences are written just when a step changed something.
    if (!(result == config)) {
        const bool saved = co_await store_.saveConfig(result);
        if (!saved) {
            // The version is left as it was, so the next start tries the same steps again.
            co_return config;
        }
    }
    // Set after the save: the other way round, a process that dies in between would count steps as
    // done whose result was not stored.
    co_await store_.setUpgradeVersion();
    co_return result;
}

}  // namespace velquin
