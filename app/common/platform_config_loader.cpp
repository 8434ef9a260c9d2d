/*
 * Chooses one platform configuration from the built-in text, an external file and the copy kept
 * from an earlier run, and keeps a stored version floor for each platform. The file lock is held
 * for the whole load, because reading the floor, comparing it and writing it back must not
 * interleave with another process. Text from a file has to pass its size limit, the signature
 * check under the built-in configuration's keys, decoding and the floor check, in that order,
 * before it can be chosen. A choice other than the built-in one is saved as the accepted copy for
 * later runs.
 */
#include "app/common/platform_config_loader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/strings.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMaxConfigFile = 65536;
constexpr uint64_t kMaxSignatureFile = 1024;
// The accepted copy holds the source as an escaped JSON string beside its signature, so it needs
// more room than the two files together: 65536 + 1024 = 66560 bytes before escaping.
constexpr uint64_t kMaxAcceptedFile = 131072;

// Holds an exclusive lock on the lock file for its lifetime.
class FileLock {
public:
    explicit FileLock(const fs::path& path) {
        // O_CLOEXEC keeps a program started later from inheriting the descriptor, and the lock
        // with it.
        fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            throw base::FileError(std::error_code(errno, std::generic_category()), "open", path);
        int rc;
        do {
            rc = ::flock(fd_, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            // close may change errno, so it is saved first. The destructor does not run when a
            // constructor throws, so the descriptor is closed here.
            const int error = errno;
            ::close(fd_);
            throw base::FileError(std::error_code(error, std::generic_category()), "lock", path);
        }
    }
    ~FileLock() {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

[[noreturn]] void fail(const char* message) {
    throw PlatformFormatError(message);
}

[[noreturn]] void fail(PlatformConfigFailure reason, const char* message) {
    throw PlatformConfigLoadError(reason, message);
}

}  // namespace

std::optional<std::string> platformConfigArgument(const std::vector<std::string>& arguments) {
    static const std::string kFlag = "--platform-config";
    std::optional<std::string> value;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == kFlag) {
            // A following word that starts with "--" counts as another option, so the value is
            // missing. The "=" form has no such test: "--platform-config=--x" yields "--x".
            if (i + 1 >= arguments.size() || arguments[i + 1].rfind("--", 0) == 0)
                fail(PlatformConfigFailure::argumentEmpty,
                     "--platform-config requires a file path");
            if (value)
                fail(PlatformConfigFailure::argumentTwice, "Duplicate --platform-config argument");
            value = arguments[++i];
        } else if (a.rfind(kFlag + "=", 0) == 0) {
            if (value)
                fail(PlatformConfigFailure::argumentTwice, "Duplicate --platform-config argument");
            value = a.substr(kFlag.size() + 1);
        }
    }
    // Catches "--platform-config=" and values of white space only, which the loop lets through.
    if (value && base::trimAscii(*value).empty())
        fail(PlatformConfigFailure::argumentEmpty, "--platform-config requires a file path");
    return value;
}

PlatformConfigLoader::PlatformConfigLoader(fs::path home, TextSupplier builtInSource, Logger log,
                                           platform::SecureStorage& storage, base::FileOps& files)
    : home_(std::move(home)),
      builtInSource_(std::move(builtInSource)),
      log_(std::move(log)),
      storage_(storage),
      files_(files) {}

std::string PlatformConfigLoader::stateKey(const PlatformConfig& config) {
    return "velquin.platform.config.v1." + config.platformId;
}

base::Task<PlatformConfig> PlatformConfigLoader::load(std::optional<std::string> path) {
    files_.createDirectories(home_);
    // The lock lives in this coroutine's frame, so it stays held while loadLocked is suspended and
    // is released on a result and on an exception alike. The folder must exist first, since open
    // creates only the file.
    FileLock lock(home_ / "platform-config.lock");
    co_return co_await loadLocked(std::move(path));
}

// With a floor of version 7, version 8 passes, version 7 passes only with the same digest, and
// version 6 is rejected. No floor lets the configuration pass; an unreadable one rejects it
// instead of counting as absent.
base::Task<std::optional<std::string>> PlatformConfigLoader::checkVersion(
    const PlatformConfig& config) {
    auto entry = co_await storage_.read(stateKey(config));
    if (!entry)
        co_return std::nullopt;
    const auto floor = base::tryParseJson(*entry);
    if (!floor || !floor->is_object())
        fail("Expected a platform JSON object");
    const base::Json* v = base::findMember(*floor, "version");
    const auto version = v != nullptr && v->is_number_integer() ? base::asInt(*v) : std::nullopt;
    if (!version || *version <= 0)
        fail(PlatformConfigFailure::rollback, "Platform configuration rollback rejected");
    if (config.configVersion > *version)
        co_return entry;
    if (config.configVersion == *version &&
        base::getString(*floor, "digest") == std::optional<std::string>(config.digest()))
        co_return entry;
    fail(PlatformConfigFailure::rollback, "Platform configuration rollback rejected");
}

base::Task<void> PlatformConfigLoader::recordVersion(const PlatformConfig& config,
                                                     std::optional<std::string> stored) {
    base::Json floor = base::Json::object();
    floor["version"] = config.configVersion;
    floor["digest"] = config.digest();
    std::string value = base::dumpCompact(floor);
    // A keyring write is a D-Bus round trip and a rewrite of the keyring's file, on every start
    // before the first frame: the floor already stored is not written again.
    if (stored == value)
        co_return;
    co_await storage_.write(stateKey(config), std::move(value));
}

PlatformConfigLoader::Candidate PlatformConfigLoader::readExternal(const fs::path& file,
                                                                   const PlatformConfig& builtIn) {
    if (files_.fileSize(file) > kMaxConfigFile)
        fail("Platform configuration exceeds size limit");
    fs::path sigPath = file;
    // Appends to the whole name, so "platform.json" is paired with "platform.json.sig".
    sigPath += ".sig";
    if (files_.fileSize(sigPath) > kMaxSignatureFile)
        fail("Platform signature exceeds size limit");
    std::string text = files_.readAll(file);
    const auto signature = base::tryParseJson(files_.readAll(sigPath));
    if (!signature || !signature->is_object())
        fail("Expected a platform JSON object");
    // The signature covers the file's exact bytes, so it is checked on the text as read, before
    // anything in it is decoded.
    verifyPlatformSignature(text, *signature, builtIn.configurationKeys);
    PlatformConfig config = PlatformConfig::decode(text);
    return Candidate{std::move(config), std::move(text), *signature};
}

base::Task<std::optional<PlatformConfigLoader::Candidate>> PlatformConfigLoader::loadAccepted(
    const PlatformConfig& builtIn) {
    const fs::path file = home_ / "platform.accepted.json";
    if (!files_.exists(file))
        co_return std::nullopt;
    std::optional<Candidate> candidate;
    try {
        if (files_.fileSize(file) > kMaxAcceptedFile)
            fail("Accepted platform configuration is too large");
        const auto json = base::tryParseJson(files_.readAll(file));
        if (!json || !json->is_object())
            fail("Expected a platform JSON object");
        const auto source = base::getString(*json, "source");
        if (!source)
            fail("Accepted platform configuration is invalid");
        const base::Json* signature = base::findMember(*json, "signature");
        if (signature == nullptr || !signature->is_object())
            fail("Expected a platform JSON object");
        // The copy on disk is verified again on each run, against the keys of the present built-in
        // configuration; a copy signed with a key no longer listed there is dropped.
        verifyPlatformSignature(*source, *signature, builtIn.configurationKeys);
        Candidate c{PlatformConfig::decode(*source), *source, *signature};
        co_await checkVersion(c.config);
        candidate = std::move(c);
    } catch (...) {
        candidate.reset();
    }
    if (!candidate)
        log_("Accepted platform configuration was rejected");
    co_return candidate;
}

base::Task<PlatformConfig> PlatformConfigLoader::loadLocked(std::optional<std::string> path) {
    const std::string builtInText = co_await builtInSource_();
    PlatformConfig builtIn = PlatformConfig::decode(builtInText);

    bool builtInCurrent = true;
    std::optional<std::string> builtInStored;
    try {
        builtInStored = co_await checkVersion(builtIn);
    } catch (const PlatformFormatError&) {
        // The floor is already above this built-in copy. Its keys still verify the other
        // candidates, but it can no longer be the result.
        builtInCurrent = false;
    }
    // Under the lock nothing else writes the floor: what was just read is still stored.
    if (builtInCurrent)
        co_await recordVersion(builtIn, builtInStored);

    const bool named = path.has_value();
    const fs::path file = named ? fs::path(*path) : home_ / "platform.json";
    if (named && !files_.exists(file))
        fail(PlatformConfigFailure::fileMissing, "Specified platform configuration is missing");

    std::optional<Candidate> external;
    if (files_.exists(file)) {
        try {
            Candidate c = readExternal(file, builtIn);
            // A rollback found here is swallowed by the catch below, so a named file that is too
            // old is reported as fileInvalid, not as rollback.
            co_await checkVersion(c.config);
            external = std::move(c);
        } catch (...) {
            external.reset();
        }
        if (!external) {
            if (named)
                fail(PlatformConfigFailure::fileInvalid,
                     "Specified platform configuration is invalid");
            log_("Default platform configuration was rejected");
        }
    }

    std::optional<Candidate> accepted;
    // A named file must be used or fail, so the accepted copy is not even read and cannot replace
    // it.
    if (!named)
        accepted = co_await loadAccepted(builtIn);

    std::optional<Candidate> chosen;
    if (external) {
        // Versions compare only within one platform. The accepted copy wins when strictly newer;
        // on a tie or for another platform the external file wins.
        if (accepted && accepted->config.platformId == external->config.platformId &&
            external->config.configVersion < accepted->config.configVersion)
            chosen = std::move(accepted);
        else
            chosen = std::move(external);
    } else {
        chosen = std::move(accepted);
    }

    if (!named && builtInCurrent) {
        if (!chosen)
            co_return builtIn;
        if (chosen->config.platformId == builtIn.platformId &&
            chosen->config.configVersion < builtIn.configVersion)
            co_return builtIn;
    }
    // Reached when the floor ruled out the built-in copy and neither file gave a candidate, for
    // example built-in version 5 under a floor of 7.
    if (!chosen)
        fail(PlatformConfigFailure::untrusted,
             "No current trusted platform configuration is available");

    const std::optional<std::string> chosenStored = co_await checkVersion(chosen->config);
    files_.createDirectories(home_);
    base::Json record = base::Json::object();
    record["source"] = chosen->source;
    record["signature"] = chosen->signature;
    // The file goes before the floor. If the run stops between the two, the next one finds a copy
    // newer than its floor, which passes; the other order could leave a floor that rejects the
    // copy on disk.
    files_.writeAtomic(home_ / "platform.accepted.json", base::dumpCompact(record));
    co_await recordVersion(chosen->config, chosenStored);
    co_return std::move(chosen->config);
}

}  // namespace velquin
