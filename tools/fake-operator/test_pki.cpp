/*
 * Builds a certificate chain in memory: a self-signed authority, then a server certificate signed
 * by it, returned as PEM text with the server's private key. Each certificate starts in newCert,
 * gets its issuer and extensions, and is signed last, since the signature covers all of these. The
 * authority's own key is freed at the end and isn't part of the result.
 */
#include "tools/fake-operator/test_pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace velquin::fake {
namespace {

EVP_PKEY* newKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr)
        throw std::runtime_error("key generation failed");
    return key;
}

// The context carries issuer and subject because values such as "hash" and "keyid" are computed
// from those certificates. X509_add_ext stores a copy, so the extension is freed here.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (ext == nullptr)
        throw std::runtime_error("certificate extension failed");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509* newCert(EVP_PKEY* key, const std::string& cn, long serial) {
    X509* cert = X509_new();
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Starting an hour in the past tolerates a peer whose clock runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    return cert;
}

std::string pemOf(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<size_t>(n));
    BIO_free(bio);
    return out;
}

std::string pemOf(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<size_t>(n));
    BIO_free(bio);
    return out;
}

}  // namespace

TestPki makeTestPki(const std::vector<std::string>& dnsNames) {
    EVP_PKEY* caKey = newKey();
    X509* ca = newCert(caKey, "Velquin Test CA", 1);
    X509_set_issuer_name(ca, X509_get_subject_name(ca));
    addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Must be in place before the server certificate is built, whose "keyid" extension copies this
    // identifier from the authority.
    addExtension(ca, ca, NID_subject_key_identifier, "hash");
    X509_sign(ca, caKey, EVP_sha256());

    EVP_PKEY* key = newKey();
    X509* cert = newCert(key, dnsNames.empty() ? "localhost" : dnsNames.front(), 2);
    X509_set_issuer_name(cert, X509_get_subject_name(ca));
    // The names a and b become "DNS:a,DNS:b". Clients match the host against this list, so every
    // name goes in, including the first, which is also the CN.
    std::string san;
    for (const auto& n : dnsNames)
        san += (san.empty() ? "DNS:" : ",DNS:") + n;
    addExtension(cert, ca, NID_subject_alt_name, san);
    addExtension(cert, ca, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert, ca, NID_ext_key_usage, "serverAuth");
    addExtension(cert, ca, NID_authority_key_identifier, "keyid");
    X509_sign(cert, caKey, EVP_sha256());

    TestPki pki{pemOf(ca), pemOf(cert), pemOf(key)};
    X509_free(cert);
    X509_free(ca);
    EVP_PKEY_free(key);
    EVP_PKEY_free(caKey);
    return pki;
}

}  // namespace velquin::fake
