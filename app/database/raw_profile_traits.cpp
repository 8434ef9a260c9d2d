/*
 * Supplies the label and overrides handling for raw profile rows: realLabel falls back to
 * defaultLabel, which takes the host from webUrlHost or else the id, and a rename rewrites the
 * overrides JSON text.
 */
#include "app/database/raw_profile_traits.h"

#include <QUrl>

#include "app/common/util/string.h"

namespace velquin::db {

std::optional<std::string> webUrlHost(const std::string& url) {
    // StrictMode makes QUrl reject malformed text instead of repairing it, so such a url yields no
    // host and the label becomes the id.
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != "http" && scheme != "https" && scheme != "ftp") ||
        u.host().isEmpty()) {
        return std::nullopt;
    }
    return u.host().toStdString();
}

std::string RawProfileTraits::defaultLabel(const RawProfile& p) {
    return webUrlHost(p.url).value_or(std::to_string(p.id));
}

std::string RawProfileTraits::realLabel(const RawProfile& p) {
    std::string l = trimmed(p.label);
    return l.empty() ? trimmed(defaultLabel(p)) : l;
}

RawProfile RawProfileTraits::withRenamedProxyProvider(RawProfile p, const std::string& oldName,
                                                      const std::string& newName) {
    // Absent, unparsable or non-object overrides, or a map without oldName, return p untouched;
    // the text is dumped anew only when a key really changes.
    if (!p.overrides) {
        return p;
    }
    auto json = base::tryParseJson(*p.overrides);
    if (!json || !json->is_object()) {
        return p;
    }
    const base::Json* providers = base::findMember(*json, "proxy-providers");
    if (providers == nullptr || !providers->is_object() || !providers->contains(oldName)) {
        return p;
    }
    // A JSON object's key cannot be edited, so the map is rebuilt entry by entry with the values
    // unchanged.
    base::Json renamed = base::Json::object();
    for (auto it = providers->begin(); it != providers->end(); ++it) {
        renamed[it.key() == oldName ? newName : it.key()] = it.value();
    }
    (*json)["proxy-providers"] = std::move(renamed);
    p.overrides = base::dumpCompact(*json);
    return p;
}

}  // namespace velquin::db
