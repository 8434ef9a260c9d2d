// The device fingerprint's identity read from Windows itself: the SMBIOS system UUID of the
// firmware table, then the MachineGuid of the registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/common/device_identifier.h"

namespace velquin {
namespace {

constexpr wchar_t kCryptography[] = L"SOFTWARE\\Microsoft\\Cryptography";

std::optional<std::wstring> machineGuid() {
    wchar_t text[256];
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kCryptography, L"MachineGuid", RRF_RT_REG_SZ, nullptr,
                     text, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(text);
}

void setMachineGuid(const std::wstring& value) {
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kCryptography, L"MachineGuid", REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

class DeviceIdentifierWin32Test : public ::testing::Test {
protected:
    void SetUp() override { saved = machineGuid(); }
    void TearDown() override {
        if (saved) {
            setMachineGuid(*saved);
        } else {
            RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kCryptography, L"MachineGuid");
        }
    }
    std::optional<std::wstring> saved;
};

TEST_F(DeviceIdentifierWin32Test, TheFirmwareUuidComesFirstThenTheMachineGuid) {
    const DeviceIdentifierSources system = systemDeviceIdentifierSources();
    const auto table = system.firmwareTable();
    std::optional<std::string> firmware;
    if (table) {
        // The firmware call's own header: the length of the structure table after it.
        ASSERT_GT(table->size(), 8u);
        uint32_t length = 0;
        std::memcpy(&length, table->data() + 4, sizeof length);
        EXPECT_LE(length, table->size() - 8);
        firmware = usableMachineIdentifier(smbiosSystemUuid(*table));
    }

    setMachineGuid(L" 6F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0 ");
    EXPECT_EQ(system.machineId(), " 6F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0 ");
    EXPECT_EQ(readDeviceIdentifier(), firmware.value_or("6f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0"))
        << "the system UUID when the firmware has a usable one, else the machine identifier";

    // Without a firmware table the machine identifier speaks.
    DeviceIdentifierSources noFirmware = system;
    noFirmware.firmwareTable = [] { return std::optional<std::string>(); };
    EXPECT_EQ(readDeviceIdentifier(noFirmware), "6f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0");

    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kCryptography, L"MachineGuid");
    EXPECT_EQ(system.machineId(), std::nullopt);
    EXPECT_EQ(readDeviceIdentifier(noFirmware), std::nullopt);
    EXPECT_EQ(readDeviceIdentifier(), firmware);
}

}  // namespace
}  // namespace velquin
