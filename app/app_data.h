#pragma once
// Clearing the app's data from the start-up error view: everything the app keeps for its user
// except the device's identity and the signed platform-configuration caches.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/task.h"
#include "platform/secure_storage.h"

namespace velquin {

namespace db {
class Database;
}

// What clearAppData works on; the app's own by default.
struct AppDataTargets {
    std::filesystem::path home;
    std::filesystem::path updateDir;
    std::shared_ptr<platform::SecureStorage> storage;
    // The platform ids whose account secrets go: the accepted and the built-in one.
    std::vector<std::string> platformIds;
    std::function<base::Task<void>()> clearPreferences;
    std::function<base::Task<void>()> closeDatabase;
};

// The app's targets (its home, secure storage, preferences and database).
base::Task<AppDataTargets> appDataTargets();

// Removes every preference, closes and deletes the database, deletes the profiles, providers,
// scripts and responses folders, "config.yaml" and the update downloads, and removes the
// account's secrets (session with its companions, saved logins, the per-account settings of
// every e-mail known here). Keeps the device identity and the platform-configuration caches.
// Every step runs even when one fails; the first failure is passed on at the end.
base::Task<void> clearAppData(AppDataTargets targets);
base::Task<void> clearAppData();

}  // namespace velquin
