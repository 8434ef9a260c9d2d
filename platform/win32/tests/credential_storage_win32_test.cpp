// Secure storage in the Windows Credential Manager: values written, read back, overwritten and
// deleted, long ones across several credentials.
#include <windows.h>

#include <wincred.h>

#include <gtest/gtest.h>

#include <string>

#include "base/virtual_loop.h"
#include "platform/secure_storage.h"

namespace platform {
namespace {

const std::string kService = "Velquin VPN Windows test";

bool credentialExists(const std::wstring& target) {
    PCREDENTIALW found = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &found)) {
        return false;
    }
    CredFree(found);
    return true;
}

class CredentialStorageWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* key : {"a", "b", "long"}) {
            loop.run(storage->remove(key));
        }
    }
    void TearDown() override { SetUp(); }

    std::optional<std::string> read(const std::string& key) { return loop.run(storage->read(key)); }
    void write(const std::string& key, const std::string& value) {
        loop.run(storage->write(key, value));
    }

    base::VirtualLoop loop;
    std::unique_ptr<SecureStorage> storage = makeKeychainSecureStorage(kService);
};

TEST_F(CredentialStorageWin32Test, ValuesAreWrittenReadOverwrittenAndDeleted) {
    EXPECT_EQ(read("a"), std::nullopt);
    write("a", "token \xe4\xb8\xad");
    write("b", std::string("\0bytes\xff", 7));
    EXPECT_EQ(read("a"), "token \xe4\xb8\xad");
    EXPECT_EQ(read("b"), std::string("\0bytes\xff", 7));
    EXPECT_TRUE(credentialExists(L"Velquin VPN Windows test/a")) << "a credential of this user";

    write("a", "");
    EXPECT_EQ(read("a"), "") << "an empty value is a value";
    write("a", "second");
    EXPECT_EQ(read("a"), "second");
    EXPECT_EQ(loop.run(makeKeychainSecureStorage("Another service")->read("a")), std::nullopt);

    loop.run(storage->remove("a"));
    EXPECT_EQ(read("a"), std::nullopt);
    EXPECT_EQ(read("b"), std::string("\0bytes\xff", 7));
    EXPECT_NO_THROW(loop.run(storage->remove("a"))) << "removing nothing is no error";
}

TEST_F(CredentialStorageWin32Test, AValueLongerThanACredentialHoldsComesBackWhole) {
    std::string value;
    for (int i = 0; i < 4000; ++i) {
        value += static_cast<char>('a' + i % 26);
        value += static_cast<char>(i & 0xFF);
    }
    write("long", value);
    EXPECT_EQ(read("long"), value);
    EXPECT_TRUE(credentialExists(L"Velquin VPN Windows test/long#3"));

    write("long", "short again");
    EXPECT_EQ(read("long"), "short again");
    EXPECT_FALSE(credentialExists(L"Velquin VPN Windows test/long#1")) << "no part left behind";

    write("long", value);
    loop.run(storage->remove("long"));
    EXPECT_EQ(read("long"), std::nullopt);
    EXPECT_FALSE(credentialExists(L"Velquin VPN Windows test/long#2"));
}

}  // namespace
}  // namespace platform
