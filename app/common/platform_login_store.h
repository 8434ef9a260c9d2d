#pragma once
// The e-mail addresses (and, when asked, passwords) of earlier sign-ins, newest first, at most
// ten, one list per operator platform. Kept only in secure storage: when it does not answer,
// nothing is saved and the caller is told so. Every operation runs on one serial chain.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common/platform_api.h"
#include "base/shared.h"
#include "platform/secure_storage.h"

namespace velquin {

struct SavedPlatformLogin {
    std::string email;
    std::optional<std::string> password;  // secret: never in a text form
    bool operator==(const SavedPlatformLogin&) const = default;
};

class PlatformLoginStore {
public:
    static constexpr size_t kMax = 10;

    PlatformLoginStore(std::shared_ptr<platform::SecureStorage> storage, std::string storageKey,
                       std::vector<std::string> legacyKeys);
    // Keys from the service client's configuration (platform id, legacy origins) or origin.
    static std::shared_ptr<PlatformLoginStore> forApi(
        std::shared_ptr<platform::SecureStorage> storage, const PlatformApi& api);

    base::Task<std::vector<SavedPlatformLogin>> load();
    // Throws MessageException when secure storage cannot keep the list.
    base::Task<void> record(std::string email, std::string password, bool remember);
    base::Task<void> forgetPassword(std::string email);

    const std::string& storageKey() const { return storageKey_; }

private:
    static base::Task<std::vector<SavedPlatformLogin>> readList(PlatformLoginStore* self);
    static base::Task<void> recordRun(PlatformLoginStore* self, std::string email,
                                      std::string password, bool remember);
    static base::Task<void> forgetRun(PlatformLoginStore* self, std::string email);
    base::Task<void> write(const std::vector<SavedPlatformLogin>& list);
    std::shared_ptr<platform::SecureStorage> storage_;
    std::string storageKey_;
    std::vector<std::string> legacyKeys_;
    base::Shared<void> chain_;
};

}  // namespace velquin
