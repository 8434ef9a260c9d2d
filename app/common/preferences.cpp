/*
 * Keeps the settings in one JSON file behind three layers. AtomicFilePreferencesStore holds the
 * whole file in memory and queues whole-file writes, SharedPreferences serves its prefixed entries
 * under bare names, and Preferences adds typed access and seals the secrets of the configuration.
 * A change reaches memory first and the file later; the bool results of the two lower layers tell
 * of the file write. Preferences::install() has to run before instance().
 */
#include "app/common/preferences.h"

#include <openssl/evp.h>

#include "app/common/util/file_ext.h"
#include "app/common/util/print.h"
#include "base/json.h"

namespace velquin {

// ---------------------------------------------------------------- file store

namespace {
// A finished, successful result that starts the write chain, so the first write has a predecessor
// to await like the later ones.
base::Task<bool> completedTrue() {
    co_return true;
}
bool hasPrefix(const std::string& key) {
    return key.rfind(kPreferencesPrefix, 0) == 0;
}
}  // namespace

AtomicFilePreferencesStore::AtomicFilePreferencesStore(base::FileOps& files, PathResolver path)
    : files_(files), path_(std::move(path)), writeChain_(completedTrue()) {}

base::Task<Json*> AtomicFilePreferencesStore::read() {
    if (cached_)
        co_return &*cached_;
    std::filesystem::path path = co_await path_.value();
    // A missing or empty file, or valid JSON that is not an object (a list, say), counts as an
    // empty map. A parse error leaves before cached_ is set.
    Json map = Json::object();
    if (auto text = files_.readIfExists(path); text && !text->empty()) {
        // Not JSON, not UTF-8 or nested too deep: fails, and the next operation reads the
        // file again.
        Json decoded = base::parseJson(*text);
        if (decoded.is_object())
            map = std::move(decoded);
    }
    cached_ = std::move(map);
    // The pointer leads into cached_: what update() changes through it is the store's own state.
    co_return &*cached_;
}

base::Task<Json> AtomicFilePreferencesStore::getAll() {
    Json* map = co_await read();
    // A copy, with the prefix still on its keys; entries without the prefix stay in the file but
    // are not handed out.
    Json out = Json::object();
    for (auto it = map->begin(); it != map->end(); ++it)
        if (hasPrefix(it.key()))
            out[it.key()] = *it;
    co_return out;
}

// Nothing is awaited between the change, the snapshot and the new link of the chain, so writes
// follow the order of the changes. After changes A and B the first write stores A, the second A
// and B. A failed write does not undo the change in memory, so the next snapshot carries it again.
base::Task<bool> AtomicFilePreferencesStore::update(std::function<void(Json&)> change) {
    Json* map = co_await read();
    change(*map);
    // The snapshot of this moment is what the write stores, whatever changes follow.
    std::string snapshot = base::dumpCompact(*map);
    writeChain_ = base::Shared<bool>(chainedWrite(writeChain_, std::move(snapshot)));
    co_return co_await writeChain_.get();
}

base::Task<bool> AtomicFilePreferencesStore::chainedWrite(base::Shared<bool> previous,
                                                          std::string snapshot) {
    // Awaited for the order alone: its result is ignored, so a failed write does not hold up the
    // ones after it.
    co_await previous.get();
    co_return co_await writeSnapshot(std::move(snapshot));
}

// Turns a failure into false and a log line. The chain relies on that: an exception would reach
// the writes queued behind this one.
base::Task<bool> AtomicFilePreferencesStore::writeSnapshot(std::string snapshot) {
    std::string error;
    try {
        std::filesystem::path path = co_await path_.value();
        co_await writeAsStringAtomically(files_, path, std::move(snapshot));
        co_return true;
    } catch (const std::exception& e) {
        error = compactError(e);
    }
    commonPrint.log("Save preferences failed: " + error, base::LogLevel::warning);
    co_return false;
}

base::Task<bool> AtomicFilePreferencesStore::setValue(std::string key, Json value) {
    return update(
        [key = std::move(key), value = std::move(value)](Json& map) { map[key] = value; });
}

base::Task<bool> AtomicFilePreferencesStore::remove(std::string key) {
    return update([key = std::move(key)](Json& map) { map.erase(key); });
}

// One update for the whole set, so a single snapshot holds all changes and the file cannot end up
// with half of them. An empty optional erases the key, while a JSON null is stored as a value.
base::Task<bool> AtomicFilePreferencesStore::setValues(
    std::map<std::string, std::optional<Json>> changes) {
    return update([changes = std::move(changes)](Json& map) {
        for (const auto& [key, value] : changes) {
            if (value) {
                map[key] = *value;
            } else {
                map.erase(key);
            }
        }
    });
}

// Copies the raw text of the file, not cached_, since the undecoded content is what matters. After
// one success later calls return true at once and leave that copy alone; a missing file or an
// error leaves damagedKept_ unset, so the next call tries again.
base::Task<bool> AtomicFilePreferencesStore::keepDamagedCopy() {
    if (damagedKept_)
        co_return true;
    std::string error;
    try {
        std::filesystem::path path = co_await path_.value();
        std::optional<std::string> text = files_.readIfExists(path);
        if (!text)
            co_return false;
        std::filesystem::path copy = path;
        // Appends to the file name without a separator: "a.json" becomes "a.json.damaged" in the
        // same folder.
        copy += ".damaged";
        co_await writeAsStringAtomically(files_, copy, std::move(*text));
        damagedKept_ = true;
        commonPrint.log("Kept the damaged settings as " + copy.string());
        co_return true;
    } catch (const std::exception& e) {
        error = compactError(e);
    }
    commonPrint.log("Keeping the damaged settings failed: " + error, base::LogLevel::warning);
    co_return false;
}

// Drops just the prefixed entries; whatever else the file holds is written back.
base::Task<bool> AtomicFilePreferencesStore::clear() {
    return update([](Json& map) {
        Json kept = Json::object();
        for (auto it = map.begin(); it != map.end(); ++it)
            if (!hasPrefix(it.key()))
                kept[it.key()] = *it;
        map = std::move(kept);
    });
}

// ---------------------------------------------------------------- key-value interface

base::Task<std::unique_ptr<SharedPreferences>> SharedPreferences::open(
    AtomicFilePreferencesStore& store) {
    // A file that does not parse throws here and no object is created. The prefix is cut from the
    // keys below, and set(), remove() and apply() put it back for the store.
    Json all = co_await store.getAll();
    Json values = Json::object();
    std::size_t prefix = std::string_view(kPreferencesPrefix).size();
    for (auto it = all.begin(); it != all.end(); ++it)
        values[it.key().substr(prefix)] = *it;
    co_return std::unique_ptr<SharedPreferences>(new SharedPreferences(store, std::move(values)));
}

// Null means the key is absent; a stored JSON null gives a pointer to that null. The pointer leads
// into values_, so do not hold it across a later set(), remove(), apply() or clear().
const Json* SharedPreferences::get(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &*it;
}

// Not a coroutine: values_ changes during the call itself, so get() sees the new value before the
// write ends, and even if it fails. The other three changing methods work the same way.
base::Task<bool> SharedPreferences::set(std::string key, Json value) {
    values_[key] = value;
    return store_.setValue(kPreferencesPrefix + key, std::move(value));
}

base::Task<bool> SharedPreferences::remove(std::string key) {
    values_.erase(key);
    return store_.remove(kPreferencesPrefix + key);
}

base::Task<bool> SharedPreferences::apply(std::map<std::string, std::optional<Json>> changes) {
    std::map<std::string, std::optional<Json>> prefixed;
    for (auto& [key, value] : changes) {
        if (value) {
            values_[key] = *value;
        } else {
            values_.erase(key);
        }
        // Moves the value out, so the copy into values_ has to come first.
        prefixed[kPreferencesPrefix + key] = std::move(value);
    }
    return store_.setValues(std::move(prefixed));
}

base::Task<bool> SharedPreferences::clear() {
    values_ = Json::object();
    return store_.clear();
}

// ---------------------------------------------------------------- secrets at rest

namespace {

std::string base64Encode(std::string_view bytes) {
    // Four characters for each started group of three bytes: 5 bytes give 4 * (7 / 3) = 8.
    // EVP_EncodeBlock also writes a closing zero, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out(3 * text.size() / 4, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padding as decoded zero bytes. "TQ==" gives n = 3 with a pad of 2,
    // which leaves the single byte "M".
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=')
        ++pad;
    if (text.size() > 1 && text[text.size() - 2] == '=')
        ++pad;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

// The three secret values of the settings: the proxy password, the controller secret and
// the WebDAV password (in its stored form).
const std::vector<std::vector<std::string>>& secretPaths() {
    // Each entry is a chain of object keys from the root of the configuration. Sealing and opening
    // both walk this list, so a path added here gets both.
    static const std::vector<std::vector<std::string>> paths = {
        {"networkProps", "authentication", "password"},
        {"patchClashConfig", "secret"},
        {"davProps", "password"},
    };
    return paths;
}

// Null when a key is missing or a step is not an object; nothing is created on the way. The result
// points into root.
Json* locate(Json& root, const std::vector<std::string>& path) {
    Json* node = &root;
    for (const auto& key : path) {
        if (!node->is_object())
            return nullptr;
        auto it = node->find(key);
        if (it == node->end())
            return nullptr;
        node = &*it;
    }
    return node;
}

}  // namespace

namespace {

// A sealed text that this machine cannot open now (no keychain, another account).
bool unreadableSealed(const Json* value, platform::DataProtection* protection) {
    // Absent values and plain text are not sealed and give false. Sealed text that is not valid
    // base64, or that meets no protection object, counts as unreadable.
    if (!value || !value->is_string())
        return false;
    const std::string& text = value->get_ref<const std::string&>();
    if (text.rfind(kProtectedValuePrefix, 0) != 0)
        return false;
    try {
        auto bytes = base64Decode(std::string_view(text).substr(4));
        if (!bytes || !protection)
            return true;
        // The plain text is thrown away; what counts is whether the call throws.
        protection->unprotect(*bytes);
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

// Looks at the prefix alone and does not try to open the value, unlike unreadableSealed().
bool isSealed(const Json* value) {
    return value && value->is_string() &&
           value->get_ref<const std::string&>().rfind(kProtectedValuePrefix, 0) == 0;
}

// The config as the file holds it now, secrets still sealed.
std::optional<Json> storedConfig(const SharedPreferences& prefs) {
    // The configuration is JSON text inside the JSON file, hence a second parse. Whatever does not
    // decode to an object counts as no earlier configuration.
    const Json* value = prefs.get("config");
    if (!value || !value->is_string())
        return std::nullopt;
    try {
        Json decoded = base::parseJson(value->get_ref<const std::string&>());
        if (decoded.is_object())
            return decoded;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

// Expects plain secrets: a value that already starts with the prefix would be sealed a second
// time. Secrets that are missing or not strings are passed over, not filled in from previous. An
// empty one stays empty when the stored value can still be opened, which is how a user clears a
// password.
Json protectConfigSecrets(Json config, platform::DataProtection* protection, const Json* previous) {
    Json stored = previous ? *previous : Json();
    for (const auto& path : secretPaths()) {
        Json* value = locate(config, path);
        if (!value || !value->is_string())
            continue;
        // Null when there is no earlier configuration or it lacks this path; both helpers below
        // accept that.
        const Json* before = locate(stored, path);
        if (value->get_ref<const std::string&>().empty()) {
            // An unreadable secret reads as "": saving that back must not erase it for the
            // day the keychain answers again.
            if (unreadableSealed(before, protection))
                *value = *before;
            continue;
        }
        std::string plain = value->get<std::string>();
        // One try for each secret, so a failure with one does not stop the others or the rest of
        // the configuration from being saved.
        try {
            if (!protection)
                throw platform::DataProtectionError("no data protection");
            *value = kProtectedValuePrefix + base64Encode(protection->protect(plain));
        } catch (const std::exception& e) {
            // Never written in the clear: the stored sealed value, if any, stays.
            *value = isSealed(before) ? *before : Json("");
            commonPrint.log("A secret setting was not saved: " + compactError(e),
                            base::LogLevel::warning);
        }
    }
    return config;
}

Json unprotectConfigSecrets(Json config, platform::DataProtection* protection) {
    for (const auto& path : secretPaths()) {
        Json* value = locate(config, path);
        if (!value || !value->is_string())
            continue;
        const std::string& text = value->get_ref<const std::string&>();
        if (text.rfind(kProtectedValuePrefix, 0) != 0)
            continue;  // plain, from older settings
        // Stays empty when the base64 is bad or there is no protection object. text refers into
        // *value, so the result is gathered here and assigned last.
        std::string plain;
        try {
            auto bytes = base64Decode(std::string_view(text).substr(4));
            if (bytes && protection)
                plain = protection->unprotect(*bytes);
        } catch (const std::exception&) {
            // Protected for another account or machine: reads as empty.
        }
        *value = plain;
    }
    return config;
}

// ---------------------------------------------------------------- facade

Preferences::Preferences(Opener opener, std::shared_ptr<platform::DataProtection> protection)
    : resolver_([opener = std::move(opener)]() -> base::Task<std::shared_ptr<SharedPreferences>> {
          try {
              co_return std::shared_ptr<SharedPreferences>(co_await opener());
          } catch (...) {
              // A damaged file: the facade stays unavailable; start-up reports it.
          }
          co_return nullptr;
      }),
      protection_(std::move(protection)) {}

// Null means the settings could not be opened. The callers check for it: reads then give their
// empty result and saves give false or do nothing.
base::Task<SharedPreferences*> Preferences::prefs() {
    co_return (co_await resolver_.value()).get();
}

base::Task<bool> Preferences::isInit() {
    co_return co_await prefs() != nullptr;
}

// The stored form is fetched first because sealing may have to fall back on its secrets. False
// means unavailable settings or a failed write; a secret that could not be sealed is only logged.
base::Task<bool> Preferences::saveConfig(Config config) {
    SharedPreferences* p = co_await prefs();
    if (!p)
        co_return false;
    std::optional<Json> previous = storedConfig(*p);
    Json stored =
        protectConfigSecrets(config.toJson(), protection_.get(), previous ? &*previous : nullptr);
    co_return co_await p->set("config", base::dumpCompact(stored));
}

base::Task<std::optional<Json>> Preferences::getJsonMap(const char* key, const char* label) {
    SharedPreferences* p = co_await prefs();
    if (!p)
        co_return std::nullopt;
    // A missing key is normal on a first start: it returns without a log line or a damaged copy.
    const Json* value = p->get(key);
    if (!value)
        co_return std::nullopt;
    std::string error;
    try {
        // Thrown inside the try, so a value of the wrong type takes the same way out as text that
        // does not parse.
        if (!value->is_string())
            throwTypeError(key, "String", *value);
        Json decoded = base::parseJson(value->get_ref<const std::string&>());
        if (!decoded.is_object())
            throwTypeError(key, "Map<String, dynamic>", decoded);
        co_return unprotectConfigSecrets(std::move(decoded), protection_.get());
    } catch (const std::exception& e) {
        // The message is carried out of the handler, because co_await is not allowed inside a
        // catch block and the copy below needs it.
        error = e.what();
    }
    commonPrint.log(std::string(label) + " error " + error, base::LogLevel::warning);
    // Start-up writes defaults over what does not decode: the user's text is kept aside first.
    co_await p->keepDamagedCopy();
    co_return std::nullopt;
}

base::Task<std::optional<Json>> Preferences::getConfigMap() {
    return getJsonMap("config", "getConfigMap");
}

base::Task<std::optional<Json>> Preferences::getClashConfigMap() {
    return getJsonMap("clash_config", "getClashConfigMap");
}

base::Task<void> Preferences::clearClashConfig() {
    SharedPreferences* p = co_await prefs();
    if (!p)
        co_return;
    std::string error;
    try {
        // The result is not looked at, as the store logs a failed write itself.
        co_await p->remove("clash_config");
        co_return;
    } catch (const std::exception& e) {
        error = e.what();
    }
    commonPrint.log("clearClashConfig error " + error, base::LogLevel::warning);
}

// Gives 0 when the settings are unavailable or the key is absent or null. A stored 1.0 is a
// floating-point number, not an integer, and throws like a text would.
base::Task<int64_t> Preferences::getInteger(const char* key) {
    SharedPreferences* p = co_await prefs();
    if (!p)
        co_return 0;
    const Json* value = p->get(key);
    if (!value || value->is_null())
        co_return 0;
    // A version of the wrong type is not read as 0: migration would then run again from
    // the start over newer data. The type error ends start-up instead, and the file stays
    // as it is.
    if (!value->is_number_integer())
        throwTypeError(key, "int", *value);
    co_return jsonToInt(*value, key);
}

base::Task<int64_t> Preferences::getVersion() {
    return getInteger("version");
}
base::Task<int64_t> Preferences::getUpgradeVersion() {
    return getInteger("upgradeVersion");
}

base::Task<void> Preferences::setVersion() {
    SharedPreferences* p = co_await prefs();
    // saveMigratedConfig() writes the same number, so the two have to change together.
    if (p)
        co_await p->set("version", 1);
}

base::Task<void> Preferences::setUpgradeVersion() {
    SharedPreferences* p = co_await prefs();
    if (p)
        co_await p->set("upgradeVersion", 7);
}

base::Task<std::optional<std::string>> Preferences::getAppliedConfigMd5() {
    SharedPreferences* p = co_await prefs();
    if (!p)
        co_return std::nullopt;
    const Json* value = p->get("applied_config_md5");
    // A value of the wrong type reads as none here, while getInteger() throws for one.
    if (!value || !value->is_string())
        co_return std::nullopt;
    co_return value->get<std::string>();
}

namespace {
constexpr const char* kMigrationIdsKey = "migration_ids";
}  // namespace

base::Task<bool> Preferences::saveMigratedConfig(Config config, bool clearClashConfig) {
    SharedPreferences* p = co_await prefs();
    if (!p)
        co_return false;
    std::optional<Json> previous = storedConfig(*p);
    Json stored =
        protectConfigSecrets(config.toJson(), protection_.get(), previous ? &*previous : nullptr);
    // Everything goes through one apply(), so the new configuration, its version and the removals
    // land in the same file write. Separate writes could leave version 1 beside the old
    // configuration after a crash, or drop the migration ids too early.
    std::map<std::string, std::optional<Json>> changes;
    changes["config"] = Json(base::dumpCompact(stored));
    changes["version"] = Json(1);
    if (clearClashConfig)
        changes["clash_config"] = std::nullopt;
    changes[kMigrationIdsKey] = std::nullopt;
    co_return co_await p->apply(std::move(changes));
}

base::Task<std::optional<std::map<std::string, int64_t>>> Preferences::getMigrationIds() {
    std::optional<std::map<std::string, int64_t>> out;
    SharedPreferences* p = co_await prefs();
    const Json* value = p ? p->get(kMigrationIdsKey) : nullptr;
    if (!value || !value->is_string())
        co_return out;
    auto decoded = base::tryParseJson(value->get_ref<const std::string&>());
    if (!decoded || !decoded->is_object())
        co_return out;
    // Filled apart from out, so one entry that is not an integer voids the whole set instead of
    // returning part of it. A stored empty object gives an empty map, which differs from none.
    std::map<std::string, int64_t> ids;
    for (auto it = decoded->begin(); it != decoded->end(); ++it) {
        auto id = base::asInt(*it);
        if (!id)
            co_return out;  // damaged: the conversion draws new ids
        ids[it.key()] = *id;
    }
    out = std::move(ids);
    co_return out;
}

base::Task<bool> Preferences::setMigrationIds(std::map<std::string, int64_t> ids) {
    SharedPreferences* p = co_await prefs();
    if (!p)
        co_return false;
    Json map = Json::object();
    for (const auto& [legacy, id] : ids)
        map[legacy] = id;
    // Stored as JSON text, not as an object, because getMigrationIds() accepts just a string.
    co_return co_await p->set(kMigrationIdsKey, base::dumpCompact(map));
}

base::Task<void> Preferences::clearPreferences() {
    SharedPreferences* p = co_await prefs();
    // The version entries go as well, so getVersion() gives 0 afterwards.
    if (p)
        co_await p->clear();
}

namespace {
std::unique_ptr<Preferences>& installed() {
    // A local static is built on first use, so it does not depend on the order in which globals
    // are initialised.
    static std::unique_ptr<Preferences> p;
    return p;
}
}  // namespace

// The reference holds until the next install(), which destroys the object it refers to.
Preferences& Preferences::instance() {
    if (!installed())
        throw std::logic_error("Preferences::install has not run");
    return *installed();
}

// Installing a null pointer makes instance() throw again.
void Preferences::install(std::unique_ptr<Preferences> preferences) {
    installed() = std::move(preferences);
}

}  // namespace velquin
