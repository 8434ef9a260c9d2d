/*
 * Keeps registry keys and their typed values in one JSON file. Each operation trims the key, locks
 * a sibling ".lock" file and parses the whole hive afresh; a change is written back whole through
 * a temporary file and a rename. Nothing is cached between calls, so several processes can share
 * the file. Key and value names match without regard to ASCII case, while the spelling first
 * stored is kept.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/json.h"
#include "base/log.h"
#include "platform/registry.h"

namespace platform {
namespace {

using base::Json;

// Folds only A to Z, so "Run" equals "RUN", while the bytes of non-ASCII letters must match
// exactly.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// "a\\b\\c" without leading or trailing separators; empty parts are refused as Windows does.
std::string normalKey(std::string_view key) {
    while (!key.empty() && key.front() == '\\') {
        key.remove_prefix(1);
    }
    while (!key.empty() && key.back() == '\\') {
        key.remove_suffix(1);
    }
    // Tested after trimming, so a key made only of separators is refused as empty.
    if (key.empty() || key.find("\\\\") != std::string_view::npos) {
        throw RegistryError("invalid registry key \"" + std::string(key) + "\"", EINVAL);
    }
    return std::string(key);
}

// Two lowercase digits for each byte, high half first: 0x0A becomes "0a".
std::string hexOf(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// The reverse of hexOf, also taking capitals: "1F" gives 1 * 16 + 15 = 31. An odd length or a
// foreign character refuses the whole text; empty text gives an empty vector.
std::optional<std::vector<uint8_t>> bytesOf(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::vector<uint8_t> out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]);
        int lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

// Text is stored as it is, bytes as hex and a dword as a JSON number, the forms valueOf reads
// back.
Json valueJson(const RegistryValue& value) {
    Json j = Json::object();
    j["type"] = std::string(registryTypeName(value.type));
    switch (value.type) {
        case RegistryValueType::string:
            j["data"] = value.text;
            break;
        case RegistryValueType::binary:
            j["data"] = hexOf(value.bytes);
            break;
        case RegistryValueType::dword:
            j["data"] = value.number;
            break;
    }
    return j;
}

// Gives nothing when the type is unknown or the data does not fit it, so getValue reports such an
// entry like a missing one.
std::optional<RegistryValue> valueOf(const Json& j) {
    auto type = base::getString(j, "type");
    const Json* data = base::findMember(j, "data");
    if (!type || data == nullptr) {
        return std::nullopt;
    }
    if (*type == "REG_SZ" && data->is_string()) {
        return RegistryValue::string(data->get<std::string>());
    }
    if (*type == "REG_BINARY" && data->is_string()) {
        auto bytes = bytesOf(data->get<std::string>());
        return bytes ? std::optional(RegistryValue::binary(*bytes)) : std::nullopt;
    }
    if (*type == "REG_DWORD") {
        auto n = base::asUnsigned(*data);
        // Checked before the cast, which would otherwise turn 4294967296 into 0.
        if (n && *n <= 0xFFFFFFFFu) {
            return RegistryValue::dword(static_cast<uint32_t>(*n));
        }
    }
    return std::nullopt;
}

// Holds the lock file for one read or one read-modify-write.
class HiveLock {
public:
    HiveLock(const std::filesystem::path& file, bool exclusive) {
        // A folder that cannot be created is not reported here; opening the lock file then fails
        // and throws.
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (!ec) {
            ::chmod(file.parent_path().c_str(), 0700);
        }
        // The lock sits on a file of its own because writeHive replaces the hive by rename: a lock
        // on the hive itself would stay with the old file, and the next process would lock the new
        // one.
        std::string lockPath = file.string() + ".lock";
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            throw RegistryError("cannot open " + lockPath + ": " + std::strerror(errno), errno);
        }
        // Waits until the other holders let go. A signal may interrupt the wait, which is then
        // taken up again.
        while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            if (errno != EINTR) {
                int err = errno;
                ::close(fd_);
                throw RegistryError("cannot lock " + lockPath + ": " + std::strerror(err), err);
            }
        }
    }
    ~HiveLock() { ::close(fd_); }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

private:
    int fd_ = -1;
};

Json emptyHive() {
    return Json::object({{"keys", Json::object()}});
}

// Under the lock. A damaged hive is kept aside rather than overwritten.
Json readHive(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return emptyHive();
    }
    std::stringstream text;
    text << in.rdbuf();
    auto hive = base::tryParseJson(text.str());
    // findKey iterates "keys" without checking it, so a hive of any other shape counts as damaged.
    if (hive && hive->is_object() && base::findMember(*hive, "keys") != nullptr &&
        (*hive)["keys"].is_object()) {
        return *hive;
    }
    std::error_code ec;
    std::filesystem::path aside = file.string() + ".damaged";
    std::filesystem::rename(file, aside, ec);
    base::log(base::LogLevel::warning,
              "registry hive " + file.string() + " is damaged; moved to " + aside.string());
    return emptyHive();
}

// Call with the exclusive lock held. The text goes to a temporary file in the same folder, is
// synced, and then renamed over the hive, so a crash midway leaves the old hive whole. The process
// id keeps the temporary names of different processes apart.
void writeHive(const std::filesystem::path& file, const Json& hive) {
    std::string tmp = file.string() + "." + std::to_string(::getpid()) + ".tmp";
    std::string text = base::dumpPretty(hive) + "\n";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw RegistryError("cannot write " + tmp + ": " + std::strerror(errno), errno);
    }
    size_t done = 0;
    // write may take only part of the text, so the loop goes on from `done`.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // close and unlink may change errno, so the cause is saved before the cleanup.
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            throw RegistryError("cannot write " + tmp + ": " + std::strerror(err), err);
        }
        done += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw RegistryError("cannot replace " + file.string() + ": " + std::strerror(err), err);
    }
}

// Scans all paths because the stored spelling may differ in case from the one asked for. The
// result points into `hive` and must not outlive it.
Json* findKey(Json& hive, std::string_view key) {
    for (auto& [path, values] : hive["keys"].items()) {
        if (sameName(path, key)) {
            return &values;
        }
    }
    return nullptr;
}

}  // namespace

FileRegistry::FileRegistry(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<RegistryValue> FileRegistry::getValue(std::string_view key, std::string_view name) {
    std::string k = normalKey(key);
    // A shared lock: readers run side by side, but not while a writer holds the exclusive one.
    HiveLock lock(file_, false);
    Json hive = readHive(file_);
    Json* values = findKey(hive, k);
    if (values == nullptr || !values->is_object()) {
        return std::nullopt;
    }
    for (auto& [valueName, value] : values->items()) {
        if (sameName(valueName, name)) {
            return valueOf(value);
        }
    }
    return std::nullopt;
}

void FileRegistry::setValue(std::string_view key, std::string_view name,
                            const RegistryValue& value) {
    std::string k = normalKey(key);
    // Held from the read to the write, so no change by another process is lost in between.
    HiveLock lock(file_, true);
    Json hive = readHive(file_);
    // Parents exist as keys of their own, as RegCreateKeyEx makes them.
    for (size_t pos = k.find('\\'); pos != std::string::npos; pos = k.find('\\', pos + 1)) {
        // For "a\b\c" the separators are at 1 and 3, which creates "a" and then "a\b".
        std::string parent = k.substr(0, pos);
        if (findKey(hive, parent) == nullptr) {
            hive["keys"][parent] = Json::object();
        }
    }
    Json* values = findKey(hive, k);
    if (values == nullptr) {
        hive["keys"][k] = Json::object();
        values = findKey(hive, k);
    }
    // A name already stored in another case keeps its spelling, so the value is replaced and not
    // added a second time.
    std::string stored(name);
    for (auto& [valueName, old] : values->items()) {
        if (sameName(valueName, name)) {
            stored = valueName;
            break;
        }
    }
    (*values)[stored] = valueJson(value);
    writeHive(file_, hive);
}

bool FileRegistry::deleteValue(std::string_view key, std::string_view name) {
    std::string k = normalKey(key);
    HiveLock lock(file_, true);
    Json hive = readHive(file_);
    Json* values = findKey(hive, k);
    if (values == nullptr) {
        return false;
    }
    for (auto it = values->begin(); it != values->end(); ++it) {
        if (sameName(it.key(), name)) {
            // Erasing invalidates the iterator, so the loop ends here. The hive is rewritten only
            // when something was removed; the key itself stays, even without values.
            values->erase(it);
            writeHive(file_, hive);
            return true;
        }
    }
    return false;
}

bool FileRegistry::keyExists(std::string_view key) {
    std::string k = normalKey(key);
    HiveLock lock(file_, false);
    Json hive = readHive(file_);
    // True also for parents that setValue created and for keys whose values are all gone.
    return findKey(hive, k) != nullptr;
}

// The first variable that is set and not empty decides; the first one names the file itself, the
// others only the folder. With just HOME=/home/u, `config` is /home/u/.config.
std::filesystem::path defaultRegistryHivePath() {
    if (const char* file = std::getenv("VELQUIN_REGISTRY_HIVE"); file != nullptr && *file != '\0') {
        return file;
    }
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        config = std::filesystem::path(home) / ".config";
    } else {
        // The user id keeps the users of a shared temporary folder apart.
        config = std::filesystem::temp_directory_path() / ("velquin-" + std::to_string(::getuid()));
    }
    return config / "velquin" / "hkcu-registry.json";
}

std::shared_ptr<Registry> currentUserRegistry() {
    return std::make_shared<FileRegistry>(defaultRegistryHivePath());
}

}  // namespace platform
