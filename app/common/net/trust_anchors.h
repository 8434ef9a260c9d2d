#pragma once
// The roots secure connections are verified against: the system's and those a client adds.
// Where the system keeps its roots in a hashed directory that also holds its bundle (Debian's
// /etc/ssl/certs, which update-ca-certificates fills with both), a root is read from there when
// a chain needs it: the whole bundle (150 roots, tens of milliseconds and about a megabyte
// parsed) is never parsed. A client's own roots that the bundle already holds are left to that
// look-up; the rest are parsed once for every client that adds the same text.

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

typedef struct x509_st X509;
typedef struct x509_store_st X509_STORE;

namespace velquin::net {

struct TrustLocations {
    std::string bundle;     // a PEM file of roots
    std::string directory;  // roots under their subject hash ("1a2b3c4d.0"); may be empty
};

// Where curl itself would look.
TrustLocations curlTrustLocations();

using PemDigest = std::array<unsigned char, 32>;

class SystemRoots {
public:
    explicit SystemRoots(const TrustLocations& at);
    ~SystemRoots();
    SystemRoots(const SystemRoots&) = delete;
    SystemRoots& operator=(const SystemRoots&) = delete;

    // Whether roots are looked up in the directory as chains need them (none parsed ahead).
    bool looksUp() const { return lookUp_; }
    // The roots parsed ahead (none when they are looked up).
    size_t parsedCount() const { return parsed_.size(); }
    // Whether the bundle holds the certificate of this PEM block.
    bool holds(const PemDigest& block) const { return inBundle_.count(block) != 0; }
    // Puts the system's roots into `store`.
    void addTo(X509_STORE* store) const;

private:
    std::string directory_;
    bool lookUp_ = false;
    std::vector<X509*> parsed_;
    std::set<PemDigest> inBundle_;
};

// A client's own roots, less those the system already trusts.
class ExtraRoots {
public:
    ExtraRoots(std::string_view pem, const SystemRoots& system);
    ~ExtraRoots();
    ExtraRoots(const ExtraRoots&) = delete;
    ExtraRoots& operator=(const ExtraRoots&) = delete;

    size_t parsedCount() const { return parsed_.size(); }
    void addTo(X509_STORE* store) const;

private:
    std::vector<X509*> parsed_;
};

// A store of the system's roots and `extra` (may be null), with the flags curl sets on the
// stores it fills. The caller owns it.
X509_STORE* makeTrustStore(const SystemRoots& system, const ExtraRoots* extra);

// The digest of each certificate block in `pem`, in order, by the block's base64 text.
std::vector<PemDigest> pemCertificateDigests(std::string_view pem);
// SHA-256 of `text`.
PemDigest digestOf(std::string_view text);

}  // namespace velquin::net
