#pragma once
// The data protection of the current user on this platform: DPAPI on Windows; elsewhere
// AES-256-GCM under a per-user key that lives in the secure storage.

#include <array>
#include <cstdint>
#include <memory>

#include "base/task.h"
#include "platform/data_protection.h"
#include "platform/secure_storage.h"

namespace platform {

inline constexpr const char* kDataProtectionKeyName = "velquin.data-protection.key.v1";

// AES-256-GCM; each value gets a fresh 12-byte nonce: nonce | ciphertext | 16-byte tag.
class AesGcmDataProtection final : public DataProtection {
public:
    explicit AesGcmDataProtection(const std::array<uint8_t, 32>& key) : key_(key) {}
    std::string protect(std::string_view plain) override;
    std::string unprotect(std::string_view protectedBytes) override;

private:
    std::array<uint8_t, 32> key_;
};

// Loads the user's key from the storage, creating it on first use.
base::Task<std::unique_ptr<DataProtection>> openUserDataProtection(SecureStorage& storage);

}  // namespace platform
