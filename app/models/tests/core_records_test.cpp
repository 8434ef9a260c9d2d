/*
 * Checks the records read from JSON for groups, delays, traffic, logs, connections and DNS
 * queries, along with the helpers that choose, sort and look up groups. Single-record readers
 * throw `JsonReadError` on bad input, whereas `trackerInfosOf` reads a whole list, skips what it
 * cannot use and logs a warning. Several tests read a record, write it and read it again, so a
 * change to one direction has to be matched in the other.
 */
#include "app/models/core_records.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/common/util/tests/log_capture.h"

namespace velquin {
namespace {

Json parse(const char* text) {
    return Json::parse(text);
}

TEST(CoreGroups, ReadSelectAndSort) {
    // Type and name are enough for a group. The type comes in as "Selector" and is written as
    // "select", so the reader has to accept both for the round trip to hold.
    auto g = Group::fromJson(parse(R"({"type": "Selector", "name": "G"})"));
    EXPECT_TRUE(g.all.empty());
    EXPECT_EQ(g.icon, "");
    EXPECT_EQ(getCurrentSelectedName(g, "remembered"), "remembered");
    EXPECT_EQ(Group::fromJson(g.toJson()), g);
    EXPECT_EQ(g.toJson()["type"], "select");

    // For this type an empty `now` counts as no choice, and the remembered name is used if there
    // is one.
    Group urlTest{.type = GroupType::URLTest, .now = ""};
    EXPECT_EQ(getCurrentSelectedName(urlTest, ""), "");
    EXPECT_EQ(getCurrentSelectedName(urlTest, "x"), "x");
    // A remembered name that is not among the members is not used: "zz" gives way to `now`, and to
    // an empty name once `now` is unset. The first group above has no members, and there the
    // remembered name was returned.
    Group selector{
        .type = GroupType::Selector, .all = {Proxy{.name = "a", .type = "ss"}}, .now = "a"};
    EXPECT_EQ(getCurrentSelectedName(selector, "zz"), "a");
    selector.now.reset();
    EXPECT_EQ(getCurrentSelectedName(selector, "zz"), "");

    for (const char* word :
         {"Selector", "URLTEST", "fallback", "LoadBalance", "load-balance", "relay"})
        EXPECT_NO_THROW(parseGroupType(word)) << word;
    EXPECT_EQ(parseGroupType("LoadBalance"), GroupType::LoadBalance);
    EXPECT_THROW(parseGroupType("direct"), JsonReadError);
    // `getGroupType` wants the exact name and returns nothing otherwise, while `parseGroupType`
    // takes several spellings and throws on the rest.
    EXPECT_EQ(getGroupType("URLTest"), GroupType::URLTest);
    EXPECT_FALSE(getGroupType("urltest"));
    EXPECT_THROW(Group::fromJson(parse(R"({"type": "Selector", "name": "G", "all": [1]})")),
                 JsonReadError);

    // The order is not numeric. Positive delays come first in ascending order, then zeros, then
    // negative values; a plain comparison would put -2 at the front.
    std::vector<DelayState> delays = {{120, false}, {0, false},  {-1, false},
                                      {35, false},  {-2, false}, {0, false}};
    std::stable_sort(delays.begin(), delays.end(),
                     [](const auto& a, const auto& b) { return compareTo(a, b) < 0; });
    std::vector<int64_t> order;
    for (const auto& d : delays)
        order.push_back(d.delay);
    EXPECT_EQ(order, (std::vector<int64_t>{35, 120, 0, 0, -1, -2}));
    EXPECT_LT(compareTo({80, true}, {80, false}), 0);
}

TEST(CoreGroups, IndexPerListObject) {
    // Both groups are called "A". The later one wins the lookup.
    auto list = std::make_shared<const std::vector<Group>>(std::vector<Group>{
        Group{.icon = "first", .name = "A"}, Group{.icon = "second", .name = "A"}});
    EXPECT_EQ(getGroup(list, "A")->icon, "second");
    EXPECT_EQ(getGroup(list, "B"), nullptr);
    // An equal copy is still another list object. The lookup has to return an element of the list
    // it was given, since a pointer into the first list would dangle once that list is freed.
    auto other = std::make_shared<const std::vector<Group>>(*list);
    EXPECT_EQ(getGroup(other, "A"), &(*other)[1]);
}

TEST(CoreData, TrafficLogsConnectionsAndQueries) {
    EXPECT_EQ(Traffic::fromJson(Json::object()), Traffic{});
    EXPECT_EQ(Traffic::fromJson(parse(R"({"up": 1.5})")).up, 1.5);
    // The time in the input is ignored and replaced by one set on reading. Its 19 characters fit
    // the form "1999-01-01 00:00:00".
    auto log = Log::fromJson(parse(R"({"Payload": "x", "dateTime": "1999-01-01 00:00:00"})"));
    EXPECT_EQ(log.logLevel, LogLevel::info);
    EXPECT_NE(log.dateTime, "1999-01-01 00:00:00");
    EXPECT_EQ(log.dateTime.size(), 19u);
    EXPECT_THROW(Log::fromJson(parse(R"({"LogLevel": "fatal"})")), JsonReadError);
    EXPECT_EQ((TrafficShow{"1.5", "MB"}).show(), "1.5MB");

    // The start time carries nine fractional digits and an offset, so the round trip below also
    // shows that writing loses nothing the record kept.
    const char* connection =
        R"({"id": "c1", "upload": 10.7, "start": "2024-05-01T09:03:07.123456789+08:00",
        "metadata": {}, "chains": ["DIRECT"], "rule": "MATCH", "rulePayload": ""})";
    auto t = TrackerInfo::fromJson(parse(connection));
    EXPECT_EQ(t.upload, 10);
    EXPECT_EQ(t.metadata, Metadata{});
    EXPECT_EQ(TrackerInfo::fromJson(t.toJson()), t);
    EXPECT_THROW(TrackerInfo::fromJson(parse(R"({"id": "x", "start": "yesterday", "metadata": {},
                 "chains": [], "rule": "", "rulePayload": ""})")),
                 JsonReadError);

    EXPECT_TRUE(trackerInfosOf(parse("[]")).empty());
    EXPECT_TRUE(trackerInfosOf(parse(R"({"connections": 1})")).empty());
    ScopedLogCapture capture;
    Json list = Json::object();
    // Two of the four entries are readable. The warning counts 1, so one of the two skipped
    // entries is left out of that number.
    list["connections"] =
        Json::array({parse(connection), 5, parse(R"({"id": 1})"), parse(connection)});
    EXPECT_EQ(trackerInfosOf(list).size(), 2u);
    ASSERT_EQ(capture.warnings().size(), 1u);
    EXPECT_EQ(capture.warnings()[0].rfind("Dropped 1 unreadable connections: ", 0), 0u);

    // An unknown initiator is left unset instead of failing the query, but a missing `time` is an
    // error.
    auto q = DnsQuery::fromJson(parse(R"({"domain": "a", "type": "A", "initiator": "someone",
                                          "time": "2024-05-01T09:03:07Z"})"));
    EXPECT_FALSE(q.initiator);
    EXPECT_EQ(DnsQuery::fromJson(q.toJson()), q);
    EXPECT_THROW(DnsQuery::fromJson(parse(R"({"domain": "a", "type": "A"})")), JsonReadError);
}

}  // namespace
}  // namespace velquin
