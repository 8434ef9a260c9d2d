/*
 * Encrypts and authenticates short values with AES-256-GCM under one 32-byte key, which is kept as
 * hex text in the secure storage. openUserDataProtection loads or creates that key and gives it to
 * the object it returns, whose protect and unprotect are each other's inverse. OpenSSL failures
 * end in DataProtectionError.
 */
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "platform/user_data_protection.h"

namespace platform {

namespace {

// A protected value is the nonce, then the encrypted bytes, then the tag. Five plain bytes give 12
// + 5 + 16 = 33 bytes.
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

Cipher newCipher() {
    Cipher ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        throw DataProtectionError("cipher unavailable");
    return ctx;
}

const unsigned char* bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Two lowercase digits a byte, high half first: 0xa7 becomes "a7".
std::string toHex(std::string_view b) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : b) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// Accepts just what toHex writes: an odd length or an uppercase digit gives no value. An empty
// string decodes to an empty one, so callers must check the length too.
std::optional<std::string> fromHex(const std::string& s) {
    if (s.size() % 2)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < s.size(); i += 2) {
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            return -1;
        };
        int hi = digit(s[i]), lo = digit(s[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi << 4 | lo);
    }
    return out;
}

}  // namespace

std::string AesGcmDataProtection::protect(std::string_view plain) {
    std::string out(kNonceSize + plain.size() + kTagSize, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A fresh nonce for each value is essential, since GCM loses its protection when a nonce is
    // repeated under the same key.
    if (RAND_bytes(nonce, kNonceSize) != 1)
        throw DataProtectionError("secure random unavailable");
    Cipher ctx = newCipher();
    int len = 0;
    auto* body = nonce + kNonceSize;
    // GCM output is as long as its input and the final step adds no bytes, so the tag's place is
    // known beforehand. The tag can be read only after that final step.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_.data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), body, &len, bytes(plain), static_cast<int>(plain.size())) !=
            1 ||
        EVP_EncryptFinal_ex(ctx.get(), body + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) != 1)
        throw DataProtectionError("encryption failed");
    return out;
}

std::string AesGcmDataProtection::unprotect(std::string_view data) {
    // Exactly 28 bytes is valid and stands for an empty plain text.
    if (data.size() < static_cast<std::size_t>(kNonceSize + kTagSize))
        throw DataProtectionError("protected value too short");
    std::size_t bodySize = data.size() - kNonceSize - kTagSize;
    std::string out(bodySize, '\0');
    Cipher ctx = newCipher();
    int len = 0;
    // Copied because the control call takes a pointer to non-const data.
    std::string tag(data.substr(kNonceSize + bodySize));
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    // The tag has to be set before the final step, which checks it. Decrypted bytes are returned
    // only after that check, so a changed value or another key ends in the exception.
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_.data(), bytes(data)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), dst, &len, bytes(data) + kNonceSize,
                          static_cast<int>(bodySize)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), dst + len, &len) != 1)
        throw DataProtectionError("the value was not protected for this user");
    return out;
}

base::Task<std::unique_ptr<DataProtection>> openUserDataProtection(SecureStorage& storage) {
    std::array<uint8_t, 32> key{};
    auto stored = co_await storage.read(kDataProtectionKeyName);
    std::optional<std::string> raw = stored ? fromHex(*stored) : std::nullopt;
    // A stored key counts only if it decodes to 32 bytes, that is 64 hex digits. Otherwise a new
    // random key is made.
    if (raw && raw->size() == key.size()) {
        std::copy(raw->begin(), raw->end(), key.begin());
    } else {
        if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
            throw DataProtectionError("secure random unavailable");
        // Awaited before the object is returned, so that nothing is protected under a key whose
        // write has failed.
        co_await storage.write(kDataProtectionKeyName,
                               toHex(std::string_view(reinterpret_cast<char*>(key.data()), 32)));
    }
    co_return std::make_unique<AesGcmDataProtection>(key);
}

}  // namespace platform
