#pragma once
// Where the app keeps its files. One instance per process (appPath()); the platform's
// directories are looked up once, on first need, and shared by every caller.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/common/util/function.h"
#include "base/task.h"

namespace velquin {

class AppPath {
public:
    using DirectoryLookup = std::function<base::Task<std::filesystem::path>()>;
    using OptionalDirectoryLookup =
        std::function<base::Task<std::optional<std::filesystem::path>>()>;

    // Platform look-ups, read when the instance binds (tests replace them first).
    static DirectoryLookup supportDirectory;
    static OptionalDirectoryLookup downloadDirectory;
    static DirectoryLookup temporaryDirectory;
    static DirectoryLookup cacheDirectory;

    static AppPath& instance();
    // Rebinds the look-ups (tests, and velquin-dev's --home).
    void rebind();

    base::Task<std::string> homeDirPath();
    base::Task<std::string> profilesPath();
    base::Task<std::string> getProfilePath(std::string id);
    base::Task<std::string> getProvidersRootPath();
    base::Task<std::string> getProviderDirPath(int64_t profileId, std::string folder);
    base::Task<void> ensureProviderDirs(int64_t profileId);
    base::Task<std::string> providerCacheRootPath();
    base::Task<std::string> ruleProviderCacheDirPath();
    base::Task<std::string> getProviderCachePath(std::string fileName);
    base::Task<std::string> scriptsDirPath();
    base::Task<std::string> getScriptPath(std::string id);
    static std::string scriptPathIn(const std::string& folder, const std::string& id);
    base::Task<std::string> databasePath();
    base::Task<std::string> sharedPreferencesPath();
    base::Task<std::string> lockFilePath();
    base::Task<std::string> configFilePath();
    std::string executableDirPath() const;
    // The app's bundled files (images, geo data, the core's CA bundle): "data/app_assets"
    // beside the executable, the folder the tray's icons are read from too.
    std::string assetsDirPath() const;
    std::string executableExtension() const;
    std::string corePath() const;
    std::string helperPath() const;
    base::Task<std::string> updateDirPath();
    base::Task<std::string> downloadDirPath();
    base::Task<std::string> tempFilePath();

private:
    AppPath();
    base::Task<std::filesystem::path> home();

    std::optional<ResolveOnce<std::filesystem::path>> dataDir_;
    std::optional<ResolveOnce<std::filesystem::path>> homeDir_;
    std::optional<ResolveOnce<std::optional<std::filesystem::path>>> downloadDir_;
    std::optional<ResolveOnce<std::filesystem::path>> tempDir_;
    std::optional<ResolveOnce<std::filesystem::path>> cacheDir_;
};

inline AppPath& appPath() {
    return AppPath::instance();
}

}  // namespace velquin
