#include "app/common/util/path.h"

#include <QStandardPaths>
#include <QString>
#include <random>
#include <system_error>

#include <openssl/rand.h>

#include "app/common/util/executable_location.h"

namespace velquin {

namespace {

std::filesystem::path qtLocation(QStandardPaths::StandardLocation location) {
    QString dir = QStandardPaths::writableLocation(location);
    if (dir.isEmpty())
        throw std::runtime_error("The platform gives no such directory");
    return std::filesystem::path(dir.toStdString());
}

base::Task<std::filesystem::path> ready(std::filesystem::path p) {
    co_return p;
}

std::string join(const std::filesystem::path& a, const std::string& b) {
    return (a / b).string();
}

}  // namespace

AppPath::DirectoryLookup AppPath::supportDirectory = [] {
    return ready(qtLocation(QStandardPaths::AppLocalDataLocation));
};
AppPath::OptionalDirectoryLookup AppPath::downloadDirectory =
    []() -> base::Task<std::optional<std::filesystem::path>> {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty())
        co_return std::nullopt;
    co_return std::filesystem::path(dir.toStdString());
};
AppPath::DirectoryLookup AppPath::temporaryDirectory = [] {
    return ready(std::filesystem::temp_directory_path());
};
AppPath::DirectoryLookup AppPath::cacheDirectory = [] {
    return ready(qtLocation(QStandardPaths::CacheLocation));
};

AppPath& AppPath::instance() {
    static AppPath path;
    return path;
}

AppPath::AppPath() {
    rebind();
}

void AppPath::rebind() {
    dataDir_.emplace(supportDirectory);
    // The home folder is the application-support folder itself.
    homeDir_.emplace(
        [this]() -> base::Task<std::filesystem::path> { co_return co_await dataDir_->value(); });
    downloadDir_.emplace(downloadDirectory);
    tempDir_.emplace(temporaryDirectory);
    cacheDir_.emplace(cacheDirectory);
}

base::Task<std::filesystem::path> AppPath::home() {
    return homeDir_->value();
}

base::Task<std::string> AppPath::homeDirPath() {
    co_return (co_await home()).string();
}
base::Task<std::string> AppPath::profilesPath() {
    co_return join(co_await home(), "profiles");
}
base::Task<std::string> AppPath::getProfilePath(std::string id) {
    co_return (co_await home() / "profiles" / (id + ".yaml")).string();
}
base::Task<std::string> AppPath::getProvidersRootPath() {
    co_return (co_await home() / "profiles" / "providers").string();
}
base::Task<std::string> AppPath::getProviderDirPath(int64_t profileId, std::string folder) {
    co_return (co_await home() / "profiles" / "providers" / std::to_string(profileId) / folder)
        .string();
}
base::Task<void> AppPath::ensureProviderDirs(int64_t profileId) {
    for (const char* name : {"proxies", "rules"}) {
        std::filesystem::path dir = co_await getProviderDirPath(profileId, name);
        if (!std::filesystem::exists(dir))
            std::filesystem::create_directories(dir);
    }
}
base::Task<std::string> AppPath::providerCacheRootPath() {
    co_return join(co_await home(), "providers");
}
base::Task<std::string> AppPath::ruleProviderCacheDirPath() {
    co_return (co_await home() / "providers" / "rules").string();
}
base::Task<std::string> AppPath::getProviderCachePath(std::string fileName) {
    co_return (co_await home() / "providers" / "rules" / fileName).string();
}
base::Task<std::string> AppPath::scriptsDirPath() {
    co_return join(co_await home(), "scripts");
}
base::Task<std::string> AppPath::getScriptPath(std::string id) {
    co_return scriptPathIn(co_await scriptsDirPath(), id);
}
std::string AppPath::scriptPathIn(const std::string& folder, const std::string& id) {
    return join(folder, id + ".js");
}
base::Task<std::string> AppPath::databasePath() {
    co_return join(co_await dataDir_->value(), "database.sqlite");
}
base::Task<std::string> AppPath::sharedPreferencesPath() {
    co_return join(co_await dataDir_->value(), "shared_preferences.json");
}
base::Task<std::string> AppPath::lockFilePath() {
    co_return join(co_await home(), "Brantel.lock");
}
base::Task<std::string> AppPath::configFilePath() {
    co_return join(co_await home(), "config.yaml");
}

std::string AppPath::executableDirPath() const {
    return executableFolder();
}
std::string AppPath::assetsDirPath() const {
    return join(join(executableDirPath(), "data"), "app_assets");
}
std::string AppPath::executableExtension() const {
    return executableSuffix();
}
std::string AppPath::corePath() const {
    return join(executableDirPath(), "VelquinCore" + executableExtension());
}
std::string AppPath::helperPath() const {
    return join(executableDirPath(), "VelquinHelperService" + executableExtension());
}
base::Task<std::string> AppPath::updateDirPath() {
    co_return join(co_await cacheDir_->value(), "update");
}
base::Task<std::string> AppPath::downloadDirPath() {
    auto dir = co_await downloadDir_->value();
    if (dir)
        co_return dir->string();
    co_return co_await homeDirPath();
}
base::Task<std::string> AppPath::tempFilePath() {
    auto dir = co_await tempDir_->value();
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    std::string letters;
    while (letters.size() < 8) {
        unsigned char b;
        if (RAND_bytes(&b, 1) != 1)
            throw std::runtime_error("secure random unavailable");
        if (b < 234)
            letters += static_cast<char>('a' + b % 26);
    }
    co_return join(dir, "temp" + std::to_string(micros) + letters);
}

}  // namespace velquin
