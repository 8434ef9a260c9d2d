// DPAPI for the current user: values come back only from their protected form, and the
// executable's own path is what the registry entries launch.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/data_protection.h"
#include "platform/executable_path.h"

namespace platform {
namespace {

TEST(DataProtectionWin32Test, ProtectedValuesComeBackAndTamperedOnesFail) {
    auto dpapi = makeDpapiDataProtection();
    for (std::string plain :
         {std::string("token \xe4\xb8\xad"), std::string(), std::string("\0binary\0", 8)}) {
        std::string sealed = dpapi->protect(plain);
        EXPECT_EQ(sealed.find(plain.empty() ? "\x01\x02\x03" : plain), std::string::npos);
        EXPECT_EQ(dpapi->unprotect(sealed), plain);
    }
    std::string sealed = dpapi->protect("secret");
    sealed.back() ^= 0x20;
    EXPECT_THROW(dpapi->unprotect(sealed), DataProtectionError);
    EXPECT_THROW(dpapi->unprotect("not protected"), DataProtectionError);
}

TEST(DataProtectionWin32Test, TheExecutablePathIsThisProgram) {
    auto path = executablePath();
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path.filename(), "velquin_platform_win32_tests.exe");
}

}  // namespace
}  // namespace platform
