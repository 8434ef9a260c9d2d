#pragma once
// Value records of the core's data: proxy groups and their proxies, traffic samples, log
// lines, tracked connections and DNS queries, read with the core's own JSON keys.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/enum/enum.h"
#include "app/models/record_support.h"

namespace velquin {

// --- groups and proxies ---
// Accepts the core's words in any letter case ("Selector", "url-test", "loadbalance"...).
GroupType parseGroupType(std::string_view text);
// The member names as the core reports group types in its proxy list.
const std::vector<std::string>& groupTypeValueList();
std::optional<GroupType> getGroupType(std::string_view name);
bool isComputedSelected(GroupType type);

struct Proxy {
    std::string name{};
    std::string type{};
    std::optional<std::string> now{};
    std::optional<std::string> providerName{};

    static Proxy fromJson(const Json& json);
    Json toJson() const;
    // What a search matches: the name, then the type.
    std::vector<std::string> searchFields() const { return {name, type}; }
    bool operator==(const Proxy&) const = default;
};
VELQUIN_RECORD(Proxy, name, type, now, providerName)

struct Group {
    GroupType type = GroupType::Selector;
    std::vector<Proxy> all{};
    std::optional<std::string> now{};
    std::optional<bool> hidden{};
    std::optional<std::string> testUrl{};
    std::string icon{};
    std::string name{};

    static Group fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const Group&) const = default;
};
VELQUIN_RECORD(Group, type, all, now, hidden, testUrl, icon, name)

// The member to show as selected, given the name the app remembers ("" for none).
std::string getCurrentSelectedName(const Group& group, const std::string& remembered);
bool isMember(const Group& group, const std::string& name);
// The group of that name; the name index of a list is built once per list object.
const Group* getGroup(const std::shared_ptr<const std::vector<Group>>& groups,
                      const std::string& name);

struct DelayState {
    int64_t delay = 0;
    bool group = false;
    bool operator==(const DelayState&) const = default;
};
VELQUIN_RECORD(DelayState, delay, group)

// Measured delays first (ascending), then unmeasured (0), then -1, then other negatives;
// groups first among equal delays. Negative, zero or positive like a comparator.
int compareTo(const DelayState& a, const DelayState& b);

// --- traffic, logs, connections, DNS queries ---
struct Traffic {
    double up = 0;
    double down = 0;

    static Traffic fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const Traffic&) const = default;
};
VELQUIN_RECORD(Traffic, up, down)

struct TrafficShow {
    std::string value{};
    std::string unit{};
    std::string show() const { return value + unit; }
    bool operator==(const TrafficShow&) const = default;
};
VELQUIN_RECORD(TrafficShow, value, unit)

// Now (the executor's clock) as local "yyyy-MM-dd HH:mm:ss".
std::string currentLocalTimeText();

struct Log {
    LogLevel logLevel = LogLevel::info;
    std::string payload{};
    std::string dateTime{};

    // The time of the line is always the time at which it is read.
    static Log fromJson(const Json& json);
    static Log app(std::string text);
    Json toJson() const;
    bool operator==(const Log&) const = default;
};
VELQUIN_RECORD(Log, logLevel, payload, dateTime)

struct Metadata {
    int64_t uid = 0;
    std::string network{};
    std::string sourceIP{};
    std::string sourcePort{};
    std::string destinationIP{};
    std::string destinationPort{};
    std::string host{};
    std::optional<DnsMode> dnsMode{};
    std::string process{};
    std::string processPath{};
    std::string remoteDestination{};
    std::vector<std::string> sourceGeoIP{};
    std::vector<std::string> destinationGeoIP{};
    std::string destinationIPASN{};
    std::string sourceIPASN{};
    std::string specialRules{};
    std::string specialProxy{};
    bool mitm = false;
    bool mitmRefused = false;

    static Metadata fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const Metadata&) const = default;
};
VELQUIN_RECORD(Metadata, uid, network, sourceIP, sourcePort, destinationIP, destinationPort, host,
               dnsMode, process, processPath, remoteDestination, sourceGeoIP, destinationGeoIP,
               destinationIPASN, sourceIPASN, specialRules, specialProxy, mitm, mitmRefused)

struct TrackerInfo {
    std::string id{};
    int64_t upload = 0;
    int64_t download = 0;
    std::string start{};  // ISO 8601, as the core sent it (validated on reading)
    Metadata metadata{};
    std::vector<std::string> chains{};
    std::string rule{};
    std::string rulePayload{};
    std::optional<int64_t> downloadSpeed{};
    std::optional<int64_t> uploadSpeed{};

    static TrackerInfo fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const TrackerInfo&) const = default;
};
VELQUIN_RECORD(TrackerInfo, id, upload, download, start, metadata, chains, rule, rulePayload,
               downloadSpeed, uploadSpeed)

// The connections of a "connection.list" answer. Elements that fail to read are logged and
// left out; the readable ones are kept.
std::vector<TrackerInfo> trackerInfosOf(const Json& result);

struct DnsQuery {
    std::string domain{};
    std::string type{};
    std::optional<DnsQueryInitiator> initiator{};
    std::string upstream{};
    bool cached = false;
    std::vector<std::string> answers{};
    std::string rcode{};
    std::string error{};
    int64_t delay = 0;
    std::string time{};  // ISO 8601

    static DnsQuery fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const DnsQuery&) const = default;
};
VELQUIN_RECORD(DnsQuery, domain, type, initiator, upstream, cached, answers, rcode, error, delay,
               time)

}  // namespace velquin
