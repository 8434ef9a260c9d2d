/*
 * Checks which proxies lead back to themselves through their dialers, and how the proxy payload
 * drops such links. A dialer may name a proxy or a group, and a group leads on to its members, so
 * a loop can pass through both. DialLoops finds the looping names, appProxiesPayload applies
 * dialers to the proxy JSON, and componentsOf numbers the strongly connected parts of a graph.
 */
#include "app/providers/state/dialer_loops.h"

#include <gtest/gtest.h>

#include "base/log.h"

namespace velquin {
namespace {

DialerGroup listing(std::string name, std::vector<std::string> proxies) {
    DialerGroup g;
    g.name = std::move(name);
    g.proxies = std::move(proxies);
    return g;
}

using Loops = std::unordered_set<std::string>;

TEST(DialerLoopsTest, Cases) {
    DialerGroup all;
    all.name = "All";
    all.includeAllProxies = true;
    DialerGroup filtered = all;
    filtered.name = "Filtered";
    filtered.filter = "hk";

    struct Case {
        const char* what;
        std::vector<DialerGroup> groups;
        DialerMap dialers;
        Loops loops;
    };
    // Loops are reported for proxies that a group lists: A dialing itself counts in the first case
    // but not in "not a member". In "through a group back to A", A dials G, G holds B and B dials
    // A, so both are in the loop. A filtered include-all group is not followed to its proxies.
    const std::vector<Case> cases{
        {"dials itself", {listing("G", {"A"})}, {{"A", "A"}}, {"A"}},
        {"two dial each other", {listing("G", {"A", "B"})}, {{"A", "B"}, {"B", "A"}}, {"A", "B"}},
        {"through an include-all group", {listing("G", {"A"}), all}, {{"A", "All"}}, {"A"}},
        {"filtered include-all group", {listing("G", {"A"}), filtered}, {{"A", "Filtered"}}, {}},
        {"through a group back to A",
         {listing("G", {"B"}), listing("L", {"A"})},
         {{"A", "G"}, {"B", "A"}},
         {"A", "B"}},
        {"chain without loop", {listing("G", {"A", "B", "C"})}, {{"A", "B"}, {"B", "C"}}, {}},
        {"not a member", {listing("G", {"B"})}, {{"A", "A"}}, {}},
        {"group named like the proxy replaces its link",
         {listing("G", {"A"}), listing("A", {"x"})},
         {{"A", "G"}},
         {"A"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DialLoops(c.groups, c.dialers).loops(), c.loops) << c.what;
    }
}

// One loop of 50000 links: a search that recursed once per link could run out of stack.
TEST(DialerLoopsTest, LongChainNeedsNoDeepRecursion) {
    std::vector<std::string> names;
    DialerMap dialers;
    const int n = 50000;
    for (int i = 0; i < n; ++i) {
        names.push_back("p" + std::to_string(i));
    }
    for (int i = 0; i + 1 < n; ++i) {
        dialers.emplace_back(names[i], names[i + 1]);
    }
    dialers.emplace_back(names[n - 1], names[0]);  // closes one big loop
    DialLoops loops({listing("G", names)}, dialers);
    EXPECT_EQ(loops.loops().size(), static_cast<std::size_t>(n));
}

TEST(DialerLoopsTest, PayloadKeepsListedProxiesAndDropsLoopingDialers) {
    using Json = nlohmann::ordered_json;
    // Must exist before the payload is built, to record the messages checked below.
    base::RecordingLogSink logs;
    std::vector<AppProxy> proxies{
        {1, Json::parse(R"({"name":"A","type":"ss","dialer-proxy":"old"})")},
        {2, Json::parse(R"({"name":"B","type":"ss"})")},
        {3, Json::parse(R"({"name":"C","type":"ss","dialer-proxy":"X"})")},
        {4, Json::parse(R"({"name":"Unlisted","type":"ss"})")},
        {5, Json::parse(R"({"name":"D","type":"ss"})")},
    };
    DialerGroup all;
    all.name = "All";
    all.includeAllProxies = true;
    std::vector<DialerGroup> groups{listing("G", {"A", "B", "C", "D"}), all};
    // A dials B and B dials A: both dropped. D dials a plain name: kept. C has no link.
    auto out = appProxiesPayload(proxies, {{1, "B"}, {2, "A"}, {5, "Exit"}}, groups);
    // Four of the five remain, in their input order. The dialer stored in a proxy's JSON does not
    // survive: A loses "old" with its looping link, and C loses "X" because the map has no entry
    // for it.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].dump(), R"({"name":"A","type":"ss"})");
    EXPECT_EQ(out[1].dump(), R"({"name":"B","type":"ss"})");
    EXPECT_EQ(out[2].dump(), R"({"name":"C","type":"ss"})");
    EXPECT_EQ(out[3].dump(), R"({"name":"D","type":"ss","dialer-proxy":"Exit"})");
    EXPECT_TRUE(logs.contains("Dropped the dialer of A: B leads back to it"));
    EXPECT_TRUE(logs.contains("Dropped the dialer of B: A leads back to it"));

    // The unlisted proxy stays out although the include-all group takes in every proxy.
    for (const auto& p : out) {
        EXPECT_NE(p["name"], "Unlisted");
    }
}

TEST(DialerLoopsTest, ComponentsCompleteSinksFirst) {
    // 0 -> 1 -> 2 -> 1, 3 alone
    auto c = componentsOf({{1}, {2}, {1}, {}});
    // Nodes 1 and 2 reach each other and share component 0. Node 0 leads into them, so it
    // completes later as 1, and the lone node 3 is 2.
    EXPECT_EQ(c[1], c[2]);
    EXPECT_LT(c[1], c[0]);
    EXPECT_EQ(c.size(), 4u);
    EXPECT_EQ(c[3], 2);
}

}  // namespace
}  // namespace velquin
