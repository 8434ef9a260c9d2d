/*
 * Agrees on a session key with the Secret Service and encrypts and decrypts secrets under it. A
 * DhKeyPair is generated or built from a given private key, its public half goes to the service,
 * and the service's public key comes back into sharedSecret(). SessionKey turns that secret into
 * an AES key through hkdfSha256() and uses it for each encrypt() and decrypt(). Secrets stay in
 * SecretBytes, which wipes its buffer, and OpenSSL objects sit in owning pointers, so a throw from
 * fail() at any step releases them.
 */
#include "platform/posix/secret_service_crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/dh.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <algorithm>

#include "platform/secure_storage.h"

namespace platform::secret_service {

namespace {

// Every failure here leaves as a SecureStorageError. Callers compare OpenSSL results with 1, since
// some of its functions report errors as negative numbers and not only as 0.
[[noreturn]] void fail(const char* what) {
    throw SecureStorageError(std::string("Secret Service session: ") + what);
}

// OpenSSL's own free for each kind; numbers are cleared first, as they hold key material.
struct OpensslFree {
    void operator()(BIGNUM* n) const { BN_clear_free(n); }
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
    void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, OpensslFree>;
using Pkey = std::unique_ptr<EVP_PKEY, OpensslFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, OpensslFree>;
using Params = std::unique_ptr<OSSL_PARAM, OpensslFree>;
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, OpensslFree>;

Bn prime() {
    Bn p(BN_get_rfc2409_prime_1024(nullptr));
    if (!p)
        fail("no memory");
    return p;
}

// Reads the bytes as one big-endian number, so leading zeros do not change it: 00 05 and 05 both
// give 5.
Bn bnFrom(std::span<const unsigned char> bytes) {
    Bn n(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    if (!n)
        fail("no memory");
    return n;
}

// A DH key of the group from p, g and the given parts (a null part is left out).
Pkey dhKey(const BIGNUM* pub, const BIGNUM* priv) {
    Bn p = prime();
    Bn g(BN_new());
    if (!g || BN_set_word(g.get(), 2) != 1)
        fail("no memory");
    // The builder keeps pointers to the pushed numbers until OSSL_PARAM_BLD_to_param() copies
    // them, so p and g have to live until then.
    std::unique_ptr<OSSL_PARAM_BLD, OpensslFree> bld(OSSL_PARAM_BLD_new());
    if (!bld || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_FFC_P, p.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_FFC_G, g.get()) != 1 ||
        (pub != nullptr && OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, pub) != 1) ||
        (priv != nullptr && OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv) != 1))
        fail("cannot build the group");
    Params params(OSSL_PARAM_BLD_to_param(bld.get()));
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
    EVP_PKEY* key = nullptr;
    // The selection tells OpenSSL which parts to expect: both halves for our own key, the public
    // one for a peer, and only p and g for the template that generate() starts from.
    const int selection = priv != nullptr  ? EVP_PKEY_KEYPAIR
                          : pub != nullptr ? EVP_PKEY_PUBLIC_KEY
                                           : EVP_PKEY_KEY_PARAMETERS;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &key, selection, params.get()) != 1)
        fail("cannot build the key");
    return Pkey(key);
}

}  // namespace

void wipe(void* data, std::size_t size) {
    if (data != nullptr && size > 0)
        OPENSSL_cleanse(data, size);
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        // The vector's move assignment frees the old buffer as it is, so its content has to be
        // wiped first. The other buffer is taken over, not copied, so no second copy of the secret
        // remains.
        wipe();
        bytes_ = std::move(other.bytes_);
    }
    return *this;
}

void SecretBytes::resize(std::size_t size) {
    // The vector keeps its buffer when it shrinks and the destructor wipes only size() bytes, so
    // the cut-off tail must be wiped now. Going from 48 to 27 bytes wipes the last 21.
    if (size < bytes_.size())
        platform::secret_service::wipe(bytes_.data() + size, bytes_.size() - size);
    if (size > bytes_.capacity()) {
        // Growing would leave the old buffer behind unwiped.
        SecretBytes grown(size);
        // The new buffer starts zeroed and takes the old bytes at its front; the move assignment
        // below then wipes the old one before it is freed.
        std::copy(bytes_.begin(), bytes_.end(), grown.bytes_.begin());
        *this = std::move(grown);
        return;
    }
    bytes_.resize(size);
}

void SecretBytes::wipe() {
    platform::secret_service::wipe(bytes_.data(), bytes_.size());
}

// Known only in this file, which keeps OpenSSL out of the header. The destructor and the moves are
// therefore defaulted below, where unique_ptr can see the complete type.
struct DhKeyPair::Key {
    Pkey pkey;
};

DhKeyPair::DhKeyPair(std::unique_ptr<Key> key) : key_(std::move(key)) {}
DhKeyPair::~DhKeyPair() = default;
DhKeyPair::DhKeyPair(DhKeyPair&&) noexcept = default;
DhKeyPair& DhKeyPair::operator=(DhKeyPair&&) noexcept = default;

DhKeyPair DhKeyPair::generate() {
    // A key with only p and g serves as the template that tells OpenSSL the group to generate in.
    Pkey params = dhKey(nullptr, nullptr);
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, params.get(), nullptr));
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_generate(ctx.get(), &key) != 1)
        fail("cannot make a key");
    return DhKeyPair(std::make_unique<Key>(Key{Pkey(key)}));
}

DhKeyPair DhKeyPair::fromPrivate(std::span<const unsigned char> privateKey) {
    Bn priv = bnFrom(privateKey);
    Bn p = prime();
    Bn g(BN_new());
    // Only the private half x is given, so the public one is worked out here as g^x mod p.
    Bn pub(BN_new());
    std::unique_ptr<BN_CTX, OpensslFree> bnCtx(BN_CTX_new());
    if (!g || !pub || !bnCtx || BN_set_word(g.get(), 2) != 1 ||
        BN_mod_exp(pub.get(), g.get(), priv.get(), p.get(), bnCtx.get()) != 1)
        fail("cannot make a key");
    return DhKeyPair(std::make_unique<Key>(Key{dhKey(pub.get(), priv.get())}));
}

Bytes DhKeyPair::publicKey() const {
    // OpenSSL allocates the number when it is handed a null pointer; from then on it is ours to
    // free, which Bn does.
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key_->pkey.get(), OSSL_PKEY_PARAM_PUB_KEY, &raw) != 1)
        fail("no public key");
    Bn pub(raw);
    Bytes out(kGroupBytes);
    // Fills up with zeros on the left, so a 127-byte number comes out as 00 followed by its bytes.
    // It returns -1 if the number needs more than 128 bytes.
    if (BN_bn2binpad(pub.get(), out.data(), static_cast<int>(out.size())) < 0)
        fail("public key too long");
    return out;
}

SecretBytes DhKeyPair::sharedSecret(std::span<const unsigned char> peerPublicKey) const {
    if (peerPublicKey.empty() || peerPublicKey.size() > kGroupBytes)
        fail("the service's public key has the wrong size");
    Bn peer = bnFrom(peerPublicKey);
    // 1 < y < p - 1: anything else gives a secret an onlooker knows.
    Bn bound = prime();
    if (BN_sub_word(bound.get(), 1) != 1)
        fail("no memory");
    // A peer key of 1 would make the secret 1 whatever our private key is, and p - 1 would leave
    // just 1 or p - 1.
    if (BN_cmp(peer.get(), BN_value_one()) <= 0 || BN_cmp(peer.get(), bound.get()) >= 0)
        fail("the service's public key is out of range");
    Pkey peerKey = dhKey(peer.get(), nullptr);
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key_->pkey.get(), nullptr));
    // The first derive call, with no buffer, only asks for the size. The check against kGroupBytes
    // keeps the offset below from wrapping around.
    std::size_t length = 0;
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_dh_pad(ctx.get(), 1) != 1 ||
        EVP_PKEY_derive_set_peer_ex(ctx.get(), peerKey.get(), 1) != 1 ||
        EVP_PKEY_derive(ctx.get(), nullptr, &length) != 1 || length > kGroupBytes)
        fail("cannot agree on a key");
    SecretBytes secret(kGroupBytes);
    // Padded on the left to the group's size, as the service computes it.
    unsigned char* at = secret.data() + (kGroupBytes - length);
    if (EVP_PKEY_derive(ctx.get(), at, &length) != 1)
        fail("cannot agree on a key");
    // The second call may report fewer bytes than the first. If it wrote 126 bytes from position
    // 0, they move to 2..127 and the first two become zero. The ranges overlap, so the copy runs
    // from the back.
    if (length < kGroupBytes) {
        std::copy_backward(at, at + length, secret.data() + kGroupBytes);
        std::fill(secret.data(), secret.data() + (kGroupBytes - length), 0);
    }
    return secret;
}

SecretBytes hkdfSha256(std::span<const unsigned char> inputKey, std::size_t length) {
    PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    SecretBytes out(length);
    // Goes in as the room in the buffer and comes back as the bytes written; anything but the
    // requested length is a failure.
    std::size_t written = length;
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) != 1 ||
        EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), inputKey.data(), static_cast<int>(inputKey.size())) !=
            1 ||
        EVP_PKEY_derive(ctx.get(), out.data(), &written) != 1 || written != length)
        fail("cannot derive the key");
    return out;
}

namespace {

Cipher aesCbc(std::span<const unsigned char> key, std::span<const unsigned char> iv, bool encrypt) {
    // OpenSSL gets bare pointers here and reads 16 bytes from each, so a shorter key or IV would
    // be read past its end. This also catches a bad IV sent by the service.
    if (key.size() != kKeyBytes || iv.size() != kIvBytes)
        fail("wrong key or IV size");
    Cipher ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(),
                                  encrypt ? 1 : 0) != 1)
        fail("cipher unavailable");
    return ctx;
}

}  // namespace

Bytes aes128CbcEncrypt(std::span<const unsigned char> key, std::span<const unsigned char> iv,
                       std::span<const unsigned char> plain) {
    Cipher ctx = aesCbc(key, iv, true);
    // Padding adds 1 to 16 bytes, so one extra block is enough: 5 bytes become 16, and 16 become
    // 32.
    Bytes out(plain.size() + kIvBytes);
    int n = 0, tail = 0;
    if (EVP_EncryptUpdate(ctx.get(), out.data(), &n, plain.data(),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &tail) != 1)
        fail("encryption failed");
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

SecretBytes aes128CbcDecrypt(std::span<const unsigned char> key, std::span<const unsigned char> iv,
                             std::span<const unsigned char> cipher) {
    if (cipher.empty() || cipher.size() % kIvBytes != 0)
        fail("the secret is no whole number of blocks");
    Cipher ctx = aesCbc(key, iv, false);
    // OpenSSL may write a block more than the input while it holds back the last one.
    SecretBytes out(cipher.size() + kIvBytes);
    int n = 0, tail = 0;
    if (EVP_DecryptUpdate(ctx.get(), out.data(), &n, cipher.data(),
                          static_cast<int>(cipher.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out.data() + n, &tail) != 1)
        fail("the secret does not decrypt (wrong padding)");
    // Cuts off the padding and the spare block. With 32 bytes of ciphertext and 5 of padding, the
    // 48-byte buffer shrinks to 27, and resize() wipes the rest.
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

// The shared secret is a temporary that lives until hkdfSha256() has returned and is then wiped;
// only the derived 16 bytes are kept.
SessionKey::SessionKey(const DhKeyPair& ours, std::span<const unsigned char> servicePublicKey)
    : key_(hkdfSha256(ours.sharedSecret(servicePublicKey).span(), kKeyBytes)) {}

EncryptedSecret SessionKey::encrypt(std::span<const unsigned char> plain) const {
    EncryptedSecret out;
    // A new IV for each call makes equal secrets encrypt differently. It is no secret itself and
    // travels beside the ciphertext, as decrypt() needs it.
    out.parameters.resize(kIvBytes);
    if (RAND_bytes(out.parameters.data(), static_cast<int>(kIvBytes)) != 1)
        fail("secure random unavailable");
    out.value = aes128CbcEncrypt(key_.span(), out.parameters, plain);
    return out;
}

SecretBytes SessionKey::decrypt(const EncryptedSecret& secret) const {
    return aes128CbcDecrypt(key_.span(), secret.parameters, secret.value);
}

}  // namespace platform::secret_service
