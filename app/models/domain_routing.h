#pragma once
// Domain routing: the account's list of domains sent directly or through the current line,
// turned into core rules placed ahead of every other rule.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/enum/enum_traits.h"
#include "app/models/record_support.h"
#include "base/json.h"

namespace velquin {

enum class DomainRoute { direct, proxy };
VELQUIN_ENUM_TRAITS(DomainRoute, VELQUIN_ENUM_N(direct), VELQUIN_ENUM_N(proxy));

inline constexpr std::size_t kMaxDomainRoutes = 100;

using DomainRoutes = OrderedMap<std::string, DomainRoute>;

// What the build takes: the subscription's expiry (seconds since the epoch) and the routes.
struct DomainRoutingPatch {
    std::optional<int64_t> expiresAt{};
    DomainRoutes routes{};
    bool operator==(const DomainRoutingPatch&) const = default;
};
VELQUIN_RECORD(DomainRoutingPatch, expiresAt, routes)

// The canonical routing key ("example.com", "*.example.com"), or nothing for no valid domain.
std::optional<std::string> normalizeRoutingDomain(std::string_view text);

// The stored JSON object read as routes: its first 100 entries, keeping those whose key is
// canonical and whose value is "direct" or "proxy". Throws base::JsonError when the text is
// no JSON object.
DomainRoutes decodeDomainRoutes(std::string_view stored);
std::string encodeDomainRoutes(const DomainRoutes& routes);

// The rule lines, longest suffix first; proxy routes go to the first visible select group of
// the configuration, or are rejected when there is none usable.
std::vector<std::string> domainRoutingRules(const DomainRoutes& routes, const base::Json& config);

// The first line of the configuration text that carries domain-routing rules.
std::string domainRoutingHeader(std::size_t ruleCount, int64_t expiresAt);

}  // namespace velquin
