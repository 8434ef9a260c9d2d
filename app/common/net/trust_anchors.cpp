#include "app/common/net/trust_anchors.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace velquin::net {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";

// Calls `each(label, block)` for every PEM block in `pem`, the block from its BEGIN line to the
// end of its END line.
template <class Each>
void forEachPemBlock(std::string_view pem, Each&& each) {
    size_t at = 0;
    while ((at = pem.find(kBegin, at)) != std::string_view::npos) {
        const size_t labelAt = at + kBegin.size();
        const size_t labelEnd = pem.find(kDashes, labelAt);
        if (labelEnd == std::string_view::npos)
            return;
        const std::string_view label = pem.substr(labelAt, labelEnd - labelAt);
        const size_t end = pem.find(kEnd, labelEnd);
        if (end == std::string_view::npos)
            return;
        const size_t endLine = pem.find(kDashes, end + kEnd.size());
        if (endLine == std::string_view::npos)
            return;
        const size_t stop = endLine + kDashes.size();
        each(label, pem.substr(at, stop - at),
             pem.substr(labelEnd + kDashes.size(), end - labelEnd - kDashes.size()));
        at = stop;
    }
}

// The base64 text of a block without its line breaks: the same certificate gives the same text
// however its file wraps it.
PemDigest bodyDigest(std::string_view body) {
    std::string text;
    text.reserve(body.size());
    for (char c : body) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            text.push_back(c);
    }
    return digestOf(text);
}

X509* parseBlock(std::string_view block) {
    BIO* bio = BIO_new_mem_buf(block.data(), static_cast<int>(block.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return cert;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::string text(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// Whether `name` is a subject hash and a number, as `openssl rehash` names the roots it links.
bool isHashName(const std::string& name) {
    if (name.size() < 10 || name[8] != '.')
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (i < 8 ? !std::isxdigit(c) : i > 8 && !std::isdigit(c))
            return false;
    }
    return true;
}

bool isHashedDirectory(const std::string& directory) {
    std::error_code ec;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        if (isHashName(it->path().filename().string()))
            return true;
    }
    return false;
}

}  // namespace

PemDigest digestOf(std::string_view text) {
    PemDigest digest{};
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr);
    return digest;
}

std::vector<PemDigest> pemCertificateDigests(std::string_view pem) {
    std::vector<PemDigest> digests;
    forEachPemBlock(pem, [&](std::string_view label, std::string_view, std::string_view body) {
        if (label == "CERTIFICATE")
            digests.push_back(bodyDigest(body));
    });
    return digests;
}

TrustLocations curlTrustLocations() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return {info->cainfo != nullptr ? info->cainfo : "",
            info->capath != nullptr ? info->capath : ""};
}

SystemRoots::SystemRoots(const TrustLocations& at) : directory_(at.directory) {
    std::error_code ec;
    const bool hasBundle = !at.bundle.empty() && fs::is_regular_file(at.bundle, ec);
    const bool hashed = !at.directory.empty() && isHashedDirectory(at.directory);
    // The bundle's own folder is filled from the same roots as the bundle; a bundle kept
    // elsewhere may hold others, and is read as it is.
    lookUp_ = hashed &&
              (!hasBundle || fs::equivalent(fs::path(at.bundle).parent_path(), at.directory, ec));
    if (!hasBundle)
        return;
    const std::string text = readFile(at.bundle);
    for (const PemDigest& d : pemCertificateDigests(text))
        inBundle_.insert(d);
    if (lookUp_)
        return;
    // As curl reads it: every certificate the file holds, past any it cannot read.
    X509_STORE* file = X509_STORE_new();
    X509_STORE_load_file(file, at.bundle.c_str());
    STACK_OF(X509)* certs = X509_STORE_get1_all_certs(file);
    for (int i = 0; certs != nullptr && i < sk_X509_num(certs); ++i) {
        X509* cert = sk_X509_value(certs, i);
        X509_up_ref(cert);
        parsed_.push_back(cert);
    }
    sk_X509_pop_free(certs, X509_free);
    X509_STORE_free(file);
    ERR_clear_error();
}

SystemRoots::~SystemRoots() {
    for (X509* cert : parsed_)
        X509_free(cert);
}

void SystemRoots::addTo(X509_STORE* store) const {
    for (X509* cert : parsed_)
        X509_STORE_add_cert(store, cert);
    if (!directory_.empty())
        X509_STORE_load_path(store, directory_.c_str());
    ERR_clear_error();
}

ExtraRoots::ExtraRoots(std::string_view pem, const SystemRoots& system) {
    forEachPemBlock(pem,
                    [&](std::string_view label, std::string_view block, std::string_view body) {
                        if (label == "CERTIFICATE" && system.holds(bodyDigest(body)))
                            return;
                        if (X509* cert = parseBlock(block))
                            parsed_.push_back(cert);
                    });
    ERR_clear_error();
}

ExtraRoots::~ExtraRoots() {
    for (X509* cert : parsed_)
        X509_free(cert);
}

void ExtraRoots::addTo(X509_STORE* store) const {
    for (X509* cert : parsed_)
        X509_STORE_add_cert(store, cert);
    ERR_clear_error();
}

X509_STORE* makeTrustStore(const SystemRoots& system, const ExtraRoots* extra) {
    X509_STORE* store = X509_STORE_new();
    system.addTo(store);
    if (extra != nullptr)
        extra->addTo(store);
    X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    return store;
}

}  // namespace velquin::net
