#pragma once
// The machine identity behind the device fingerprint: the firmware's system UUID, else the
// operating system's machine identifier. No Qt, so that the Windows build compiles and runs it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velquin {

struct DeviceIdentifierSources {
    // Raw SMBIOS data as GetSystemFirmwareTable('RSMB') gives it (on Linux the DMI table with
    // the same header in front); none when the system gives no table.
    std::function<std::optional<std::string>()> firmwareTable;
    // The machine identifier: "MachineGuid" of HKLM\SOFTWARE\Microsoft\Cryptography on
    // Windows, /etc/machine-id on Linux.
    std::function<std::optional<std::string>()> machineId;
};

// This system's two sources.
DeviceIdentifierSources systemDeviceIdentifierSources();

// The usable system UUID of the firmware table, else the usable machine identifier; none when
// neither is, and none on any error (an error while reading the firmware table therefore also
// skips the machine identifier).
std::optional<std::string> readDeviceIdentifier(
    const DeviceIdentifierSources& sources = systemDeviceIdentifierSources());

// The System Information UUID of raw SMBIOS data (as Windows' firmware-table call gives it).
std::optional<std::string> smbiosSystemUuid(std::string_view data);
// 16 bytes as lowercase hexadecimal in groups 8-4-4-4-12.
std::string uuidText(std::string_view bytes);
// Trimmed, lower case; none for empty and placeholder identifiers.
std::optional<std::string> usableMachineIdentifier(std::optional<std::string> text);

}  // namespace velquin
