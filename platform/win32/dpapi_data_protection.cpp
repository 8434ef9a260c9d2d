// DPAPI: values protected for the current Windows user account.
#include <windows.h>

#include <dpapi.h>

#include <memory>

#include "platform/data_protection.h"

namespace platform {

namespace {

class DpapiDataProtection final : public DataProtection {
public:
    std::string protect(std::string_view plain) override { return run(plain, true); }
    std::string unprotect(std::string_view data) override { return run(data, false); }

private:
    static std::string run(std::string_view input, bool protecting) {
        DATA_BLOB in{static_cast<DWORD>(input.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(input.data()))};
        DATA_BLOB out{};
        BOOL ok = protecting ? CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr,
                                                CRYPTPROTECT_UI_FORBIDDEN, &out)
                             : CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                                                  CRYPTPROTECT_UI_FORBIDDEN, &out);
        if (!ok)
            throw DataProtectionError(protecting ? "CryptProtectData failed"
                                                 : "the value was not protected for this user");
        std::string result(reinterpret_cast<const char*>(out.pbData), out.cbData);
        LocalFree(out.pbData);
        return result;
    }
};

}  // namespace

std::unique_ptr<DataProtection> makeDpapiDataProtection() {
    return std::make_unique<DpapiDataProtection>();
}

}  // namespace platform
