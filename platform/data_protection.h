#pragma once
// The operating system's per-user protection of secret values at rest: what one user account
// protects, only that account on that machine can turn back. Standard library only, so the
// Windows implementation compiles without Qt.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class DataProtectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DataProtection {
public:
    virtual ~DataProtection() = default;
    // Bytes in, protected bytes out; throws DataProtectionError.
    virtual std::string protect(std::string_view plain) = 0;
    // Throws DataProtectionError when the bytes were not protected for this user.
    virtual std::string unprotect(std::string_view protectedBytes) = 0;
};

#ifdef _WIN32
// DPAPI under the current user account.
std::unique_ptr<DataProtection> makeDpapiDataProtection();
#endif

}  // namespace platform
