#pragma once
// The Secret Service's "dh-ietf1024-sha256-aes128-cbc-pkcs7" session algorithm: a
// Diffie-Hellman exchange over the 1024-bit MODP group of RFC 2409 (generator 2), the shared
// secret turned into an AES-128 key by HKDF-SHA256 without salt or info, and secrets carried
// AES-128-CBC encrypted with PKCS #7 padding under a fresh IV each. OpenSSL throughout.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::secret_service {

inline constexpr const char* kAlgorithm = "dh-ietf1024-sha256-aes128-cbc-pkcs7";
inline constexpr std::size_t kGroupBytes = 128;
inline constexpr std::size_t kKeyBytes = 16;
inline constexpr std::size_t kIvBytes = 16;

using Bytes = std::vector<unsigned char>;

// Bytes that are wiped when they go (keys, shared secrets, plain secrets).
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size) : bytes_(size) {}
    SecretBytes(const unsigned char* data, std::size_t size) : bytes_(data, data + size) {}
    ~SecretBytes() { wipe(); }
    SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {}
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    std::span<const unsigned char> span() const { return bytes_; }
    void resize(std::size_t size);  // wipes what it cuts off
    void wipe();

private:
    std::vector<unsigned char> bytes_;
};

// Wipes a buffer in a way the compiler keeps.
void wipe(void* data, std::size_t size);

// Our half of the exchange: a fresh private key in the group.
class DhKeyPair {
public:
    static DhKeyPair generate();
    // A given private key (big-endian), for tests with known values.
    static DhKeyPair fromPrivate(std::span<const unsigned char> privateKey);
    ~DhKeyPair();
    DhKeyPair(DhKeyPair&&) noexcept;
    DhKeyPair& operator=(DhKeyPair&&) noexcept;

    // g^x mod p, big-endian, padded on the left to the group's 128 bytes.
    Bytes publicKey() const;
    // peer^x mod p, padded on the left to 128 bytes. Throws SecureStorageError for a peer key
    // outside 2..p-2 or of the wrong size.
    SecretBytes sharedSecret(std::span<const unsigned char> peerPublicKey) const;

private:
    struct Key;
    explicit DhKeyPair(std::unique_ptr<Key> key);
    std::unique_ptr<Key> key_;
};

// HKDF-SHA256 (RFC 5869) without salt and info.
SecretBytes hkdfSha256(std::span<const unsigned char> inputKey, std::size_t length);

// AES-128-CBC with PKCS #7 padding. Decrypting throws SecureStorageError for a ciphertext
// that is no whole number of blocks or whose padding is wrong.
Bytes aes128CbcEncrypt(std::span<const unsigned char> key, std::span<const unsigned char> iv,
                       std::span<const unsigned char> plain);
SecretBytes aes128CbcDecrypt(std::span<const unsigned char> key, std::span<const unsigned char> iv,
                             std::span<const unsigned char> cipher);

// A secret as the service carries it: the IV ("parameters") and the ciphertext ("value").
struct EncryptedSecret {
    Bytes parameters;
    Bytes value;
};

// The AES key of one open session.
class SessionKey {
public:
    // From our key pair and the service's public key (OpenSession's output).
    SessionKey(const DhKeyPair& ours, std::span<const unsigned char> servicePublicKey);
    explicit SessionKey(SecretBytes key) : key_(std::move(key)) {}

    EncryptedSecret encrypt(std::span<const unsigned char> plain) const;  // a random IV
    SecretBytes decrypt(const EncryptedSecret& secret) const;
    std::span<const unsigned char> key() const { return key_.span(); }

private:
    SecretBytes key_;
};

}  // namespace platform::secret_service
