/*
 * Builds typed registry values and names their types; each factory fills only the field its type
 * uses and leaves the others at their defaults, so comparing two values of one type comes down to
 * that field.
 */
#include "platform/registry.h"

namespace platform {

RegistryValue RegistryValue::string(std::string text) {
    RegistryValue v;
    v.type = RegistryValueType::string;
    v.text = std::move(text);
    return v;
}

RegistryValue RegistryValue::binary(std::vector<uint8_t> bytes) {
    RegistryValue v;
    v.type = RegistryValueType::binary;
    v.bytes = std::move(bytes);
    return v;
}

RegistryValue RegistryValue::dword(uint32_t number) {
    RegistryValue v;
    v.type = RegistryValueType::dword;
    v.number = number;
    return v;
}

std::string_view registryTypeName(RegistryValueType type) {
    switch (type) {
        case RegistryValueType::string:
            return "REG_SZ";
        case RegistryValueType::binary:
            return "REG_BINARY";
        case RegistryValueType::dword:
            return "REG_DWORD";
    }
    // Reached only by a value outside the enumeration.
    return "REG_SZ";
}

}  // namespace platform
