// The platform configuration built into the app. The discovery decryption key is a secret
// and comes from the build settings (VELQUIN_PLATFORM_SETTINGS), not from this file.

#include "app/common/platform_config_loader.h"

#ifndef VELQUIN_DISCOVERY_DECRYPTION_KEY
#error "VELQUIN_DISCOVERY_DECRYPTION_KEY comes from the build settings"
#endif

namespace velquin {

// Returns the built-in configuration as one JSON text, joined at compile time from raw string
// pieces with the build's decryption key between them, in the member layout that
// PlatformConfig::fromJson reads.
std::string builtInPlatformConfigText() {
    // A macro is not expanded inside a literal, so the raw string is closed before the key and
    // opened again after it. Adjacent literals are then joined, which means the macro must expand
    // to a quoted string literal; its characters land between the JSON quotes as they are, without
    // JSON escaping.
    return R"json({
  "schema_version": 1,
  "platform_id": "velquin-production",
  "config_version": 11,
  "api": {
    "path_prefix": "/api/v1/",
    "origins": [
      "https://api.velquin.com",
      "https://api2.velquin.com",
      "https://api.velquin.net",
      "https://api.velquin-edge.com"
    ]
  },
  "discovery": {
    "sources": [
      "https://velquin-bootstrap.workers.dev/bootstrap.json",
      "https://raw.githubusercontent.com/velquin/bootstrap/main/bootstrap.json",
      "https://www.velquin.com/discovery/bootstrap.json"
    ],
    "verification_keys": [
      {
        "id": "discovery-signing-2026-01",
        "algorithm": "Ed25519",
        "public_key_base64": "44i30y4PKolVZQswgPxNwyVyvyG1Uw4XQxEPfOybgBY="
      }
    ],
    "decryption": {
      "algorithm": "AES-256-GCM",
      "keys": [
        {
          "id": "discovery-encryption-2026-01",
          "algorithm": "AES-256-GCM",
          "key_base64": ")json" VELQUIN_DISCOVERY_DECRYPTION_KEY R"json("
        }
      ]
    }
  },
  "configuration_verification_keys": [
    {
      "id": "config-signing-2026-01",
      "algorithm": "Ed25519",
      "public_key_base64": "4R+/8hoK8wThkigkeI4QGHS6WpGxUpyoOaNSn5z3Y8g="
    }
  ],
  "legacy_origins": [],
  "website_origin": "https://www.velquin.com",
  "support_origin": "https://support.velquin.com",
  "console_origins": ["https://www.velquin.com"]
})json";
}

}  // namespace velquin
