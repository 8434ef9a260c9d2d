#include <windows.h>

#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform {
namespace {

std::wstring wide(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string narrow(const wchar_t* text, size_t size) {
    if (size == 0) {
        return {};
    }
    int n =
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), out.data(), n, nullptr, nullptr);
    return out;
}

[[noreturn]] void fail(const char* what, std::string_view key, LSTATUS status) {
    throw RegistryError(
        std::string(what) + " " + std::string(key) + " failed: " + std::to_string(status), status);
}

class KeyHandle {
public:
    KeyHandle() = default;
    ~KeyHandle() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

class Win32Registry final : public Registry {
public:
    std::optional<RegistryValue> getValue(std::string_view key, std::string_view name) override {
        KeyHandle handle;
        LSTATUS status =
            RegOpenKeyExW(HKEY_CURRENT_USER, wide(key).c_str(), 0, KEY_QUERY_VALUE, handle.out());
        if (status == ERROR_FILE_NOT_FOUND) {
            return std::nullopt;
        }
        if (status != ERROR_SUCCESS) {
            fail("RegOpenKeyExW", key, status);
        }
        std::wstring valueName = wide(name);
        DWORD type = 0;
        DWORD size = 0;
        status = RegQueryValueExW(handle.get(), valueName.c_str(), nullptr, &type, nullptr, &size);
        if (status == ERROR_FILE_NOT_FOUND) {
            return std::nullopt;
        }
        if (status != ERROR_SUCCESS) {
            fail("RegQueryValueExW", key, status);
        }
        std::vector<BYTE> data(size);
        status =
            RegQueryValueExW(handle.get(), valueName.c_str(), nullptr, &type, data.data(), &size);
        if (status != ERROR_SUCCESS) {
            fail("RegQueryValueExW", key, status);
        }
        data.resize(size);
        switch (type) {
            case REG_SZ:
            case REG_EXPAND_SZ: {
                size_t chars = data.size() / sizeof(wchar_t);
                const auto* text = reinterpret_cast<const wchar_t*>(data.data());
                while (chars > 0 && text[chars - 1] == L'\0') {
                    --chars;
                }
                return RegistryValue::string(narrow(text, chars));
            }
            case REG_DWORD: {
                DWORD number = 0;
                if (data.size() >= sizeof(number)) {
                    memcpy(&number, data.data(), sizeof(number));
                }
                return RegistryValue::dword(number);
            }
            default:
                return RegistryValue::binary(std::vector<uint8_t>(data.begin(), data.end()));
        }
    }

    void setValue(std::string_view key, std::string_view name,
                  const RegistryValue& value) override {
        KeyHandle handle;
        LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, wide(key).c_str(), 0, nullptr, 0,
                                         KEY_ALL_ACCESS, nullptr, handle.out(), nullptr);
        if (status != ERROR_SUCCESS) {
            fail("RegCreateKeyExW", key, status);
        }
        std::wstring valueName = wide(name);
        switch (value.type) {
            case RegistryValueType::string: {
                std::wstring text = wide(value.text);
                status = RegSetValueExW(handle.get(), valueName.c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(text.c_str()),
                                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
                break;
            }
            case RegistryValueType::binary:
                status = RegSetValueExW(handle.get(), valueName.c_str(), 0, REG_BINARY,
                                        value.bytes.data(), static_cast<DWORD>(value.bytes.size()));
                break;
            case RegistryValueType::dword: {
                DWORD number = value.number;
                status = RegSetValueExW(handle.get(), valueName.c_str(), 0, REG_DWORD,
                                        reinterpret_cast<const BYTE*>(&number), sizeof(number));
                break;
            }
        }
        if (status != ERROR_SUCCESS) {
            fail("RegSetValueExW", key, status);
        }
    }

    bool deleteValue(std::string_view key, std::string_view name) override {
        KeyHandle handle;
        LSTATUS status =
            RegOpenKeyExW(HKEY_CURRENT_USER, wide(key).c_str(), 0, KEY_ALL_ACCESS, handle.out());
        if (status == ERROR_FILE_NOT_FOUND) {
            return false;
        }
        if (status != ERROR_SUCCESS) {
            fail("RegOpenKeyExW", key, status);
        }
        status = RegDeleteValueW(handle.get(), wide(name).c_str());
        if (status == ERROR_FILE_NOT_FOUND) {
            return false;
        }
        if (status != ERROR_SUCCESS) {
            fail("RegDeleteValueW", key, status);
        }
        return true;
    }

    bool keyExists(std::string_view key) override {
        KeyHandle handle;
        LSTATUS status =
            RegOpenKeyExW(HKEY_CURRENT_USER, wide(key).c_str(), 0, KEY_QUERY_VALUE, handle.out());
        if (status == ERROR_FILE_NOT_FOUND) {
            return false;
        }
        if (status != ERROR_SUCCESS) {
            fail("RegOpenKeyExW", key, status);
        }
        return true;
    }
};

}  // namespace

std::shared_ptr<Registry> currentUserRegistry() {
    return std::make_shared<Win32Registry>();
}

}  // namespace platform
