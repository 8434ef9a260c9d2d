#pragma once
// Test keys and signed documents for the platform configuration and discovery tests. Keys
// are made fresh for every fixture, except the known-answer ones; no private key is stored.

#include <string>

#include "app/common/platform_config.h"
#include "app/common/platform_crypto.h"
#include "base/json.h"
#include "tools/operator-sealing/operator_sealing.h"

namespace velquin::testing {

struct PlatformKeys {
    Ed25519KeyPair config = ed25519Generate();
    Ed25519KeyPair discovery = ed25519Generate();
    std::string aes = secureRandomBytes(32);
};

// The fixed keys of the known-answer vectors, the Ed25519 ones as public halves only. Each
// secret is SHA-256 of an ASCII text: "velquin test configuration signing key" and "velquin
// test discovery signing key" (Ed25519 seeds), "velquin test discovery aes key" (the AES key).
inline PlatformKeys knownAnswerKeys() {
    const auto raw = [](const char* base64) { return decodeBase64(base64).value(); };
    return PlatformKeys{
        .config = {.privateKey = {},
                   .publicKey = raw("Lxx4bq8R/w8BM8FDk9zmHLxlOHcq3AAASMmOIIRxTSg=")},
        .discovery = {.privateKey = {},
                      .publicKey = raw("BOHlJS/a5i0RgT8x5WddQrCSv0/opLb+YbtM11ixyug=")},
        .aes = raw("PrzT6Zc3YHBs/O4+EhTXPnZajq+dhs3aZZoob1huMg8="),
    };
}

inline base::Json keyObject(const std::string& id, const std::string& field,
                            const std::string& raw) {
    base::Json k = base::Json::object();
    k["id"] = id;
    k["algorithm"] = field == "key_base64" ? "AES-256-GCM" : "Ed25519";
    k[field] = encodeBase64(raw);
    return k;
}

// A valid document: two API origins, discovery keys but the sources given.
inline base::Json platformDocument(const PlatformKeys& keys, int64_t version,
                                   const std::string& platformId = "velquin-test",
                                   base::Json sources = base::Json::array()) {
    base::Json d = base::Json::object();
    d["schema_version"] = 1;
    d["platform_id"] = platformId;
    d["config_version"] = version;
    d["api"] = {{"path_prefix", "/api/v1/"},
                {"origins", {"https://api-a.velquin.test", "https://api-b.velquin.test"}}};
    d["discovery"] = {
        {"sources", sources},
        {"verification_keys", {keyObject("disc-1", "public_key_base64", keys.discovery.publicKey)}},
        {"decryption",
         {{"algorithm", "AES-256-GCM"}, {"keys", {keyObject("aes-1", "key_base64", keys.aes)}}}}};
    d["configuration_verification_keys"] = {
        keyObject("cfg-1", "public_key_base64", keys.config.publicKey)};
    return d;
}

inline base::Json signatureOf(const PlatformKeys& keys, const std::string& text,
                              const std::string& keyId = "cfg-1") {
    return {{"key_id", keyId},
            {"signature", encodeBase64(ed25519Sign(keys.config.privateKey, text))}};
}

}  // namespace velquin::testing
