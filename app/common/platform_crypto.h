#pragma once
// The crypto primitives of the service connection (OpenSSL EVP): SHA-256, Ed25519,
// AES-256-GCM, strict base64 and secure random bytes. Bytes travel as std::string.

#include <optional>
#include <string>
#include <string_view>

namespace velquin {

std::string sha256(std::string_view data);
std::string sha256Hex(std::string_view data);
std::string toHex(std::string_view bytes);

// Standard base64 (padding optional, nothing else tolerated); nullopt on bad input.
std::optional<std::string> decodeBase64(std::string_view text);
std::string encodeBase64(std::string_view bytes);

// Ed25519 over a raw 32-byte public key and a 64-byte signature.
bool ed25519Verify(std::string_view publicKey, std::string_view message,
                   std::string_view signature);

// AES-256-GCM; nullopt when the tag does not authenticate.
std::optional<std::string> aes256GcmDecrypt(std::string_view key, std::string_view nonce,
                                            std::string_view ciphertext, std::string_view tag,
                                            std::string_view associatedData);
// The same over `data` itself: its plaintext length, or nullopt, when `data` holds bytes that
// must not be used.
std::optional<size_t> aes256GcmDecryptInPlace(std::string_view key, std::string_view nonce,
                                              char* data, size_t size, std::string_view tag,
                                              std::string_view associatedData);

// Cryptographically secure random bytes; throws when the source fails.
std::string secureRandomBytes(size_t count);

}  // namespace velquin
