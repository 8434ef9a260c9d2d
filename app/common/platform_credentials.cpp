/*
 * Builds storage key names from a hashed subject and moves a value from older keys to a new one,
 * once per new key.
 */
#include "app/common/platform_credentials.h"

#include <algorithm>

#include "app/common/platform_crypto.h"

namespace velquin {

// Only the subject is hashed; the kind stays readable, as in "pobbi.platform.<kind>.v2." followed
// by 64 hex digits.
std::string platformCredentialKey(std::string_view kind, std::string_view subject, int version) {
    return "pobbi.platform." + std::string(kind) + ".v" + std::to_string(version) + "." +
           sha256Hex(subject);
}

base::Task<void> migratePlatformCredential(std::vector<std::string> oldKeys,
                                           platform::SecureStorage& storage, std::string newKey,
                                           std::vector<std::string> suffixes) {
    const std::string marker = newKey + ".migrated";
    const std::optional<std::string> migrated = co_await storage.read(marker);
    if (migrated)
        co_return;
    std::vector<std::string> distinct;
    for (auto& k : oldKeys) {
        // The new key is left out because the last loop would otherwise delete the value just
        // stored.
        if (k != newKey && std::find(distinct.begin(), distinct.end(), k) == distinct.end())
            distinct.push_back(k);
    }
    const std::optional<std::string> current = co_await storage.read(newKey);
    if (!current) {
        // The order of oldKeys is the priority: the first key holding a value wins.
        for (const auto& old : distinct) {
            const auto value = co_await storage.read(old);
            if (!value)
                continue;
            // Companions go first: if the run stops here, newKey is still absent and the next call
            // copies again.
            for (const auto& suffix : suffixes) {
                const std::optional<std::string> companion = co_await storage.read(old + suffix);
                if (companion)
                    co_await storage.write(newKey + suffix, *companion);
            }
            co_await storage.write(newKey, *value);
            break;
        }
    }
    co_await storage.write(marker, "1");
    for (const auto& old : distinct) {
        co_await storage.remove(old);
        for (const auto& suffix : suffixes)
            co_await storage.remove(old + suffix);
    }
}

}  // namespace velquin
