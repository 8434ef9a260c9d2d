// Secure storage in the Windows Credential Manager: one generic credential of this user per
// key, named "<service>/<key>", persisted on this machine (not roaming). A credential holds at
// most 2,560 bytes, so a longer value goes into parts: the first in the key's own credential,
// whose comment says how many there are, the others in "<service>/<key>#1", "#2" and so on.
#include <windows.h>

#include <wincred.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string_view>

#include "platform/secure_storage.h"
#include "platform/win32/utf16.h"

namespace platform {
namespace {

// CRED_MAX_CREDENTIAL_BLOB_SIZE since Windows 7; mingw-w64's header still says 512.
constexpr size_t kPartBytes = 5 * 512;
constexpr std::wstring_view kPartsComment = L"velquin-parts:";
constexpr size_t kMaxParts = 65536;  // 160 MiB: far above any value, a bound for a damaged count

struct Stored {
    std::string blob;
    size_t parts = 1;
};

[[noreturn]] void fail(const char* operation, DWORD error) {
    const std::string text = std::string("the Credential Manager could not ") + operation + ": " +
                             win32::errorText(error);
    if (error == ERROR_NO_SUCH_LOGON_SESSION) {
        throw SecureStorageUnavailable(text);  // no credential store in this logon session
    }
    throw SecureStorageError(text);
}

std::optional<Stored> readOne(const std::wstring& target) {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_FOUND) {
            return std::nullopt;
        }
        fail("read a value", error);
    }
    Stored stored;
    stored.blob.assign(reinterpret_cast<const char*>(credential->CredentialBlob),
                       credential->CredentialBlobSize);
    if (credential->Comment != nullptr) {
        std::wstring_view comment(credential->Comment);
        if (comment.starts_with(kPartsComment)) {
            stored.parts = std::min<size_t>(
                std::wcstoul(comment.data() + kPartsComment.size(), nullptr, 10), kMaxParts);
        }
    }
    CredFree(credential);
    return stored;
}

void writeOne(const std::wstring& target, const std::wstring& user, std::string_view blob,
              size_t parts) {
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = const_cast<wchar_t*>(target.c_str());
    credential.UserName = const_cast<wchar_t*>(user.c_str());
    std::wstring comment;
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.CredentialBlob = reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()));
    // Always written, so that no count of an earlier value outlives it.
    comment = std::wstring(kPartsComment) + std::to_wstring(parts);
    credential.Comment = comment.data();
    if (!CredWriteW(&credential, 0)) {
        fail("write a value", GetLastError());
    }
}

// False when there was nothing to delete.
bool deleteOne(const std::wstring& target) {
    if (CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
        return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_NOT_FOUND) {
        fail("delete a value", error);
    }
    return false;
}

class CredentialStorage final : public SecureStorage {
public:
    explicit CredentialStorage(std::string service) : service_(std::move(service)) {}

    base::Task<std::optional<std::string>> read(std::string key) override {
        const std::wstring target = targetOf(key);
        auto first = readOne(target);
        if (!first) {
            co_return std::nullopt;
        }
        std::string value = std::move(first->blob);
        for (size_t i = 1; i < first->parts; ++i) {
            auto part = readOne(partOf(target, i));
            if (!part) {
                throw SecureStorageError("the value of " + key + " has lost a part");
            }
            value += part->blob;
        }
        co_return value;
    }

    base::Task<void> write(std::string key, std::string value) override {
        const std::wstring target = targetOf(key);
        const std::wstring user = win32::widen(key);
        const size_t before = partsOf(target);
        const size_t parts = value.empty() ? 1 : (value.size() + kPartBytes - 1) / kPartBytes;
        const std::string_view bytes(value);
        // The later parts first, so the first never counts parts that are not there yet.
        for (size_t i = 1; i < parts; ++i) {
            writeOne(partOf(target, i), user, bytes.substr(i * kPartBytes, kPartBytes), 1);
        }
        writeOne(target, user, bytes.substr(0, kPartBytes), parts);
        deletePartsFrom(target, parts, before);
        co_return;
    }

    base::Task<void> remove(std::string key) override {
        const std::wstring target = targetOf(key);
        const size_t parts = partsOf(target);
        deleteOne(target);
        deletePartsFrom(target, 1, parts);
        co_return;
    }

private:
    std::wstring targetOf(const std::string& key) const {
        return win32::widen(service_ + "/" + key);
    }
    static std::wstring partOf(const std::wstring& target, size_t i) {
        return target + L"#" + std::to_wstring(i);
    }
    // Parts `first` up to `count`, and any further ones an interrupted write left behind.
    static void deletePartsFrom(const std::wstring& target, size_t first, size_t count) {
        for (size_t i = first; deleteOne(partOf(target, i)) || i < count; ++i) {
        }
    }
    static size_t partsOf(const std::wstring& target) {
        auto stored = readOne(target);
        return stored ? stored->parts : 0;
    }

    std::string service_;
};

}  // namespace

void prepareKeychainSecureStorage() {
    // The Credential Manager needs nothing made ahead.
}

std::unique_ptr<SecureStorage> makeKeychainSecureStorage(std::string service) {
    return std::make_unique<CredentialStorage>(std::move(service));
}

}  // namespace platform
