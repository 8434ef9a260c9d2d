#pragma once
// The operator service's half of the sealed formats: Ed25519 signing, AES-256-GCM sealing of
// subscription envelopes and discovery documents, and compressed bodies. Its wire constants
// are its own copy, as the real service's are, so a change on the client's side fails a test
// instead of passing through both halves unnoticed.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velquin {

struct Ed25519KeyPair {
    std::string privateKey;  // 32-byte seed
    std::string publicKey;   // 32 bytes
};
Ed25519KeyPair ed25519Generate();
std::string ed25519Sign(std::string_view privateKey, std::string_view message);

struct GcmSealed {
    std::string ciphertext;
    std::string tag;
};
GcmSealed aes256GcmEncrypt(std::string_view key, std::string_view nonce, std::string_view plaintext,
                           std::string_view associatedData);

// A subscription envelope of `plaintext` for the URL's access token, with a fresh nonce.
std::string sealSubscription(std::string_view plaintext, std::string_view token,
                             std::string_view salt);

// A discovery envelope of the payload, signed, and encrypted when an encryption key is given.
struct DiscoverySealKeys {
    std::string signingKeyId;
    std::string signingPrivateKey;
    std::optional<std::pair<std::string, std::string>> encryption;  // key id, AES key
};
std::string sealPlatformDiscovery(std::string_view payload, const DiscoverySealKeys& keys);

// `text` as a gzip body, or a zlib one.
std::string compressBody(std::string_view text, bool gzip = true);

}  // namespace velquin
