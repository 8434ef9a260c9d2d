// The Secret Service session algorithm against known values: the exchange in the RFC 2409
// group, HKDF-SHA256 (RFC 5869) and AES-128-CBC with PKCS #7 padding (SP 800-38A).

#include "platform/posix/secret_service_crypto.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <string>

#include "platform/secure_storage.h"

namespace platform::secret_service {
namespace {

// Through Qt's hex codec.
Bytes hex(std::string_view h) {
    // fromHex skips characters that are not hex digits instead of failing, so a slip in a constant
    // shows up only as a mismatch later.
    const QByteArray b = QByteArray::fromHex(QByteArray(h.data(), qsizetype(h.size())));
    return Bytes(b.begin(), b.end());
}

std::string hexOf(std::span<const unsigned char> b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()))
        .toHex()
        .toStdString();
}

// Two private keys and what they give (computed apart, by modular exponentiation).
constexpr std::string_view kPrivateA = "0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr std::string_view kPrivateB = "fedcba9876543210fedcba9876543210fedcba9876543210";
// What each side publishes: 2 raised to its private key, modulo the group's prime, written at the
// group's full size.
constexpr std::string_view kPublicA =
    "bdf9acb3f2443c57cf5af9149aebcb51c90f32120fd65758f1e6975da445aa686dc8aae6e79c9191caabb448a2"
    "29344914d1d572e5e7747d6302ecb7520390efe16f71a91432126c69d7d7b1f982c56e5f6a41f329003ce7ead5"
    "19127b96bee3bc4f79a7e6487f7988f2797cb6111a2e767a20ce87884f5714faa0000639f27b";
constexpr std::string_view kPublicB =
    "eebdaccdd04c4d94da9ad269365c1ee50d47107d11fc48f6a2c57c5942c7642cf5fb5ff9ac43e3ac1bc1a52b8f"
    "53b69b40ea0523a5a0c850f3710a0f16cbcbc89f25bfab36141681c4cf0ecb350a76dc8aa44b464e3e518e8bec"
    "57b7dd2c05cb85a2e584abe391ed4a04b886d1a3af69b7e243f22dfc53866a84137a9e1b39d4";
// Both sides must arrive at this value: B's public key raised to A's private key, or A's raised to
// B's.
constexpr std::string_view kSharedAB =
    "f9b7059b8fc81ce05bb21a01d96249cf5699c46b3f7a161bd647e35df37ce3638bdb1f0c676484ddfa652320fe"
    "e9d02466d22b19825a97bdbbb0483be815aa1bb8f1b246020c99fe61fa850f24764dcea5fbac69d3d81ef64833"
    "f96143454199f8c00ad03a987c14c941dd03a9021ce4534c6b29959c72ef001216c1ff461d6b";
constexpr std::string_view kSessionKeyAB = "3ed33a56020a58f50f626b181c9028f8";
// Private key 367 with B's public key: a shared secret whose first byte is zero.
constexpr std::string_view kShared367B =
    "00303dfbcaa161963b24c564851ea472d37083c78a9a0c27a0b40788e4b9b64f725d51c5908b28edc61f30528f"
    "685810bec840a88c28e56a967691f8543bb40684112cb69260833639dd6ce41ca1512bb63e4ac6028a29fd9673"
    "7bd62cdd434bf52003ed1456bbab8103b7ed79b68e66c54040541b12919455c6601c51f8d00e";
constexpr std::string_view kSessionKey367B = "e0f4d5931bd356856f87dc27c5388a5e";

// Fixed private keys make the exchange repeatable, so each stage is checked by itself and the
// first failure tells where it went wrong.
TEST(SecretServiceCryptoTest, TheExchangeGivesTheKnownPublicKeysSecretAndSessionKey) {
    const DhKeyPair a = DhKeyPair::fromPrivate(hex(kPrivateA));
    const DhKeyPair b = DhKeyPair::fromPrivate(hex(kPrivateB));
    EXPECT_EQ(hexOf(a.publicKey()), kPublicA);
    EXPECT_EQ(hexOf(b.publicKey()), kPublicB);
    EXPECT_EQ(hexOf(a.sharedSecret(hex(kPublicB)).span()), kSharedAB);
    EXPECT_EQ(hexOf(b.sharedSecret(hex(kPublicA)).span()), kSharedAB);
    EXPECT_EQ(hexOf(SessionKey(a, hex(kPublicB)).key()), kSessionKeyAB);

    // A secret with a leading zero byte keeps its full 128 bytes: the key is derived from
    // all of them, as the service does.
    const DhKeyPair small = DhKeyPair::fromPrivate(hex("016f"));
    // The private key 0x016f is 256 + 111 = 367. If the zero byte in front of the secret were
    // dropped, the text here would be two digits short and the session key below would differ.
    EXPECT_EQ(hexOf(small.sharedSecret(hex(kPublicB)).span()), kShared367B);
    EXPECT_EQ(hexOf(SessionKey(small, hex(kPublicB)).key()), kSessionKey367B);
    // 2^367 is a short number: sent padded to the group's size, and read in either form.
    const Bytes smallPublic = small.publicKey();
    Bytes expected(kGroupBytes, 0);
    // 2^367 has 368 bits, which is 46 bytes. As 367 = 45 * 8 + 7, the first of them is 0x80 and
    // the other 45 are zero.
    expected[kGroupBytes - 46] = 0x80;
    EXPECT_EQ(smallPublic, expected);
    const Bytes trimmed(smallPublic.end() - 46, smallPublic.end());
    EXPECT_EQ(hexOf(b.sharedSecret(trimmed).span()), hexOf(b.sharedSecret(smallPublic).span()));
}

// Random pairs have no known values to compare with, so the check is that both sides reach the
// same secret.
TEST(SecretServiceCryptoTest, FreshKeyPairsAgreeAndDiffer) {
    const DhKeyPair a = DhKeyPair::generate();
    const DhKeyPair b = DhKeyPair::generate();
    EXPECT_NE(a.publicKey(), b.publicKey());
    EXPECT_EQ(hexOf(a.sharedSecret(b.publicKey()).span()),
              hexOf(b.sharedSecret(a.publicKey()).span()));
}

TEST(SecretServiceCryptoTest, PeerKeysThatGiveAKnownSecretAreRefused) {
    const DhKeyPair a = DhKeyPair::fromPrivate(hex(kPrivateA));
    // The group's prime less one. Its powers are only 1 and p - 1, so the secret could be told
    // without any private key.
    Bytes pMinusOne = hex(
        "ffffffffffffffffc90fdaa22168c234c4c6628b80dc1cd129024e088a67cc74020bbea63b139b22514a0879"
        "8e3404ddef9519b3cd3a431b302b0a6df25f14374fe1356d6d51c245e485b576625e7ec6f44c42e9a637ed6b"
        "0bff5cb6f406b7edee386bfb5a899fa5ae9f24117c4b1fe649286651ece65381fffffffffffffffe");
    Bytes prime = pMinusOne;
    // p - 1 ends in fe, so adding one changes only the last byte.
    prime.back() = 0xff;
    // Zero and p give the secret 0 and one gives 1, whatever the private key is. The last key is
    // one byte longer than the group's size.
    const struct {
        const char* name;
        Bytes key;
    } cases[] = {
        {"empty", {}},      {"zero", Bytes(kGroupBytes, 0)},
        {"one", hex("01")}, {"p - 1", pMinusOne},
        {"p", prime},       {"too long", Bytes(kGroupBytes + 1, 0x01)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(a.sharedSecret(c.key), SecureStorageError);
    }
    // 2 is the smallest key that must pass, which pins the lower edge of the accepted range.
    EXPECT_NO_THROW(a.sharedSecret(hex("02")));
}

TEST(SecretServiceCryptoTest, HkdfWithoutSaltOrInfoMatchesTheRfc) {
    // RFC 5869, test case 3 (zero-length salt and info).
    const SecretBytes okm = hkdfSha256(Bytes(22, 0x0b), 42);
    // 42 bytes take two SHA-256 outputs, 32 + 10, so joining blocks and cutting the last one are
    // covered too.
    EXPECT_EQ(hexOf(okm.span()),
              "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a9"
              "6c8");
}

TEST(SecretServiceCryptoTest, AesCbcPadsWithPkcs7AndRoundTrips) {
    const Bytes key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes iv = hex("000102030405060708090a0b0c0d0e0f");
    const Bytes plain = hex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc119"
        "1a0a52eff69f2445df4f9b17ad2b417be66c3710");
    // The four blocks of SP 800-38A F.2.1, then a whole block of padding.
    const Bytes cipher = aes128CbcEncrypt(key, iv, plain);
    EXPECT_EQ(hexOf(cipher),
              "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b71"
              "16e69e222295163ff1caa1681fac09120eca307586e1a78cb82807230e1321d3fae00d18cc2012");
    EXPECT_EQ(hexOf(aes128CbcDecrypt(key, iv, cipher).span()), hexOf(plain));

    const std::string text = "Velquin";
    const Bytes shortPlain(text.begin(), text.end());
    const Bytes shortCipher = aes128CbcEncrypt(key, iv, shortPlain);
    // The text has 7 bytes, so nine bytes of value 9 fill the block of 16.
    EXPECT_EQ(hexOf(shortCipher), "73c3dc0ea32715f7ef81ef7928283360");
    EXPECT_EQ(hexOf(aes128CbcDecrypt(key, iv, shortCipher).span()), hexOf(shortPlain));
    EXPECT_EQ(aes128CbcEncrypt(key, iv, {}).size(), kIvBytes);  // empty: one padding block

    Bytes badPadding = shortCipher;
    // The changed bit lies in the only block, so the whole block decrypts to something else, which
    // under this fixed key and IV does not end in valid padding.
    badPadding.back() ^= 0x01;
    // Encryption gives at least one whole block even for empty input, so neither an empty text nor
    // one of 15 bytes can be its output.
    const struct {
        const char* name;
        Bytes cipher;
    } broken[] = {
        {"empty", {}},
        {"no whole block", Bytes(shortCipher.begin(), shortCipher.end() - 1)},
        {"wrong padding", badPadding},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(aes128CbcDecrypt(key, iv, c.cipher), SecureStorageError);
    }
}

TEST(SecretServiceCryptoTest, ASessionKeyEncryptsUnderAFreshIvEachTime) {
    const SessionKey key(SecretBytes(hex(kSessionKeyAB).data(), kKeyBytes));
    const std::string text = "token-\x01\xff";
    const Bytes plain(text.begin(), text.end());
    const EncryptedSecret one = key.encrypt(plain);
    const EncryptedSecret two = key.encrypt(plain);
    EXPECT_EQ(one.parameters.size(), kIvBytes);
    // The key and the plain text are the same, so only a new IV can make the results differ. Each
    // secret carries its IV in parameters and must be decrypted with that one.
    EXPECT_NE(one.parameters, two.parameters);
    EXPECT_NE(one.value, two.value);
    EXPECT_EQ(hexOf(key.decrypt(one).span()), hexOf(plain));
    EXPECT_EQ(hexOf(key.decrypt(two).span()), hexOf(plain));
}

}  // namespace
}  // namespace platform::secret_service
