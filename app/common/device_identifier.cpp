/*
 * Finds one text that identifies the machine, trying the firmware's tables first and the operating
 * system's identifier second. readDeviceIdentifier calls the sources it is given, has the firmware
 * bytes parsed into a UUID and puts either candidate through the same filter, which trims, lowers
 * case and drops placeholders. The Windows and Linux branches differ in how they fetch the data;
 * the Linux one builds the header itself, so that a single parser serves both. No state is kept
 * between calls.
 */
#include "app/common/device_identifier.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace velquin {

// Expects 16 bytes, which give 32 digits cut at 8, 12, 16 and 20. Fewer than 10 bytes leave under
// 20 digits, and the last substr then throws std::out_of_range.
std::string uuidText(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

namespace {

#ifdef _WIN32

std::optional<std::string> firmwareTable() {
    constexpr DWORD kRsmb = 0x52534D42;  // 'RSMB'
    // Without a buffer the call returns the size it needs; 8 bytes or less would be a header with
    // no structures behind it.
    const UINT size = GetSystemFirmwareTable(kRsmb, 0, nullptr, 0);
    if (size <= 8) {
        return std::nullopt;
    }
    std::string table(size, '\0');
    // On success the call returns the number of bytes written, so any other value means a failure
    // or a table that no longer fits.
    if (GetSystemFirmwareTable(kRsmb, 0, table.data(), size) != size) {
        return std::nullopt;
    }
    return table;
}

std::optional<std::string> machineId() {
    wchar_t text[256];
    // RegGetValueW counts bytes and not characters: 512 for these 256. For a string value it also
    // ensures the closing null that the loop below stops at.
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                     RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // A GUID's digits and dashes: ASCII.
    std::string out;
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        out += *c < 0x80 ? static_cast<char>(*c) : '?';
    }
    return out;
}

#else

std::optional<std::string> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Linux stand-in of the firmware-table call: the DMI table with the header Windows puts
// in front of it (version from the entry point).
std::optional<std::string> firmwareTable() {
    const auto table = readFile("/sys/firmware/dmi/tables/DMI");
    const auto entry = readFile("/sys/firmware/dmi/tables/smbios_entry_point");
    if (!table || !entry || table->empty())
        return std::nullopt;
    // Stays 0.0 for an unknown entry point; smbiosSystemUuid then takes the UUID's bytes in the
    // order they are stored.
    char major = 0;
    char minor = 0;
    if (entry->rfind("_SM3_", 0) == 0 && entry->size() > 8) {
        major = (*entry)[7];
        minor = (*entry)[8];
    } else if (entry->rfind("_SM_", 0) == 0 && entry->size() > 7) {
        major = (*entry)[6];
        minor = (*entry)[7];
    }
    std::string raw(8, '\0');
    raw[1] = major;
    raw[2] = minor;
    // Written lowest byte first, as smbiosSystemUuid reads it back: a table of 0x1234 bytes gives
    // 34 12 00 00 at offsets 4 to 7.
    const auto n = static_cast<uint32_t>(table->size());
    for (int i = 0; i < 4; ++i)
        raw[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return raw + *table;
}

std::optional<std::string> machineId() {
    // The line break that ends the file's text is trimmed later by usableMachineIdentifier.
    return readFile("/etc/machine-id");
}

#endif

}  // namespace

DeviceIdentifierSources systemDeviceIdentifierSources() {
    return {firmwareTable, machineId};
}

std::optional<std::string> readDeviceIdentifier(const DeviceIdentifierSources& sources) {
    try {
        std::optional<std::string> identifier;
        // An empty function counts as a source that has nothing, so a caller may fill in just one
        // of the two.
        if (sources.firmwareTable) {
            if (auto table = sources.firmwareTable())
                identifier = usableMachineIdentifier(smbiosSystemUuid(*table));
        }
        if (!identifier && sources.machineId)
            identifier = usableMachineIdentifier(sources.machineId());
        return identifier;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> usableMachineIdentifier(std::optional<std::string> text) {
    if (!text)
        return std::nullopt;
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::string v = *text;
    v.erase(v.begin(), std::find_if_not(v.begin(), v.end(), space));
    // base() of the reverse iterator points just past the last character that is not a space. A
    // text of spaces alone is already empty here.
    v.erase(std::find_if_not(v.rbegin(), v.rend(), space).base(), v.end());
    for (char& c : v) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // Compared after lowering the case, so one spelling of each placeholder is enough.
    if (v.empty() || v == "00000000-0000-0000-0000-000000000000" ||
        v == "ffffffff-ffff-ffff-ffff-ffffffffffff" ||
        v == "03000200-0400-0500-0006-000700080009" || v == "00020003-0004-0005-0006-000700080009")
        return std::nullopt;
    return v;
}

// Walks the structures one after another until it meets a usable type 1, the end marker or the end
// of the data.
std::optional<std::string> smbiosSystemUuid(std::string_view data) {
    if (data.size() < 8)
        return std::nullopt;
    const auto u = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
    const int major = u(1);
    const int minor = u(2);
    // The top byte is widened before the shift, because 128 or more shifted by 24 does not fit an
    // int.
    const uint64_t length = u(4) | (u(5) << 8) | (u(6) << 16) | (uint64_t(u(7)) << 24);
    // The length in the header is capped by the bytes really there, so a header that claims too
    // much cannot lead the walk past the data.
    const size_t end =
        static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(8 + length, 8), data.size()));
    size_t offset = 8;
    while (offset + 4 <= end) {
        const int type = u(offset);
        const size_t formatted = u(offset + 1);
        if (formatted < 4)
            break;
        // The UUID takes bytes 8 to 23 of the structure, hence at least 24 formatted bytes.
        if (type == 1 && formatted >= 24 && offset + formatted <= end) {
            std::string b(data.substr(offset + 8, 16));
            // From SMBIOS 2.6 on, the first three fields are stored lowest byte first: 33 22 11 00
            // 55 44 77 66 is turned into 00112233-4455-6677.
            if (major > 2 || (major == 2 && minor > 5)) {
                std::swap(b[0], b[3]);
                std::swap(b[1], b[2]);
                std::swap(b[4], b[5]);
                std::swap(b[6], b[7]);
            }
            return uuidText(b);
        }
        if (type == 127)
            break;
        // Past the formatted part come the structure's strings, closed by two zero bytes; without
        // strings the two zeros follow directly. Each round advances by at least 6, so the walk
        // ends.
        offset += formatted;
        while (offset + 1 < end && !(data[offset] == 0 && data[offset + 1] == 0))
            ++offset;
        offset += 2;
    }
    return std::nullopt;
}

}  // namespace velquin
