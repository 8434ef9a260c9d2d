// Which roots a store made of the system's and a client's own trusts, checked by verifying
// certificates against it; the certificates are made here.

#include "app/common/net/trust_anchors.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/testing/scoped_temp_dir.h"

namespace velquin::net {
namespace {

namespace fs = std::filesystem;

struct FreeKey {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct FreeCert {
    void operator()(X509* c) const { X509_free(c); }
};
struct FreeStore {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
using Key = std::unique_ptr<EVP_PKEY, FreeKey>;
using Cert = std::unique_ptr<X509, FreeCert>;
using Store = std::unique_ptr<X509_STORE, FreeStore>;

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A root, or a server certificate issued by `issuer`.
struct Party {
    Key key{EVP_EC_gen("P-256")};
    Cert cert;
};

Party makeParty(const std::string& name, const Party* issuer) {
    Party p;
    p.cert.reset(X509_new());
    X509* c = p.cert.get();
    X509_set_version(c, 2);
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial++);
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 86400);
    X509_set_pubkey(c, p.key.get());
    X509_NAME_add_entry_by_txt(X509_get_subject_name(c), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
    X509* signer = issuer ? issuer->cert.get() : c;
    X509_set_issuer_name(c, X509_get_subject_name(signer));
    addExtension(c, signer, NID_basic_constraints,
                 issuer ? "critical,CA:FALSE" : "critical,CA:TRUE");
    if (!issuer)
        addExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    X509_sign(c, issuer ? issuer->key.get() : p.key.get(), EVP_sha256());
    return p;
}

std::string pemOf(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(n));
    BIO_free(bio);
    return pem;
}

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Into a folder as `openssl rehash` would link it.
void putHashed(const fs::path& dir, X509* root) {
    char name[16];
    std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(root));
    write(dir / name, pemOf(root));
}

bool verifies(X509_STORE* store, X509* leaf) {
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, store, leaf, nullptr);
    const bool ok = X509_verify_cert(ctx) == 1;
    X509_STORE_CTX_free(ctx);
    return ok;
}

class TrustAnchorsTest : public ::testing::Test {
protected:
    TrustAnchorsTest() { fs::create_directories(certs_); }

    base::ScopedTempDir temp_{"velquin-trust"};
    const fs::path certs_ = temp_.path() / "certs";
    Party rootA_ = makeParty("Root A", nullptr);
    Party rootB_ = makeParty("Root B", nullptr);
    Party rootC_ = makeParty("Root C", nullptr);
    Party serverA_ = makeParty("server.a.test", &rootA_);
    Party serverB_ = makeParty("server.b.test", &rootB_);
    Party serverC_ = makeParty("server.c.test", &rootC_);
};

TEST_F(TrustAnchorsTest, TheSystemsRootsAreLookedUpInTheBundlesHashedFolderOrReadFromTheBundle) {
    struct Case {
        const char* what;
        bool bundleInFolder;
        bool hashedFolder;
        bool bundle;
        bool looksUp;
    };
    const Case cases[] = {
        {"bundle in its hashed folder", true, true, true, true},
        {"hashed folder without a bundle", true, true, false, true},
        {"bundle kept elsewhere", false, true, true, false},
        {"folder without hash names", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(certs_);
        fs::create_directories(certs_);
        const fs::path elsewhere = temp_.path() / "elsewhere.crt";
        const fs::path bundle = c.bundleInFolder ? certs_ / "ca-certificates.crt" : elsewhere;
        // The folder holds A; the bundle holds A as well, and B when it is kept elsewhere.
        if (c.hashedFolder)
            putHashed(certs_, rootA_.cert.get());
        else
            write(certs_ / "root-a.pem", pemOf(rootA_.cert.get()));
        if (c.bundle)
            write(bundle,
                  pemOf(rootA_.cert.get()) + (c.bundleInFolder ? "" : pemOf(rootB_.cert.get())));

        SystemRoots system({bundle.string(), certs_.string()});
        EXPECT_EQ(system.looksUp(), c.looksUp);
        EXPECT_EQ(system.parsedCount(), c.looksUp ? 0u : c.bundleInFolder ? 1u : 2u);
        Store store(makeTrustStore(system, nullptr));
        EXPECT_TRUE(verifies(store.get(), serverA_.cert.get()));
        EXPECT_EQ(verifies(store.get(), serverB_.cert.get()), !c.bundleInFolder);
        EXPECT_FALSE(verifies(store.get(), serverC_.cert.get()));
    }
}

TEST_F(TrustAnchorsTest, AClientsOwnRootsAreTrustedAndThoseTheBundleHoldsAreLeftToTheSystem) {
    putHashed(certs_, rootA_.cert.get());
    const std::string bundleText = pemOf(rootA_.cert.get());
    write(certs_ / "ca-certificates.crt", bundleText);
    SystemRoots system({(certs_ / "ca-certificates.crt").string(), certs_.string()});
    ASSERT_TRUE(system.looksUp());

    // The bundle again with other line ends, a root of the client's own, and a block that
    // does not read: only the client's root is parsed.
    std::string again;
    for (char ch : bundleText)
        again += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const std::string garbled =
        "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n";
    ExtraRoots extra(again + garbled + pemOf(rootC_.cert.get()), system);
    EXPECT_EQ(extra.parsedCount(), 1u);

    Store store(makeTrustStore(system, &extra));
    EXPECT_TRUE(verifies(store.get(), serverA_.cert.get()));
    EXPECT_TRUE(verifies(store.get(), serverC_.cert.get()));
    EXPECT_FALSE(verifies(store.get(), serverB_.cert.get()));

    // Without the system's folder the same text trusts only the client's root.
    SystemRoots none({"", ""});
    ExtraRoots alone(pemOf(rootC_.cert.get()), none);
    Store own(makeTrustStore(none, &alone));
    EXPECT_TRUE(verifies(own.get(), serverC_.cert.get()));
    EXPECT_FALSE(verifies(own.get(), serverA_.cert.get()));
}

TEST(PemDigestsTest, TheSameCertificateGivesTheSameDigestHoweverItIsWrapped) {
    const std::string body = "MIIBszCCAVmgAwIBAgIB\nATAKBggqhkjOPQQDAjAR\n";
    const auto digests = pemCertificateDigests(
        "junk\n-----BEGIN CERTIFICATE-----\n" + body + "-----END CERTIFICATE-----\n" +
        "-----BEGIN CERTIFICATE-----\r\nMIIBszCCAVmgAwIBAgIBATAKBggq\r\nhkjOPQQDAjAR\r\n"
        "-----END CERTIFICATE-----\n-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"
        "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIBAg==\n-----END CERTIFICATE-----\n"
        "-----BEGIN CERTIFICATE-----\ncut off");
    ASSERT_EQ(digests.size(), 3u);
    EXPECT_EQ(digests[0], digests[1]);
    EXPECT_NE(digests[0], digests[2]);
}

}  // namespace
}  // namespace velquin::net
