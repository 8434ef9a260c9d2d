#pragma once
// Secure key-value storage of the operating system (Windows Credential Store, the Linux
// Secret Service). Never a plain file.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/task.h"

namespace platform {

class SecureStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// There is no store to ask at all (on Linux: no Secret Service on the session bus), as
// opposed to one that refused or failed an operation. Its text says what to do.
class SecureStorageUnavailable : public SecureStorageError {
public:
    using SecureStorageError::SecureStorageError;
};

// The store is there but gave no answer within `seconds`.
class SecureStorageNoAnswer final : public SecureStorageUnavailable {
public:
    SecureStorageNoAnswer(const std::string& text, long long seconds)
        : SecureStorageUnavailable(text), seconds_(seconds) {}
    long long seconds() const { return seconds_; }

private:
    long long seconds_;
};

class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    // nullopt when the key holds nothing; throws SecureStorageError when the store fails.
    virtual base::Task<std::optional<std::string>> read(std::string key) = 0;
    virtual base::Task<void> write(std::string key, std::string value) = 0;
    virtual base::Task<void> remove(std::string key) = 0;
};

// For tests: keeps the values in memory.
class InMemorySecureStorage final : public SecureStorage {
public:
    base::Task<std::optional<std::string>> read(std::string key) override;
    base::Task<void> write(std::string key, std::string value) override;
    base::Task<void> remove(std::string key) override;

    const std::map<std::string, std::string>& values() const { return values_; }
    bool failing = false;  // every operation fails while set

private:
    std::map<std::string, std::string> values_;
};

// The system's store under the given service name: on Linux the Secret Service over D-Bus,
// in the items QtKeychain keeps there; it needs a running Qt event loop on the calling thread,
// and without a Secret Service its operations throw SecureStorageUnavailable. On Windows the
// Credential Manager: generic credentials of the current user named "<service>/<key>".
std::unique_ptr<SecureStorage> makeKeychainSecureStorage(std::string service);

// Makes ahead, on a thread of its own, what the system's store needs before its first answer
// (on Linux the key of the Secret Service's encrypted session), so that the first read need
// not wait for it on the UI thread. Optional: once, early in the program.
void prepareKeychainSecureStorage();

}  // namespace platform
