#pragma once
// What start-up joins together: the pieces each layer leaves to the running app (the core
// service, the database, the commands' seams, the shell, the update lookup, the account's
// hooks) and the secure storage they share. One per process.

#include <QUrl>

#include <filesystem>
#include <memory>
#include <vector>

#include "base/clock.h"
#include "platform/secure_storage.h"
#include "reactive/reactive.h"

namespace velquin {

// How long start-up and the app wait for the keyring's answer to one operation.
constexpr base::Millis kSecureStorageWait{10000};

class StartupJoins {
public:
    StartupJoins();
    ~StartupJoins();
    StartupJoins(const StartupJoins&) = delete;
    StartupJoins& operator=(const StartupJoins&) = delete;

    // The user's secure storage (the keychain), made on first use.
    platform::SecureStorage& secureStorage();
    // Developer tools put their own storage in before start-up. Either store is bounded: an
    // operation without an answer within kSecureStorageWait fails.
    void useSecureStorage(std::shared_ptr<platform::SecureStorage> storage);
    std::shared_ptr<platform::SecureStorage> sharedSecureStorage();
    // The folder of the engine's assets beside the executable.
    std::filesystem::path assetsDir() const;

    // Once the home folder is known, before the container: the core service's home, the
    // database on its file, the route subtraction, the setup queries, the update lookup and
    // the shell.
    void install(const std::filesystem::path& home);
    // The container's share: the core the commands and the store actions drive, the update
    // lookup, the service's home folder and storage.
    std::vector<reactive::Override> overrides();
    // Once the container exists, for the rest of the run: the account's hooks and the
    // profile list kept loaded.
    void attach(reactive::Container& container);
    // An invitation code in a deep link is kept for the next registration.
    void captureInvite(QUrl link);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

StartupJoins& startupJoins();

}  // namespace velquin
