#include "app/models/core_records.h"

#include <QDateTime>
#include <algorithm>
#include <map>
#include <mutex>

#include "app/common/util/datetime.h"
#include "app/common/util/json_read.h"
#include "app/common/util/print.h"
#include "base/strings.h"

namespace velquin {

namespace {

const Json& required(const Json& o, std::string_view key) {
    const Json* v = jsonField(o, key);
    if (!v)
        throw JsonReadError("Missing required key '" + std::string(key) + "'");
    return *v;
}

std::string requiredString(const Json& o, std::string_view key) {
    return jsonToString(required(o, key), key);
}

// ISO 8601 as the core writes it; text that does not parse is an error.
std::string requiredDateTime(const Json& o, std::string_view key) {
    std::string text = requiredString(o, key);
    QDateTime parsed = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(QString::fromStdString(text), Qt::ISODate);
    if (!parsed.isValid()) {
        // Nanosecond fractions: keep milliseconds for the check.
        auto dot = text.find('.');
        if (dot != std::string::npos) {
            auto end = text.find_first_not_of("0123456789", dot + 1);
            std::string trimmed =
                text.substr(0, std::min(dot + 4, end == std::string::npos ? text.size() : end)) +
                (end == std::string::npos ? "" : text.substr(end));
            parsed = QDateTime::fromString(QString::fromStdString(trimmed), Qt::ISODateWithMs);
        }
    }
    if (!parsed.isValid())
        throw JsonReadError("Invalid date format " + text);
    return text;
}

}  // namespace

// ---------------------------------------------------------------- groups

GroupType parseGroupType(std::string_view text) {
    std::string t = base::toLowerAscii(text);
    if (t == "url-test" || t == "urltest")
        return GroupType::URLTest;
    if (t == "select" || t == "selector")
        return GroupType::Selector;
    if (t == "fallback")
        return GroupType::Fallback;
    if (t == "load-balance" || t == "loadbalance")
        return GroupType::LoadBalance;
    if (t == "relay")
        return GroupType::Relay;
    throw JsonReadError("Invalid group type \"" + std::string(text) + "\"");
}

const std::vector<std::string>& groupTypeValueList() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& e : EnumTraits<GroupType>::entries)
            out.emplace_back(e.name);
        return out;
    }();
    return names;
}

std::optional<GroupType> getGroupType(std::string_view name) {
    return enumFromNameOpt<GroupType>(name);
}

bool isComputedSelected(GroupType type) {
    return type == GroupType::URLTest || type == GroupType::Fallback;
}

Proxy Proxy::fromJson(const Json& o) {
    jsonToObject(o, "proxy");
    return {requiredString(o, "name"), requiredString(o, "type"), readOptString(o, "now"),
            readOptString(o, "provider-name")};
}

Json Proxy::toJson() const {
    Json o = Json::object();
    o["name"] = name;
    o["type"] = type;
    o["now"] = optToJson(now);
    o["provider-name"] = optToJson(providerName);
    return o;
}

Group Group::fromJson(const Json& o) {
    jsonToObject(o, "group");
    Group g;
    g.type = parseGroupType(requiredString(o, "type"));
    if (const Json* all = jsonField(o, "all")) {
        jsonToArray(*all, "all");
        for (const auto& p : *all)
            g.all.push_back(Proxy::fromJson(p));
    }
    g.now = readOptString(o, "now");
    g.hidden = readOptBool(o, "hidden");
    g.testUrl = readOptString(o, "testUrl");
    g.icon = readString(o, "icon", "");
    g.name = requiredString(o, "name");
    return g;
}

Json Group::toJson() const {
    Json o = Json::object();
    o["type"] = enumWord(type);
    Json members = Json::array();
    for (const auto& p : all)
        members.push_back(p.toJson());
    o["all"] = std::move(members);
    o["now"] = optToJson(now);
    o["hidden"] = optToJson(hidden);
    o["testUrl"] = optToJson(testUrl);
    o["icon"] = icon;
    o["name"] = name;
    return o;
}

bool isMember(const Group& g, const std::string& name) {
    if (g.all.empty())
        return true;
    return std::any_of(g.all.begin(), g.all.end(), [&](const Proxy& p) { return p.name == name; });
}

std::string getCurrentSelectedName(const Group& g, const std::string& remembered) {
    if (isComputedSelected(g.type))
        return g.now && !g.now->empty() ? *g.now : remembered;
    if (!remembered.empty() && isMember(g, remembered))
        return remembered;
    return g.now.value_or("");
}

const Group* getGroup(const std::shared_ptr<const std::vector<Group>>& groups,
                      const std::string& name) {
    if (!groups)
        return nullptr;
    using Index = std::map<std::string, const Group*>;
    // Weakly keyed by the list object: an index goes when its list goes.
    static std::mutex mutex;
    static std::vector<std::pair<std::weak_ptr<const std::vector<Group>>, std::shared_ptr<Index>>>
        table;
    std::shared_ptr<Index> index;
    {
        std::lock_guard lock(mutex);
        std::erase_if(table, [](const auto& e) { return e.first.expired(); });
        for (const auto& [list, idx] : table)
            if (list.lock() == groups)
                index = idx;
        if (!index) {
            index = std::make_shared<Index>();
            for (const auto& g : *groups)
                (*index)[g.name] = &g;
            table.emplace_back(groups, index);
        }
    }
    auto it = index->find(name);
    return it == index->end() ? nullptr : it->second;
}

int compareTo(const DelayState& a, const DelayState& b) {
    auto cls = [](int64_t d) { return d > 0 ? 0 : d == 0 ? 1 : d == -1 ? 2 : 3; };
    if (cls(a.delay) != cls(b.delay))
        return cls(a.delay) < cls(b.delay) ? -1 : 1;
    if (a.delay != b.delay)
        return a.delay < b.delay ? -1 : 1;
    if (a.group != b.group)
        return a.group ? -1 : 1;
    return 0;
}

// ---------------------------------------------------------------- traffic and logs

Traffic Traffic::fromJson(const Json& o) {
    jsonToObject(o, "traffic");
    return {readDouble(o, "up", 0), readDouble(o, "down", 0)};
}

Json Traffic::toJson() const {
    return Json{{"up", up}, {"down", down}};
}

std::string currentLocalTimeText() {
    return showFull(now().toQDateTime()).toStdString();
}

Log Log::fromJson(const Json& o) {
    jsonToObject(o, "log");
    return {readEnum(o, "LogLevel", LogLevel::info), readString(o, "Payload", ""),
            currentLocalTimeText()};
}

Log Log::app(std::string text) {
    return {LogLevel::info, std::move(text), currentLocalTimeText()};
}

Json Log::toJson() const {
    return Json{{"LogLevel", enumWord(logLevel)}, {"Payload", payload}, {"dateTime", dateTime}};
}

Metadata Metadata::fromJson(const Json& o) {
    jsonToObject(o, "metadata");
    Metadata m;
    m.uid = readInt(o, "uid", 0);
    m.network = readString(o, "network", "");
    m.sourceIP = readString(o, "sourceIP", "");
    m.sourcePort = readString(o, "sourcePort", "");
    m.destinationIP = readString(o, "destinationIP", "");
    m.destinationPort = readString(o, "destinationPort", "");
    m.host = readString(o, "host", "");
    m.dnsMode = readOptEnum<DnsMode>(o, "dnsMode");
    m.process = readString(o, "process", "");
    m.processPath = readString(o, "processPath", "");
    m.remoteDestination = readString(o, "remoteDestination", "");
    m.sourceGeoIP = readStringList(o, "sourceGeoIP", {});
    m.destinationGeoIP = readStringList(o, "destinationGeoIP", {});
    m.destinationIPASN = readString(o, "destinationIPASN", "");
    m.sourceIPASN = readString(o, "sourceIPASN", "");
    m.specialRules = readString(o, "specialRules", "");
    m.specialProxy = readString(o, "specialProxy", "");
    m.mitm = readBool(o, "mitm", false);
    m.mitmRefused = readBool(o, "mitmRefused", false);
    return m;
}

Json Metadata::toJson() const {
    Json o = Json::object();
    o["uid"] = uid;
    o["network"] = network;
    o["sourceIP"] = sourceIP;
    o["sourcePort"] = sourcePort;
    o["destinationIP"] = destinationIP;
    o["destinationPort"] = destinationPort;
    o["host"] = host;
    o["dnsMode"] = dnsMode ? Json(std::string(enumWord(*dnsMode))) : Json(nullptr);
    o["process"] = process;
    o["processPath"] = processPath;
    o["remoteDestination"] = remoteDestination;
    o["sourceGeoIP"] = jsonList(sourceGeoIP);
    o["destinationGeoIP"] = jsonList(destinationGeoIP);
    o["destinationIPASN"] = destinationIPASN;
    o["sourceIPASN"] = sourceIPASN;
    o["specialRules"] = specialRules;
    o["specialProxy"] = specialProxy;
    o["mitm"] = mitm;
    o["mitmRefused"] = mitmRefused;
    return o;
}

TrackerInfo TrackerInfo::fromJson(const Json& o) {
    jsonToObject(o, "connection");
    TrackerInfo t;
    t.id = requiredString(o, "id");
    t.upload = readInt(o, "upload", 0);
    t.download = readInt(o, "download", 0);
    t.start = requiredDateTime(o, "start");
    t.metadata = Metadata::fromJson(jsonToObject(required(o, "metadata"), "metadata"));
    const Json& chains = jsonToArray(required(o, "chains"), "chains");
    for (const auto& c : chains)
        t.chains.push_back(jsonToString(c, "chains"));
    t.rule = requiredString(o, "rule");
    t.rulePayload = requiredString(o, "rulePayload");
    t.downloadSpeed = readOptInt(o, "downloadSpeed");
    t.uploadSpeed = readOptInt(o, "uploadSpeed");
    return t;
}

Json TrackerInfo::toJson() const {
    Json o = Json::object();
    o["id"] = id;
    o["upload"] = upload;
    o["download"] = download;
    o["start"] = start;
    o["metadata"] = metadata.toJson();
    o["chains"] = jsonList(chains);
    o["rule"] = rule;
    o["rulePayload"] = rulePayload;
    o["downloadSpeed"] = optToJson(downloadSpeed);
    o["uploadSpeed"] = optToJson(uploadSpeed);
    return o;
}

std::vector<TrackerInfo> trackerInfosOf(const Json& result) {
    std::vector<TrackerInfo> out;
    const Json* connections = result.is_object() ? jsonField(result, "connections") : nullptr;
    if (!connections || !connections->is_array())
        return out;
    std::size_t dropped = 0;
    std::string firstError;
    for (const auto& item : *connections) {
        if (!item.is_object())
            continue;
        try {
            out.push_back(TrackerInfo::fromJson(item));
        } catch (const std::exception& e) {
            // One unreadable connection must not hide all the others.
            if (dropped++ == 0)
                firstError = compactError(e);
        }
    }
    if (dropped)
        commonPrint.log(
            "Dropped " + std::to_string(dropped) + " unreadable connections: " + firstError,
            base::LogLevel::warning);
    return out;
}

DnsQuery DnsQuery::fromJson(const Json& o) {
    jsonToObject(o, "dns");
    DnsQuery q;
    q.domain = requiredString(o, "domain");
    q.type = requiredString(o, "type");
    if (const Json* i = jsonField(o, "initiator"); i && i->is_string())
        q.initiator = enumFromWordOpt<DnsQueryInitiator>(i->get_ref<const std::string&>());
    q.upstream = readString(o, "upstream", "");
    q.cached = readBool(o, "cached", false);
    q.answers = readStringList(o, "answers", {});
    q.rcode = readString(o, "rcode", "");
    q.error = readString(o, "error", "");
    q.delay = readInt(o, "delay", 0);
    q.time = requiredDateTime(o, "time");
    return q;
}

Json DnsQuery::toJson() const {
    Json o = Json::object();
    o["domain"] = domain;
    o["type"] = type;
    o["initiator"] = initiator ? Json(std::string(enumWord(*initiator))) : Json(nullptr);
    o["upstream"] = upstream;
    o["cached"] = cached;
    o["answers"] = jsonList(answers);
    o["rcode"] = rcode;
    o["error"] = error;
    o["delay"] = delay;
    o["time"] = time;
    return o;
}

}  // namespace velquin
