/*
 * Converts a profile to and from JSON, renders it as text, hashes it and picks the label to show.
 * toJson and fromJson share their key names, so a key renamed in one must be renamed in the other.
 * Reading goes mostly through optText and optInt, which treat a missing key and null alike and
 * reject a wrong type; fromJson adds the checks for required fields. hashValue builds on toString,
 * and realLabel falls back to defaultLabel.
 */
#include "app/models/profile.h"

#include <QUrl>

#include "app/common/util/string.h"
#include "base/json.h"

namespace velquin {
namespace {

// Missing and null both give nullopt, so the caller decides whether the field is required. An
// empty string is a value and is kept.
std::optional<std::string> optText(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        throwTypeError(key, "String", *it);
    }
    return it->get<std::string>();
}

std::optional<int64_t> optInt(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) {
        return std::nullopt;
    }
    if (it->is_number_integer()) {
        return it->get<int64_t>();
    }
    // A fraction is cut toward zero: 3.9 reads as 3 and -3.9 as -3.
    if (it->is_number_float()) {
        return static_cast<int64_t>(it->get<double>());
    }
    throwTypeError(key, "int", *it);
}

}  // namespace

// The type is chosen before url is moved into the record, because its content can't be relied on
// after the move. An absent label becomes empty, which makes realLabel use the default label.
Profile Profile::normal(int64_t id, std::optional<std::string> label, std::string url) {
    Profile p;
    p.id = id;
    p.type = url.empty() ? ProfileType::file : ProfileType::url;
    p.label = label.value_or("");
    p.url = std::move(url);
    return p;
}

// Absent optionals are written as null instead of being dropped, so the set of top-level keys is
// the same for each profile. Unlike toString, this form includes the age secret key.
Json Profile::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["type"] = std::string(enumWord(type));
    j["label"] = label;
    j["currentGroupName"] = currentGroupName ? Json(*currentGroupName) : Json(nullptr);
    j["url"] = url;
    j["ageSecretKey"] = ageSecretKey;
    j["lastUpdateDate"] = lastUpdateDate
                              ? Json(lastUpdateDate->toString(Qt::ISODateWithMs).toStdString())
                              : Json(nullptr);
    // The default of 24 hours is written as 86400000000.
    j["autoUpdateDuration"] = static_cast<int64_t>(autoUpdateDuration.count());
    j["subscriptionInfo"] = subscriptionInfo ? velquin::toJson(*subscriptionInfo) : Json(nullptr);
    j["autoUpdate"] = autoUpdate;
    Json map = Json::object();
    for (const auto& [k, v] : selectedMap) {
        map[k] = v;
    }
    j["selectedMap"] = std::move(map);
    Json set = Json::array();
    for (const auto& s : unfoldSet) {
        set.push_back(s);
    }
    j["unfoldSet"] = std::move(set);
    j["extendType"] = std::string(enumWord(extendType));
    j["scriptId"] = scriptId ? Json(*scriptId) : Json(nullptr);
    j["matchTarget"] = matchTarget ? Json(*matchTarget) : Json(nullptr);
    j["order"] = order ? Json(*order) : Json(nullptr);
    j["overrides"] = overrides.toJson();
    return j;
}

// Throws at the first bad field, so the caller gets a whole profile or none. Missing optional keys
// keep the record's defaults, for example type file and autoUpdate true.
Profile Profile::fromJson(const Json& j) {
    if (!j.is_object()) {
        throw JsonReadError("profile: expected a JSON object");
    }
    Profile p;
    auto id = optInt(j, "id");
    // Tests presence, not value, so an id of 0 is accepted.
    if (!id) {
        throw JsonReadError("profile: missing id");
    }
    p.id = *id;
    if (auto it = j.find("type"); it != j.end()) {
        p.type = enumFromJson<ProfileType>(*it, "type");
    }
    p.label = optText(j, "label").value_or("");
    p.currentGroupName = optText(j, "currentGroupName");
    p.url = optText(j, "url").value_or("");
    p.ageSecretKey = optText(j, "ageSecretKey").value_or("");
    if (auto d = optText(j, "lastUpdateDate")) {
        QDateTime t = QDateTime::fromString(QString::fromStdString(*d), Qt::ISODateWithMs);
        if (!t.isValid()) {
            throw JsonReadError("profile: invalid lastUpdateDate " + *d);
        }
        p.lastUpdateDate = t;
    }
    auto duration = optInt(j, "autoUpdateDuration");
    // The record has a default of its own, but it is not used here: a missing or null duration is
    // an error.
    if (!duration) {
        throw JsonReadError("profile: missing autoUpdateDuration");
    }
    p.autoUpdateDuration = std::chrono::microseconds(*duration);
    if (auto it = j.find("subscriptionInfo"); it != j.end() && !it->is_null()) {
        p.subscriptionInfo = subscriptionInfoFromJson(*it);
    }
    if (auto it = j.find("autoUpdate"); it != j.end()) {
        // Null is an error here, while the map and the list below take null as missing.
        if (!it->is_boolean()) {
            throwTypeError("autoUpdate", "bool", *it);
        }
        p.autoUpdate = it->get<bool>();
    }
    if (auto it = j.find("selectedMap"); it != j.end() && !it->is_null()) {
        if (!it->is_object()) {
            throwTypeError("selectedMap", "Map", *it);
        }
        for (auto e = it->begin(); e != it->end(); ++e) {
            // The error names the inner key, so the bad entry can be found in a large map.
            if (!e.value().is_string()) {
                throwTypeError(e.key(), "String", e.value());
            }
            p.selectedMap.set(e.key(), e.value().get<std::string>());
        }
    }
    if (auto it = j.find("unfoldSet"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) {
            throwTypeError("unfoldSet", "List", *it);
        }
        for (const auto& e : *it) {
            if (!e.is_string()) {
                throwTypeError("unfoldSet", "String", e);
            }
            p.unfoldSet.insert(e.get<std::string>());
        }
    }
    if (auto it = j.find("extendType"); it != j.end()) {
        p.extendType = enumFromJson<ExtendType>(*it, "extendType");
    }
    p.scriptId = optInt(j, "scriptId");
    p.matchTarget = optText(j, "matchTarget");
    p.order = optInt(j, "order");
    if (auto it = j.find("overrides"); it != j.end() && !it->is_null()) {
        p.overrides = ProfileOverrides::safeFromJson(*it);
    }
    return p;
}

std::string toString(const Profile& p) {
    auto opt = [](const auto& v) -> std::string {
        if (!v) {
            return "null";
        }
        // The branch must be chosen at compile time, because std::to_string has no overload for
        // strings and the numeric branch would not compile for them.
        if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, std::string>) {
            return *v;
        } else {
            return std::to_string(*v);
        }
    };
    std::string selected;
    for (const auto& [k, v] : p.selectedMap) {
        selected += (selected.empty() ? "" : ", ") + k + ": " + v;
    }
    std::string unfold;
    for (const auto& s : p.unfoldSet) {
        unfold += (unfold.empty() ? "" : ", ") + s;
    }
    return "Profile(id: " + std::to_string(p.id) + ", type: " + enumToString(p.type) +
           ", label: " + p.label + ", currentGroupName: " + opt(p.currentGroupName) +
           ", url: " + p.url + ", lastUpdateDate: " +
           (p.lastUpdateDate ? p.lastUpdateDate->toString(Qt::ISODateWithMs).toStdString()
                             : std::string("null")) +
           ", autoUpdateDuration: " + std::to_string(p.autoUpdateDuration.count()) +
           "us, subscriptionInfo: " +
           (p.subscriptionInfo ? toString(*p.subscriptionInfo) : std::string("null")) +
           ", autoUpdate: " + (p.autoUpdate ? "true" : "false") + ", selectedMap: {" + selected +
           "}, unfoldSet: {" + unfold + "}, extendType: " + enumToString(p.extendType) +
           ", scriptId: " + opt(p.scriptId) + ", matchTarget: " + opt(p.matchTarget) +
           ", order: " + opt(p.order) + ", overrides: " + base::dumpCompact(p.overrides.toJson()) +
           ")";
}

std::size_t hashValue(const Profile& p) {
    // The key is appended because toString leaves it out; profiles that differ in nothing else
    // would otherwise hash alike.
    return std::hash<std::string>{}(toString(p) + p.ageSecretKey);
}

std::string defaultLabel(const Profile& p) {
    const QUrl u(QString::fromStdString(p.url), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    // A bare name or relative path has no scheme, so it falls through to the id: id 42 gives "42".
    if (u.isValid() && (scheme == "http" || scheme == "https" || scheme == "ftp") &&
        !u.host().isEmpty()) {
        return u.host().toStdString();
    }
    return std::to_string(p.id);
}

std::string realLabel(const Profile& p) {
    // Trimming comes before the emptiness test, so a label of blanks counts as none.
    std::string l = trimmed(p.label);
    return l.empty() ? trimmed(defaultLabel(p)) : l;
}

}  // namespace velquin
