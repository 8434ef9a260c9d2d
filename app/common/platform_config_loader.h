#pragma once
// Decides at start-up which platform configuration the app trusts: the built-in copy, a
// signed external file, or the copy an earlier run accepted, guarded by a rollback floor
// per platform in secure storage and an exclusive file lock across processes.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/common/platform_config.h"
#include "base/file_ops.h"
#include "base/task.h"
#include "platform/secure_storage.h"

namespace velquin {

// Why loading the platform configuration stopped start-up; the page shows each in the user's
// language, the message stays the log's.
enum class PlatformConfigFailure {
    argumentEmpty,
    argumentTwice,
    fileMissing,
    fileInvalid,
    untrusted,
    rollback
};

class PlatformConfigLoadError : public PlatformFormatError {
public:
    PlatformConfigLoadError(PlatformConfigFailure reason, const char* message)
        : PlatformFormatError(message), reason_(reason) {}
    PlatformConfigFailure reason() const { return reason_; }

private:
    PlatformConfigFailure reason_;
};

// The "--platform-config" value of the app's arguments, or none.
std::optional<std::string> platformConfigArgument(const std::vector<std::string>& arguments);

// The configuration document built into the app.
std::string builtInPlatformConfigText();

class PlatformConfigLoader {
public:
    using TextSupplier = std::function<base::Task<std::string>()>;
    using Logger = std::function<void(const std::string&)>;

    PlatformConfigLoader(std::filesystem::path home, TextSupplier builtInSource, Logger log,
                         platform::SecureStorage& storage,
                         base::FileOps& files = base::RealFileOps::instance());

    // A given path was named explicitly and must be used.
    base::Task<PlatformConfig> load(std::optional<std::string> path);

    static std::string stateKey(const PlatformConfig& config);

private:
    struct Candidate {
        PlatformConfig config;
        std::string source;
        base::Json signature;
    };

    base::Task<PlatformConfig> loadLocked(std::optional<std::string> path);
    Candidate readExternal(const std::filesystem::path& file, const PlatformConfig& builtIn);
    base::Task<std::optional<Candidate>> loadAccepted(const PlatformConfig& builtIn);
    // Yields the stored floor's text, when there is one.
    base::Task<std::optional<std::string>> checkVersion(const PlatformConfig& config);
    // `stored` is what checkVersion just gave for the same configuration.
    base::Task<void> recordVersion(const PlatformConfig& config, std::optional<std::string> stored);

    std::filesystem::path home_;
    TextSupplier builtInSource_;
    Logger log_;
    platform::SecureStorage& storage_;
    base::FileOps& files_;
};

}  // namespace velquin
