/*
 * Serves the storage interface from a map, without waiting on anything. Each operation checks
 * `failing` before it touches the map, so a failed write or remove leaves the values as they were.
 */
#include "platform/secure_storage.h"

namespace platform {

base::Task<std::optional<std::string>> InMemorySecureStorage::read(std::string key) {
    if (failing)
        throw SecureStorageError("secure storage unavailable");
    auto it = values_.find(key);
    if (it == values_.end())
        co_return std::nullopt;
    co_return it->second;
}

base::Task<void> InMemorySecureStorage::write(std::string key, std::string value) {
    if (failing)
        throw SecureStorageError("secure storage unavailable");
    values_[key] = std::move(value);
    co_return;
}

base::Task<void> InMemorySecureStorage::remove(std::string key) {
    if (failing)
        throw SecureStorageError("secure storage unavailable");
    // Erasing a key that is not there is no error.
    values_.erase(key);
    co_return;
}

}  // namespace platform
