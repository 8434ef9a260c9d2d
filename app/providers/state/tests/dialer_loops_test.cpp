#include "app/providers/state/dialer_loops.h"

#include <gtest/gtest.h>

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

TEST(DialerLoopsTest, ComponentsCompleteSinksFirst) {
    // 0 -> 1 -> 2 -> 1, 3 alone
    auto c = componentsOf({{1}, {2}, {1}, {}});
    EXPECT_EQ(c[1], c[2]);
    EXPECT_LT(c[1], c[0]);
    EXPECT_EQ(c.size(), 4u);
    EXPECT_EQ(c[3], 2);
}

}  // namespace
}  // namespace velquin
