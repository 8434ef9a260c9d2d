// The request guard's and parsers' rules, case by case.
#include <gtest/gtest.h>

#include "helper/src/service/hub.h"

namespace velquin::helper {
namespace {

TEST(SidTest, SyntaxOfAccountIdentifiers) {
    struct {
        const char* text;
        bool sid;
    } cases[] = {
        {"S-1-5-21-1004336348-1177238915-682003330-512", true},
        {"S-1-22-1-1000", true},
        {"S-1-0", true},
        {"S-1-00012", true},
        {"S-1-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", true},
        {"S-1-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16-17", false},
        {"S-1-", false},
        {"S-1-5-", false},
        {"S-1-5--1", false},
        {"s-1-5-18", false},
        {"S-1-5-x8", false},
        {"S-2-5-18", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSidString(c.text), c.sid) << c.text;
    }
    EXPECT_TRUE(equalsIgnoringAsciiCase("S-1-5-18", "s-1-5-18"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("S-1-5-18", "S-1-5-180"));
}

TEST(HostTest, OnlyLoopbackNamesPass) {
    struct {
        const char* host;
        bool allowed;
    } cases[] = {
        {"127.0.0.1", true},
        {"127.0.0.1:47890", true},
        {"localhost", true},
        {"LOCALHOST:47890", true},
        {"user:pw@localhost", true},
        {"a@b@localhost:1", false},
        {"velquinhelperservice", true},
        {"VelquinHelperService:80", true},
        {"localhost:", true},
        {"[::1]:47890", false},
        {"[::1]", false},
        {"127.0.0.2", false},
        {"localhost.", false},
        {"evil.com", false},
        {"localhost:99999", false},
        {"localhost:8x", false},
        {"local host", false},
        {"", false},
        {"[::1", false},
        {"localhost/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isAllowedHost(c.host), c.allowed) << c.host;
    }
}

TEST(PingQueryTest, ExactlyOneDigest) {
    EXPECT_EQ(parsePingQuery("coreSha256=ab"), "ab");
    EXPECT_EQ(parsePingQuery("coreSha256=a%62+c"), "ab c");
    EXPECT_EQ(parsePingQuery("coreSha256="), "");
    EXPECT_EQ(parsePingQuery(""), std::nullopt);
    EXPECT_EQ(parsePingQuery("coreSha256=a&coreSha256=a"), std::nullopt);
    EXPECT_EQ(parsePingQuery("coreSha256=a&x=1"), std::nullopt);
    EXPECT_EQ(parsePingQuery("coresha256=a"), std::nullopt);
    // Escapes, blanks and bytes that are not UTF-8 wherever they fall in a long value, and a
    // key that is itself encoded.
    struct {
        const char* query;
        const char* digest;
    } decoded[] = {
        {"coreSha256=0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef"},
        {"coreSha256=0123456789abcdef+x%41", "0123456789abcdef xA"},
        {"coreSha256=01234567%2", "01234567%2"},
        {"coreSha256=0123456789\xff", "0123456789\xef\xbf\xbd"},
        {"core%53ha256=ab", "ab"},
        {"coreSha256+=ab", nullptr},
    };
    for (const auto& c : decoded) {
        auto digest = parsePingQuery(c.query);
        if (c.digest) {
            EXPECT_EQ(digest, c.digest) << c.query;
        } else {
            EXPECT_EQ(digest, std::nullopt) << c.query;
        }
    }
}

TEST(BodyTest, ParsedStrictly) {
    auto start = parseStartParams(R"({"address":"a","sessionId":"b"})");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->address, "a");
    EXPECT_EQ(start->sessionId, "b");
    EXPECT_TRUE(parseStopParams(R"( {"sessionId":"b"} )"));
    for (const char* bad :
         {"", "{}", "[]", "null", R"({"sessionId":"b"}x)", R"({"sessionId":"b","x":"y"})",
          R"({"sessionId":"b","sessionId":"b"})", R"({"sessionId":1})", R"({"sessionId":null})",
          R"({"sessionId":{"a":"b"}})", R"({"SessionId":"b"})", "{\"sessionId\":\"\xff\"}",
          R"({"sessionId":"b"}{"sessionId":"b"})"}) {
        EXPECT_FALSE(parseStopParams(bad)) << bad;
    }
    EXPECT_FALSE(parseStartParams(R"({"address":"a"})"));
}

TEST(ReplyTest, CompactWithKeysInOrder) {
    EXPECT_EQ(errorJson("notFound", "Helper endpoint not found"),
              R"({"code":"notFound","message":"Helper endpoint not found"})");
    EXPECT_EQ(errorJson("processLaunchFailed", "a \"b\"\n", -5),
              R"({"code":"processLaunchFailed","message":"a \"b\"\n","details":{"osError":-5}})");
    EXPECT_EQ(stopJson({200, "s", false, "notRunning"}),
              R"({"sessionId":"s","stopped":false,"reason":"notRunning"})");
    EXPECT_EQ(stopJson({200, "s", true, std::nullopt}), R"({"sessionId":"s","stopped":true})");
    EXPECT_EQ(startJson({"s", 4242}), R"({"sessionId":"s","pid":4242})");
}

TEST(ConnectionBoundsTest, ClosesThoseThatWaitedLongestPerClientThenInTotal) {
    struct Case {
        const char* name;
        std::vector<WaitingConnection> waiting;
        std::size_t perClient;
        std::size_t total;
        std::uint64_t keep;
        std::vector<std::uint64_t> closed;
    };
    const Case cases[] = {
        {"within the bounds", {{1, "a", 1}, {2, "b", 2}}, 2, 3, 2, {}},
        {"a client's third", {{1, "a", 1}, {2, "a", 2}, {3, "a", 3}}, 2, 3, 3, {1}},
        {"in all",
         {{5, "b", 5}, {2, "a", 2}, {4, "b", 4}, {3, "a", 3}},  // in any order
         2,
         3,
         5,
         {2}},
        {"one client's flood",
         {{1, "a", 1}, {2, "a", 2}, {3, "a", 3}, {4, "a", 4}},
         2,
         10,
         4,
         {1, 2}},
        {"those closed for their client count towards the total",
         {{1, "a", 1}, {2, "a", 2}, {3, "a", 3}, {4, "b", 4}, {5, "c", 5}},
         2,
         3,
         5,
         {1, 2}},
        {"never the one that has just begun", {{1, "a", 1}, {2, "a", 2}}, 0, 0, 2, {1}},
        {"the one that has waited longest goes, whoever it is",
         {{7, "a", 30}, {8, "b", 10}, {9, "c", 20}, {6, "a", 40}},
         4,
         2,
         6,
         {8, 9}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(connectionsToClose(c.waiting, c.perClient, c.total, c.keep), c.closed) << c.name;
    }
}

TEST(StopSignalTest, WakesEveryWaiterOnce) {
    StopSignal signal;
    int woken = 0;
    signal.onSet([&] { ++woken; });
    signal.onSet([&] { ++woken; });
    EXPECT_FALSE(signal.isSet());
    signal.set();
    signal.set();
    EXPECT_EQ(woken, 2);
    signal.onSet([&] { ++woken; });
    EXPECT_EQ(woken, 3);
}

}  // namespace
}  // namespace velquin::helper
