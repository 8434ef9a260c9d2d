#pragma once
// The SOCKS5 exit chain: every node of the account's profile replaced by a SOCKS5 node that
// reaches the user's server through the profile's own node, kept under a hidden name.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/enum/enum_traits.h"
#include "app/models/record_support.h"
#include "base/json.h"

namespace velquin {

enum class Socks5ChainIssue { host, port, authentication };
VELQUIN_ENUM_TRAITS(Socks5ChainIssue, VELQUIN_ENUM_N(host), VELQUIN_ENUM_N(port),
                    VELQUIN_ENUM_N(authentication));

class Socks5ChainFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Socks5ChainConfig {
    bool enabled = false;
    std::string host{};
    int64_t port = 1080;
    std::string username{};
    std::string password{};

    // Throws std::invalid_argument for a value of the wrong type.
    static Socks5ChainConfig fromJson(const base::Json& json);
    base::Json toJson() const;
    Socks5ChainConfig withEnabled(bool on) const;
    // The first problem that makes the settings unusable, or nothing.
    std::optional<Socks5ChainIssue> issue() const;
    // Settings that could not be read: enabled and unusable, so the chain fails closed and
    // every node rejects instead of going out unchained.
    static Socks5ChainConfig unreadable();
    bool operator==(const Socks5ChainConfig&) const = default;
};
VELQUIN_RECORD(Socks5ChainConfig, enabled, host, port, username, password)

// Decodes stored settings; Socks5ChainFormatError "Invalid saved SOCKS5 chain settings" when
// the text cannot be read.
Socks5ChainConfig decodeSocks5Chain(const std::string& stored);

// Rewrites the configuration's "proxies" in place when the chain is enabled. Without the
// plan's permission or with unusable settings every node becomes a rejecting node. Throws
// Socks5ChainFormatError when there are no nodes or there are proxy providers.
void applySocks5Chain(base::Json& config, const Socks5ChainConfig& chain, bool allowed);

}  // namespace velquin
