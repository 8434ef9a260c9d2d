#pragma once
// The signed platform configuration: which operator platform the app serves, its API
// origins, discovery sources and keys. Validation rejects a document whole; every rejection
// is a PlatformFormatError with a fixed English message.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace velquin {

class PlatformFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Key id -> 32 raw bytes, in the document's order.
using PlatformKeyMap = std::vector<std::pair<std::string, std::string>>;
const std::string* findPlatformKey(const PlatformKeyMap& keys, std::string_view id);

struct PlatformConfig {
    std::string platformId;
    int64_t configVersion = 0;
    std::vector<std::string> apiOrigins;  // "https://host[:port]"
    std::string pathPrefix = "/api/v1/";
    std::vector<std::string> discoverySources;  // whole URLs
    PlatformKeyMap discoveryKeys;
    PlatformKeyMap configurationKeys;
    PlatformKeyMap decryptionKeys;
    std::vector<std::string> legacyOrigins;  // as written
    std::optional<std::string> websiteOrigin;
    std::optional<std::string> supportOrigin;
    std::vector<std::string> consoleOrigins;
    base::Json json;

    static PlatformConfig decode(std::string_view text);
    static PlatformConfig fromJson(const base::Json& object);

    // Lowercase hex SHA-256 of the canonical compact form of `json`. Stored with the floor,
    // so its byte form never changes.
    std::string digest() const;
};

using PlatformConfigPtr = std::shared_ptr<const PlatformConfig>;

// The process-wide configuration, set once at start-up.
PlatformConfigPtr globalPlatformConfig();
void setGlobalPlatformConfig(PlatformConfigPtr config);

std::vector<std::string> platformUris(const base::Json& value, bool originsOnly);
PlatformKeyMap platformKeys(const base::Json& value, std::string_view keyField,
                            std::optional<std::string_view> algorithm);
bool platformPrivateHost(std::string_view host);

// Throws PlatformFormatError unless the signature object holds for the message.
void verifyPlatformSignature(std::string_view message, const base::Json& signature,
                             const PlatformKeyMap& keys);
// Each part as its 32-bit big-endian length followed by its bytes.
std::string platformSignatureMessage(const std::vector<std::string_view>& parts);

// Sorted keys (UTF-16 order), no white space, minimal escapes.
std::string platformCanonicalJson(const base::Json& value);

}  // namespace velquin
