#include "app/models/socks5_chain.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QUrl>
#include <cmath>
#include <set>

#include "base/strings.h"

namespace velquin {

namespace {

std::string withoutBrackets(std::string s) {
    std::erase(s, '[');
    std::erase(s, ']');
    return s;
}

std::string text(const base::Json& json, const char* key) {
    const base::Json* v = base::findMember(json, key);
    if (!v || v->is_null())
        return {};
    if (!v->is_string())
        throw std::invalid_argument(std::string("SOCKS5 chain ") + key + " is not a text");
    return v->get<std::string>();
}

}  // namespace

Socks5ChainConfig Socks5ChainConfig::fromJson(const base::Json& json) {
    if (!json.is_object())
        throw std::invalid_argument("SOCKS5 chain settings are not an object");
    Socks5ChainConfig c;
    const base::Json* enabled = base::findMember(json, "enabled");
    c.enabled = enabled && *enabled == true;
    c.host = text(json, "host");
    if (const base::Json* port = base::findMember(json, "port"); port && !port->is_null()) {
        if (port->is_number_integer() || port->is_number_unsigned()) {
            auto v = base::asInt(*port);
            if (!v)
                throw std::invalid_argument("SOCKS5 chain port is out of range");
            c.port = *v;
        } else if (port->is_number_float()) {
            double d = std::trunc(port->get<double>());
            if (!std::isfinite(d) || std::abs(d) > 9.2e18)
                throw std::invalid_argument("SOCKS5 chain port is out of range");
            c.port = static_cast<int64_t>(d);
        } else {
            throw std::invalid_argument("SOCKS5 chain port is not a number");
        }
    }
    c.username = text(json, "username");
    c.password = text(json, "password");
    return c;
}

base::Json Socks5ChainConfig::toJson() const {
    return {{"enabled", enabled},
            {"host", host},
            {"port", port},
            {"username", username},
            {"password", password}};
}

Socks5ChainConfig Socks5ChainConfig::withEnabled(bool on) const {
    Socks5ChainConfig c = *this;
    c.enabled = on;
    return c;
}

Socks5ChainConfig Socks5ChainConfig::unreadable() {
    Socks5ChainConfig c;
    c.enabled = true;
    c.port = 0;
    return c;
}

std::optional<Socks5ChainIssue> Socks5ChainConfig::issue() const {
    if (port < 1 || port > 65535)
        return Socks5ChainIssue::port;
    std::string h(base::trimAscii(host));
    if (h.empty())
        return Socks5ChainIssue::host;
    for (char c : h)
        if (base::isAsciiSpace(c) || c == '/' || c == '@' || c == '?' || c == '#')
            return Socks5ChainIssue::host;
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(withoutBrackets(h)))) {
        QUrl url(QString::fromStdString("socks5://" + h + ":" + std::to_string(port)),
                 QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
            !url.path().isEmpty() ||
            withoutBrackets(url.host().toStdString()) != base::toLowerAscii(withoutBrackets(h)))
            return Socks5ChainIssue::host;
    }
    bool noUser = username.empty();
    bool noPassword = password.empty();
    if (noUser != noPassword || username.size() >= 256 || password.size() >= 256)
        return Socks5ChainIssue::authentication;
    return std::nullopt;
}

Socks5ChainConfig decodeSocks5Chain(const std::string& stored) {
    try {
        base::Json json = base::parseJson(stored);
        if (!json.is_object())
            throw std::invalid_argument("not an object");
        return Socks5ChainConfig::fromJson(json);
    } catch (const std::exception&) {
        throw Socks5ChainFormatError("Invalid saved SOCKS5 chain settings");
    }
}

void applySocks5Chain(base::Json& config, const Socks5ChainConfig& chain, bool allowed) {
    if (!chain.enabled)
        return;
    const char* kNoNodes = "SOCKS5 chain requires platform node proxies";
    base::Json* proxies =
        config.is_object() && config.contains("proxies") ? &config["proxies"] : nullptr;
    if (!proxies || !proxies->is_array() || proxies->empty())
        throw Socks5ChainFormatError(kNoNodes);
    if (const base::Json* providers = base::findMember(config, "proxy-providers");
        providers && providers->is_object() && !providers->empty())
        throw Socks5ChainFormatError(kNoNodes);
    bool rejectAll = !(allowed && !chain.issue());

    auto nameOf = [](const base::Json& entry) -> std::string {
        if (!entry.is_object())
            throw Socks5ChainFormatError("proxy entry is not a map");
        auto name = base::getString(entry, "name");
        if (!name)
            throw Socks5ChainFormatError("proxy entry without a name");
        return *name;
    };
    std::set<std::string> inUse;
    for (const auto& entry : *proxies)
        inUse.insert(nameOf(entry));
    if (const base::Json* groups = base::findMember(config, "proxy-groups");
        groups && groups->is_array())
        for (const auto& entry : *groups)
            inUse.insert(nameOf(entry));

    std::string server = withoutBrackets(std::string(base::trimAscii(chain.host)));
    base::Json replaced = base::Json::array();
    base::Json hiddenList = base::Json::array();
    for (const auto& entry : *proxies) {
        std::string name = nameOf(entry);
        if (rejectAll) {
            replaced.push_back({{"name", name}, {"type", "reject"}});
            continue;
        }
        std::string hidden =
            "__velquin_chain_" +
            QCryptographicHash::hash(QByteArray::fromStdString(name), QCryptographicHash::Sha256)
                .toHex()
                .toStdString();
        while (inUse.contains(hidden))
            hidden += '_';
        inUse.insert(hidden);
        base::Json copy = entry;
        copy["name"] = hidden;
        hiddenList.push_back(std::move(copy));
        base::Json node = {{"name", name},
                           {"type", "socks5"},
                           {"server", server},
                           {"port", chain.port},
                           {"udp", false}};
        if (!chain.username.empty())
            node["username"] = chain.username;
        if (!chain.password.empty())
            node["password"] = chain.password;
        node["dialer-proxy"] = hidden;
        replaced.push_back(std::move(node));
    }
    for (auto& h : hiddenList)
        replaced.push_back(std::move(h));
    *proxies = std::move(replaced);
}

}  // namespace velquin
