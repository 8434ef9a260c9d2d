#pragma once
// The current user's registry (HKEY_CURRENT_USER): keys named by backslash-separated paths,
// values by name ("" is a key's default value), compared without regard to ASCII case as
// Windows does. On Windows it is the registry itself; on Linux a file-backed hive that keeps
// the same key paths and value types, so the entries the app writes can be read back and
// inspected.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegistryValueType { string, binary, dword };  // REG_SZ, REG_BINARY, REG_DWORD

struct RegistryValue {
    RegistryValueType type = RegistryValueType::string;
    std::string text;            // string: UTF-8
    std::vector<uint8_t> bytes;  // binary
    uint32_t number = 0;         // dword

    static RegistryValue string(std::string text);
    static RegistryValue binary(std::vector<uint8_t> bytes);
    static RegistryValue dword(uint32_t number);

    bool operator==(const RegistryValue&) const = default;
};

// "REG_SZ", "REG_BINARY", "REG_DWORD".
std::string_view registryTypeName(RegistryValueType type);

class RegistryError : public std::runtime_error {
public:
    RegistryError(const std::string& what, long code) : std::runtime_error(what), code_(code) {}
    // The system's error number (a Win32 error code, or errno for the hive).
    long code() const { return code_; }

private:
    long code_;
};

class Registry {
public:
    virtual ~Registry() = default;
    // Nothing when the key or the value does not exist.
    virtual std::optional<RegistryValue> getValue(std::string_view key, std::string_view name) = 0;
    // Creates the key and its parents when they are missing.
    virtual void setValue(std::string_view key, std::string_view name,
                          const RegistryValue& value) = 0;
    // False when the key or the value was not there.
    virtual bool deleteValue(std::string_view key, std::string_view name) = 0;
    virtual bool keyExists(std::string_view key) = 0;
};

// The current user's registry of this system.
std::shared_ptr<Registry> currentUserRegistry();

// The hive in one JSON file, written atomically under a lock file beside it, so that two
// processes of the same user can share it. A damaged file is moved aside to "<file>.damaged"
// (with a warning) and the hive starts empty.
class FileRegistry final : public Registry {
public:
    explicit FileRegistry(std::filesystem::path file);

    std::optional<RegistryValue> getValue(std::string_view key, std::string_view name) override;
    void setValue(std::string_view key, std::string_view name, const RegistryValue& value) override;
    bool deleteValue(std::string_view key, std::string_view name) override;
    bool keyExists(std::string_view key) override;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

// Where the Linux hive lives: $VELQUIN_REGISTRY_HIVE, else $XDG_CONFIG_HOME/velquin/
// "hkcu-registry.json", else ~/.config/velquin/hkcu-registry.json.
std::filesystem::path defaultRegistryHivePath();

}  // namespace platform
