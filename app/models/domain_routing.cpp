#include "app/models/domain_routing.h"

#include <algorithm>

#include "base/strings.h"

namespace velquin {

namespace {

bool validLabel(std::string_view label) {
    if (label.empty() || label.size() > 63)
        return false;
    auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    if (!alnum(label.front()) || !alnum(label.back()))
        return false;
    return std::all_of(label.begin(), label.end(), [&](char c) { return alnum(c) || c == '-'; });
}

}  // namespace

std::optional<std::string> normalizeRoutingDomain(std::string_view text) {
    std::string key = base::toLowerAscii(base::trimAscii(text));
    if (!key.empty() && key.back() == '.')
        key.pop_back();
    std::string_view checked = key;
    if (checked.starts_with("*."))
        checked.remove_prefix(2);
    if (checked.size() >= 254)
        return std::nullopt;
    std::vector<std::string_view> labels;
    size_t start = 0;
    while (true) {
        size_t dot = checked.find('.', start);
        labels.push_back(checked.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (labels.size() < 2)
        return std::nullopt;
    const auto& last = labels.back();
    if (!last.empty() &&
        std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    if (!std::all_of(labels.begin(), labels.end(), validLabel))
        return std::nullopt;
    return key;
}

DomainRoutes decodeDomainRoutes(std::string_view stored) {
    base::Json json = base::parseJson(stored);
    if (!json.is_object())
        throw base::JsonError("stored domain routes are not an object");
    DomainRoutes routes;
    std::size_t seen = 0;
    for (auto it = json.begin(); it != json.end() && seen < kMaxDomainRoutes; ++it, ++seen) {
        if (!it.value().is_string())
            continue;
        auto route = enumFromWordOpt<DomainRoute>(it.value().get_ref<const std::string&>());
        if (!route || normalizeRoutingDomain(it.key()) != it.key())
            continue;
        routes.set(it.key(), *route);
    }
    return routes;
}

std::string encodeDomainRoutes(const DomainRoutes& routes) {
    base::Json json = base::Json::object();
    for (const auto& [key, route] : routes)
        json[key] = std::string(enumWord(route));
    return base::dumpCompact(json);
}

std::vector<std::string> domainRoutingRules(const DomainRoutes& routes, const base::Json& config) {
    if (routes.empty())
        return {};
    std::string target = "REJECT";
    if (const base::Json* groups = base::findMember(config, "proxy-groups");
        groups && groups->is_array()) {
        for (const auto& group : *groups) {
            if (!group.is_object())
                continue;
            const base::Json* type = base::findMember(group, "type");
            const base::Json* hidden = base::findMember(group, "hidden");
            if (!type || *type != "select" || (hidden && *hidden == true))
                continue;
            auto name = base::getString(group, "name");
            if (name && !name->empty() && name->find(',') == std::string::npos)
                target = *name;
            break;
        }
    }
    std::vector<std::pair<std::string, DomainRoute>> sorted(routes.begin(), routes.end());
    auto suffixLength = [](const std::string& key) {
        return key.starts_with("*.") ? key.size() - 2 : key.size();
    };
    std::sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
        auto la = suffixLength(a.first);
        auto lb = suffixLength(b.first);
        return la != lb ? la > lb : a.first < b.first;
    });
    std::vector<std::string> lines;
    lines.reserve(sorted.size());
    for (const auto& [key, route] : sorted) {
        std::string line = key.starts_with("*.") ? "DOMAIN-WILDCARD," : "DOMAIN-SUFFIX,";
        line += key;
        line += ',';
        line += route == DomainRoute::direct ? std::string("DIRECT") : target;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string domainRoutingHeader(std::size_t ruleCount, int64_t expiresAt) {
    return "# velquin-domain-routing: " + std::to_string(ruleCount) + " " +
           std::to_string(expiresAt) + "\n";
}

}  // namespace velquin
