// The current user's registry on the Win32 API: value types, names without regard to case,
// deletion and missing keys.
#include <gtest/gtest.h>

#include "platform/registry.h"

namespace platform {
namespace {

// The path is relative to the current user's root. Nothing here deletes the key, so it and its
// default value outlive the run.
constexpr const char* kKey = "Software\\Velquin Tests\\Registry";

TEST(RegistryWin32Test, ValuesRoundTripByTypeAndNameCase) {
    auto registry = currentUserRegistry();
    // The edge cases are non-ASCII UTF-8 text, an empty string, binary data with zero bytes and
    // the largest 32-bit number.
    const RegistryValue values[] = {
        RegistryValue::string("C:\\Program Files\\Velquin VPN \xe4\xb8\xad"),
        RegistryValue::string(""),
        RegistryValue::binary({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        RegistryValue::dword(0xFFFFFFFFu),
    };
    // Each pass overwrites the same value with new data, so a type left over from the pass before
    // would fail the comparison.
    for (const RegistryValue& v : values) {
        registry->setValue(kKey, "Value", v);
        EXPECT_EQ(registry->getValue(kKey, "VALUE"), v) << registryTypeName(v.type);
    }
    // An empty name addresses the key's default value.
    registry->setValue(kKey, "", RegistryValue::string("default"));
    EXPECT_EQ(registry->getValue(kKey, "")->text, "default");

    EXPECT_TRUE(registry->keyExists("software\\velquin tests\\REGISTRY"));
    // The result tells whether a value was removed, so the same call gives true and then false.
    EXPECT_TRUE(registry->deleteValue(kKey, "value"));
    EXPECT_FALSE(registry->deleteValue(kKey, "value"));
    EXPECT_FALSE(registry->getValue(kKey, "Value"));
    EXPECT_FALSE(registry->getValue("Software\\Velquin Tests\\Missing", "Value"));
    EXPECT_FALSE(registry->keyExists("Software\\Velquin Tests\\Missing"));
    EXPECT_FALSE(registry->deleteValue("Software\\Velquin Tests\\Missing", "Value"));
}

}  // namespace
}  // namespace platform
