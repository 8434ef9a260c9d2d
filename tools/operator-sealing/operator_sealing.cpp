/*
 * Builds sealed envelopes as compact JSON text. A subscription is encrypted under a key derived
 * from token and salt; a discovery document is signed with Ed25519 and encrypted only when a key
 * is given. Both sealing functions draw a random 12-byte nonce per call, because GCM loses its
 * protection when a nonce repeats under one key. Encryption and signing work on raw bytes, which
 * enter the JSON as Base64.
 */
#include "tools/operator-sealing/operator_sealing.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>

#include "app/common/platform_crypto.h"
#include "base/json.h"

namespace velquin {
namespace {

constexpr std::string_view kSubscriptionFormat = "velquin-subscription";
// The length is explicit because the label includes its trailing NUL: 23 characters plus the NUL
// make 24. Without it the view would stop before the NUL and the derived keys would change.
constexpr std::string_view kSubscriptionKeyLabel{"velquin-subscription-v1\0", 24};
constexpr std::string_view kSubscriptionAssociatedData = "velquin-subscription";
constexpr std::string_view kDiscoveryFormat = "velquin-bootstrap-v1";
constexpr std::string_view kDiscoveryAssociatedData = "velquin-bootstrap-v1";

struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

const unsigned char* bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Each part as its 32-bit big-endian length and its bytes.
std::string framed(std::initializer_list<std::string_view> parts) {
    // The lengths keep part boundaries unambiguous: "ab", "c" and "a", "bc" join to the same text
    // but frame differently. "ab" becomes 00 00 00 02 61 62.
    std::string out;
    for (std::string_view p : parts) {
        const auto n = static_cast<uint32_t>(p.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((n >> shift) & 0xFF));
        out.append(p);
    }
    return out;
}

}  // namespace

Ed25519KeyPair ed25519Generate() {
    Ed25519KeyPair pair;
    pair.privateKey = secureRandomBytes(32);
    std::unique_ptr<EVP_PKEY, CtxFree> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(pair.privateKey), 32));
    size_t len = 32;
    pair.publicKey.assign(32, '\0');
    if (!key || EVP_PKEY_get_raw_public_key(
                    key.get(), reinterpret_cast<unsigned char*>(pair.publicKey.data()), &len) != 1)
        throw std::runtime_error("Ed25519 key generation failed");
    return pair;
}

std::string ed25519Sign(std::string_view privateKey, std::string_view message) {
    std::unique_ptr<EVP_PKEY, CtxFree> key(EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, bytes(privateKey), privateKey.size()));
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    std::string sig(64, '\0');
    size_t len = 64;
    // Ed25519 does its own hashing, so no digest is named, and OpenSSL signs the whole message in
    // one call.
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                       bytes(message), message.size()) != 1)
        throw std::runtime_error("Ed25519 signing failed");
    return sig;
}

// The key must hold 32 bytes, since only its pointer reaches OpenSSL; the nonce's length is passed
// along.
GcmSealed aes256GcmEncrypt(std::string_view key, std::string_view nonce, std::string_view plaintext,
                           std::string_view aad) {
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    GcmSealed sealed;
    sealed.ciphertext.assign(plaintext.size(), '\0');
    sealed.tag.assign(16, '\0');
    auto* o = reinterpret_cast<unsigned char*>(sealed.ciphertext.data());
    int len = 0;
    // The order matters: cipher, nonce length, key and nonce, associated data (null output),
    // plaintext, final call, tag. The plaintext call overwrites the len left by the associated
    // data, so o + len is the end of the ciphertext.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()),
                            nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(aad), static_cast<int>(aad.size())) !=
            1 ||
        EVP_EncryptUpdate(ctx.get(), o, &len, bytes(plaintext),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), o + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, sealed.tag.data()) != 1)
        throw std::runtime_error("AES-256-GCM encryption failed");
    return sealed;
}

std::string sealSubscription(std::string_view plaintext, std::string_view token,
                             std::string_view salt) {
    // The AES key is SHA-256 over label, token, NUL and salt, which yields the 32 bytes AES-256
    // needs. The envelope carries the salt but not the token, so a reader must already know it.
    std::string keyInput(kSubscriptionKeyLabel);
    keyInput += token;
    keyInput.push_back('\0');
    keyInput += salt;
    const std::string nonce = secureRandomBytes(12);
    const GcmSealed sealed =
        aes256GcmEncrypt(sha256(keyInput), nonce, plaintext, kSubscriptionAssociatedData);
    base::Json j = base::Json::object();
    j["format"] = std::string(kSubscriptionFormat);
    j["version"] = 1;
    j["algorithm"] = "aes-256-gcm";
    j["salt"] = std::string(salt);
    j["nonce"] = encodeBase64(nonce);
    j["tag"] = encodeBase64(sealed.tag);
    j["data"] = encodeBase64(sealed.ciphertext);
    return base::dumpCompact(j);
}

std::string sealPlatformDiscovery(std::string_view payload, const DiscoverySealKeys& keys) {
    base::Json e = base::Json::object();
    e["format"] = std::string(kDiscoveryFormat);
    const std::string keyId = keys.encryption ? keys.encryption->first : "";
    e["key_id"] = keyId;
    e["signing_key_id"] = keys.signingKeyId;
    std::string message;
    if (keys.encryption) {
        const std::string nonce = secureRandomBytes(12);
        const GcmSealed sealed =
            aes256GcmEncrypt(keys.encryption->second, nonce, payload, kDiscoveryAssociatedData);
        e["nonce"] = encodeBase64(nonce);
        e["ciphertext"] = encodeBase64(sealed.ciphertext);
        e["tag"] = encodeBase64(sealed.tag);
        // The signature covers the raw nonce, ciphertext and tag, not their Base64 text, and binds
        // both key ids to them.
        message = framed(
            {kDiscoveryFormat, keyId, keys.signingKeyId, nonce, sealed.ciphertext, sealed.tag});
    } else {
        e["payload_base64"] = encodeBase64(payload);
        // The nonce and tag places are kept, so both forms frame six parts in the same order.
        message = framed({kDiscoveryFormat, keyId, keys.signingKeyId, "", payload, ""});
    }
    e["signature"] = encodeBase64(ed25519Sign(keys.signingPrivateKey, message));
    return base::dumpCompact(e);
}

std::string compressBody(std::string_view text, bool gzip) {
    z_stream z{};
    // Adding 16 to the window bits selects the gzip wrapper: 15 + 16 = 31, against 15 for zlib.
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, gzip ? 16 + MAX_WBITS : MAX_WBITS, 8,
                 Z_DEFAULT_STRATEGY);
    // The bound depends on the settings, so it is asked for after the init. With room for the
    // worst case, one Z_FINISH call can take the whole input.
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace velquin
