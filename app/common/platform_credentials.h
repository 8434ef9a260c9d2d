#pragma once
// Secure-storage keys that do not reveal the platform or the account: the identifying text is
// replaced by its SHA-256, and a one-time migration moves values from older key forms.

#include <string>
#include <string_view>
#include <vector>

#include "base/task.h"
#include "platform/secure_storage.h"

namespace velquin {

std::string platformCredentialKey(std::string_view kind, std::string_view subject, int version = 2);

base::Task<void> migratePlatformCredential(std::vector<std::string> oldKeys,
                                           platform::SecureStorage& storage, std::string newKey,
                                           std::vector<std::string> suffixes = {});

}  // namespace velquin
