/*
 * Gathers what the app stores for its user and erases it. appDataTargets resolves folders,
 * platform ids and callbacks into one AppDataTargets value, and clearAppData takes its targets
 * from that value, so others can be passed in. The order matters: the database is closed before
 * its files go, and the saved sign-ins are read before they are removed. The helpers share one
 * Steps object, which collects failures so that the run can go on.
 */
#include "app/app_data.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "app/common/platform_config.h"
#include "app/common/platform_config_loader.h"
#include "app/common/platform_credentials.h"
#include "app/common/platform_login_store.h"
#include "app/common/preferences.h"
#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "app/database/providers.h"
#include "app/startup_joins.h"
#include "base/json.h"

namespace velquin {

namespace {

namespace fs = std::filesystem;

// The secret kinds of an account, by what their key is made of.
constexpr const char* kPlatformKinds[] = {"session", "logins"};
// Stored under the platform id and the e-mail joined by a bar, so they can be found only while the
// saved sign-ins still name the e-mails.
constexpr const char* kAccountKinds[] = {"domain-routing", "socks5-chain"};
// Appended to the session key; a companion that is not listed here stays in storage after a clear.
constexpr const char* kSessionCompanions[] = {"", ".profiles", ".lines"};

// Gives nullopt for a file that does not open, text that does not parse or JSON that is not an
// object, so a bad file only means one id fewer.
std::optional<std::string> platformIdOfFile(const fs::path& file) {
    std::ifstream in(file);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto json = base::tryParseJson(text.str());
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    return base::getString(*json, "platform_id");
}

class Steps {
public:
    // Rethrows the error to read its text for the log, and keeps it only if it is the first.
    void fail(const std::string& what, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            commonPrint.log(what + " failed: " + e.what(), base::LogLevel::warning);
        }
        if (!first_) {
            first_ = error;
        }
    }
    void removePath(const fs::path& path) {
        // The error_code overload reports instead of throwing, and a path that does not exist is
        // no error, so files that were never created pass silently.
        std::error_code ec;
        fs::remove_all(path, ec);
        if (ec) {
            fail("delete " + path.string(),
                 std::make_exception_ptr(fs::filesystem_error("delete", path, ec)));
        }
    }
    void rethrowFirst() const {
        if (first_) {
            std::rethrow_exception(first_);
        }
    }

private:
    std::exception_ptr first_;
};

// The key is taken by value so that it lives in the coroutine frame across the suspension; storage
// and steps are references and must outlive the await.
base::Task<void> removeSecret(platform::SecureStorage& storage, std::string key, Steps& steps) {
    try {
        co_await storage.remove(std::move(key));
    } catch (...) {
        steps.fail("remove a secret", std::current_exception());
    }
}

}  // namespace

base::Task<AppDataTargets> appDataTargets() {
    AppDataTargets t;
    t.home = co_await appPath().homeDirPath();
    try {
        t.updateDir = co_await appPath().updateDirPath();
    } catch (const std::exception&) {
        // No update folder on this system: nothing was downloaded there.
    }
    t.storage = startupJoins().sharedSecureStorage();
    if (auto accepted = platformIdOfFile(t.home / "platform.accepted.json")) {
        t.platformIds.push_back(*accepted);
    }
    try {
        PlatformConfig builtIn = PlatformConfig::decode(builtInPlatformConfigText());
        t.platformIds.push_back(builtIn.platformId);
    } catch (const std::exception&) {
    }
    if (auto current = globalPlatformConfig()) {
        t.platformIds.push_back(current->platformId);
    }
    t.clearPreferences = [] { return Preferences::instance().clearPreferences(); };
    t.closeDatabase = [] { return db::appDatabase().close(); };
    co_return t;
}

base::Task<void> clearAppData(AppDataTargets t) {
    Steps steps;
    try {
        co_await t.clearPreferences();
    } catch (...) {
        steps.fail("clear preferences", std::current_exception());
    }
    try {
        // Closed before the files are deleted, because Windows normally refuses to delete an open
        // file. A failure here is only logged and does not reach rethrowFirst; if the files are
        // still held, their deletion reports it.
        co_await t.closeDatabase();
    } catch (const std::exception& e) {
        commonPrint.log(std::string("close database failed: ") + e.what(), base::LogLevel::warning);
    }
    // The rollback journal too: a hot journal left beside a new database would be rolled
    // into it. The damaged copy of the settings is the user's data like the settings.
    for (const char* name :
         {"database.sqlite", "database.sqlite-journal", "database.sqlite-wal",
          "database.sqlite-shm", "config.yaml", "shared_preferences.json.damaged"}) {
        steps.removePath(t.home / name);
    }
    for (const char* folder : {"profiles", "providers", "scripts", "responses"}) {
        steps.removePath(t.home / folder);
    }
    if (!t.updateDir.empty()) {
        steps.removePath(t.updateDir);
    }

    if (t.storage) {
        std::vector<std::string> ids;
        for (const auto& id : t.platformIds) {
            // With the ids "a", "a" and "b" the loop keeps "a" and "b", so each platform is
            // cleared once.
            if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) {
                ids.push_back(id);
            }
        }
        for (const std::string& id : ids) {
            // The e-mails known here: those of the saved sign-ins.
            std::vector<std::string> emails;
            // The e-mails come from the "logins" secret that the last loop removes, so this read
            // has to come first. If it fails, the platform's own secrets are still removed below.
            try {
                PlatformLoginStore logins(t.storage, platformCredentialKey("logins", id), {});
                // Named: a co_await result in a range-for header dies too early under GCC.
                std::vector<SavedPlatformLogin> saved = co_await logins.load();
                for (const auto& login : saved) {
                    emails.push_back(login.email);
                }
            } catch (...) {
                steps.fail("read the saved sign-ins", std::current_exception());
            }
            for (const std::string& email : emails) {
                for (const char* kind : kAccountKinds) {
                    co_await removeSecret(*t.storage, platformCredentialKey(kind, id + "|" + email),
                                          steps);
                }
            }
            for (const char* kind : kPlatformKinds) {
                const std::string key = platformCredentialKey(kind, id);
                if (std::string(kind) == "session") {
                    for (const char* suffix : kSessionCompanions) {
                        co_await removeSecret(*t.storage, key + suffix, steps);
                    }
                } else {
                    co_await removeSecret(*t.storage, key, steps);
                }
            }
        }
    }
    steps.rethrowFirst();
}

base::Task<void> clearAppData() {
    AppDataTargets targets = co_await appDataTargets();
    co_await clearAppData(std::move(targets));
}

}  // namespace velquin
