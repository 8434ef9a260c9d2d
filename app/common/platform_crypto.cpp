/*
 * Wraps OpenSSL's EVP calls for hashing, signature checks, decryption and random bytes, and does
 * base64 decoding by hand to control what is accepted. Verification and decryption report bad
 * input through their return value, while a failing hash or random source throws. Both decrypting
 * functions share gcmDecrypt and differ only in where the plaintext lands.
 */
#include "app/common/platform_crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace velquin {
namespace {

struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

const unsigned char* bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // '=' falls through to here too, so padding anywhere but at the end is rejected by the
    // decoder.
    return -1;
}

}  // namespace

std::string sha256(std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return std::string(reinterpret_cast<char*>(out), length);
}

std::string toHex(std::string_view b) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(b.size() * 2);
    // The unsigned type keeps bytes from 0x80 up positive, so the shift gives a valid index: 0xAF
    // becomes "af".
    for (unsigned char c : b) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

std::string sha256Hex(std::string_view data) {
    return toHex(sha256(data));
}

std::optional<std::string> decodeBase64(std::string_view text) {
    size_t end = text.size();
    size_t padding = 0;
    // At most two '=' are stripped; a third stays in the text and fails in base64Value.
    while (end > 0 && text[end - 1] == '=' && padding < 2) {
        --end;
        ++padding;
    }
    if (padding > 0 && text.size() % 4 != 0)
        return std::nullopt;
    // One character left over carries 6 bits, too few for a byte, so no encoder produces this
    // length.
    if (end % 4 == 1)
        return std::nullopt;
    std::string out;
    out.reserve(end * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < end; ++i) {
        const int v = base64Value(text[i]);
        if (v < 0)
            return std::nullopt;
        // Old bits shifted out at the top do no harm, since at most the low 12 are still needed.
        // For "TQ==", T is 19 and Q is 16, so acc is 1232 with 12 bits; the top 8 give 77, 'M',
        // and the 4 left over are zero. "TR==" leaves a 1 there and is rejected below.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    // Leftover bits must be zero, as a canonical encoder writes them.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return out;
}

std::string encodeBase64(std::string_view b) {
    std::string out(4 * ((b.size() + 2) / 3), '\0');
    // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator. Its
    // return value leaves the NUL out: 4 input bytes give 8.
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes(b),
                                  static_cast<int>(b.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

bool ed25519Verify(std::string_view publicKey, std::string_view message,
                   std::string_view signature) {
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, CtxFree> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), publicKey.size()));
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 hashes internally, so no digest is named, and the message has to be passed whole in
    // one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Errors can come back as negative values, so only 1 counts as a match.
    return EVP_DigestVerify(ctx.get(), bytes(signature), signature.size(), bytes(message),
                            message.size()) == 1;
}

namespace {

// `out` may be `in` itself (the same bytes, not partly overlapping ones).
bool gcmDecrypt(std::string_view key, std::string_view nonce, const char* in, char* out,
                size_t size, std::string_view tag, std::string_view aad, size_t& written) {
    if (key.size() != 32 || nonce.size() != 12 || tag.size() != 16)
        return false;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    auto* o = reinterpret_cast<unsigned char*>(out);
    // The order matters: cipher, nonce length, key and nonce, associated data (a null output marks
    // it as such), then the ciphertext.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aad), static_cast<int>(aad.size())) !=
            1 ||
        EVP_DecryptUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char*>(in),
                          static_cast<int>(size)) != 1)
        return false;
    int total = len;
    std::string t(tag);
    // The tag is compared only in the final call, after plaintext has been written to `out`. When
    // this returns false those bytes are unauthenticated, and `written` is not set.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, t.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), o + total, &len) != 1)
        return false;
    written = static_cast<size_t>(total + len);
    return true;
}

}  // namespace

std::optional<std::string> aes256GcmDecrypt(std::string_view key, std::string_view nonce,
                                            std::string_view ciphertext, std::string_view tag,
                                            std::string_view aad) {
    std::string out(ciphertext.size(), '\0');
    size_t written = 0;
    if (!gcmDecrypt(key, nonce, ciphertext.data(), out.data(), ciphertext.size(), tag, aad,
                    written))
        return std::nullopt;
    out.resize(written);
    return out;
}

std::optional<size_t> aes256GcmDecryptInPlace(std::string_view key, std::string_view nonce,
                                              char* data, size_t size, std::string_view tag,
                                              std::string_view aad) {
    size_t written = 0;
    if (!gcmDecrypt(key, nonce, data, data, size, tag, aad, written))
        return std::nullopt;
    return written;
}

std::string secureRandomBytes(size_t count) {
    std::string out(count, '\0');
    // A failure throws, so the zero-filled buffer can never pass for random bytes.
    if (count > 0 &&
        RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("secure random source failed");
    return out;
}

}  // namespace velquin
