/*
 * Builds small proxy groups in memory and checks what is derived from them: whether a node can
 * carry traffic, which node a chain of groups ends at, and how members are sorted. A group appears
 * inside another as a plain node and is found by its name, so each test passes the whole group
 * list along. Selections can therefore form loops, and the search has to end on those as well.
 */
#include "app/models/proxy_selection.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// The default type is an ordinary proxy. Tests pass "Selector" for a member that stands for a
// group, or a direct or reject type for one that carries no proxy traffic.
Proxy node(std::string name, std::string type = "Shadowsocks") {
    return Proxy{std::move(name), std::move(type), std::nullopt, std::nullopt};
}

Group group(std::string name, GroupType type, std::vector<Proxy> members,
            std::optional<std::string> now = std::nullopt,
            std::optional<std::string> testUrl = std::nullopt) {
    Group g;
    g.name = std::move(name);
    g.type = type;
    g.all = std::move(members);
    g.now = std::move(now);
    g.testUrl = std::move(testUrl);
    return g;
}

std::vector<std::string> names(const std::vector<Proxy>& list) {
    std::vector<std::string> out;
    for (const auto& p : list) {
        out.push_back(p.name);
    }
    return out;
}

TEST(ProxySelectionTest, Usability) {
    std::vector<Group> groups{
        group("OnlyDirect", GroupType::Selector, {node("d1", "DIRECT"), node("d2", "RejectDrop")}),
        group("Self", GroupType::Selector, {node("Self", "Selector")}),
        group("Outer", GroupType::Selector,
              {node("OnlyDirect", "Selector"), node("Inner", "Selector")}),
        group("Inner", GroupType::Selector, {node("hk")}),
    };
    // Types are compared without regard to case.
    EXPECT_FALSE(platformProxyUsable(node("x", "direct"), groups));
    EXPECT_FALSE(platformProxyUsable(node("x", "ReJeCtDrOp"), groups));
    // The name counts as well: this node has the default type but is refused for being called
    // REJECT-DROP.
    EXPECT_FALSE(platformProxyUsable(node("REJECT-DROP"), groups));
    EXPECT_TRUE(platformProxyUsable(node("plain"), groups));
    // A group is usable only through a member that is. OnlyDirect has none, Self leads back to
    // itself, and Outer passes because Inner holds hk.
    EXPECT_FALSE(platformProxyUsable(node("OnlyDirect", "Selector"), groups));
    EXPECT_FALSE(platformProxyUsable(node("Self", "Selector"), groups));
    EXPECT_TRUE(platformProxyUsable(node("Outer", "Selector"), groups));
}

TEST(ProxySelectionTest, DelayTestKeyJoinsWithNul) {
    // The explicit length is needed because a string built from a bare literal would stop at the
    // NUL. An empty URL still leaves the separator in the key.
    EXPECT_EQ(delayTestKey("", "hk"), std::string("\0hk", 3));
    EXPECT_EQ(delayTestKey("u", "hk"), std::string("u\0hk", 4));
}

TEST(ProxySelectionTest, RealSelection) {
    std::vector<Group> groups{
        group("Outer", GroupType::Selector, {node("Inner", "Selector"), node("b")}),
        group("Inner", GroupType::Selector, {node("x"), node("y")}, "x", "https://inner"),
    };
    // The selected map outranks a group's own now: Inner reports x, but the result is y. Outer has
    // no test URL, so Inner's is returned.
    SelectedMap selected{{"Outer", "Inner"}, {"Inner", "y"}};
    EXPECT_EQ(computeRealSelectedProxyState("", groups, selected),
              (SelectedProxyState{"", false, std::nullopt}));
    // A name that matches no group is returned as it is, with the flag still true; only the empty
    // name clears it.
    EXPECT_EQ(computeRealSelectedProxyState("plain", groups, selected),
              (SelectedProxyState{"plain", true, std::nullopt}));
    EXPECT_EQ(computeRealSelectedProxyState("Outer", groups, selected),
              (SelectedProxyState{"y", true, "https://inner"}));
}

TEST(ProxySelectionTest, GroupsSelectingEachOtherEndTheSearch) {
    std::vector<Group> groups{
        group("A", GroupType::Selector, {node("B", "Selector")}, "B"),
        group("B", GroupType::Selector, {node("A", "Selector")}, "A", "https://b"),
    };
    // With no selections the search follows now from A to B and back to A, then stops there,
    // keeping the URL it met at B. The delay of such a loop is 0.
    auto real = computeRealSelectedProxyState("A", groups, {});
    EXPECT_EQ(real.proxyName, "A");
    EXPECT_TRUE(real.group);
    EXPECT_EQ(real.testUrl, "https://b");
    EXPECT_EQ(computeProxyDelayState({}, groups, "A", {}, std::nullopt).delay, 0);
}

TEST(ProxySelectionTest, SortByDelayAndName) {
    // The group's blank test URL counts as unset, so the URL passed to the sort is used, trimmed
    // to match the key in the delay map.
    std::vector<Group> groups{group(
        "G", GroupType::Selector,
        {node("a"), node("b"), node("c"), node("d"), node("e"), node("f"), node("Sub", "Selector")},
        std::nullopt, "  ")};
    groups.push_back(group("Sub", GroupType::Selector, {node("d")}, "d"));
    // b has an entry without a value and f has no entry; both rank as unmeasured and keep their
    // order. So do c and e, although -2 is less than -1.
    DelayMap delays{
        {"https://t", {{"a", 120}, {"b", std::nullopt}, {"c", -1}, {"d", 35}, {"e", -2}}}};
    auto sorted = computeSort(groups, ProxiesSortType::delay, delays, {}, " https://t ");
    // Sub resolves to d (35) and ties with it; unmeasured nodes come before failed ones.
    EXPECT_EQ(names(sorted[0].all),
              (std::vector<std::string>{"d", "Sub", "a", "b", "f", "c", "e"}));

    // Plain UTF-8 byte order would put the last two names the other way round, since 0xEF is less
    // than 0xF0.
    std::vector<Group> named{
        group("N", GroupType::Selector,
              {node("ab"), node("a"), node("B"), node("\xef\xbd\x81"), node("\xf0\x9f\x98\x80")})};
    // Upper case before lower, a prefix first, and a supplementary character (surrogates)
    // before U+FF41 as UTF-16 orders them.
    EXPECT_EQ(names(computeSort(named, ProxiesSortType::name, {}, {}, std::nullopt)[0].all),
              (std::vector<std::string>{"B", "a", "ab", "\xf0\x9f\x98\x80", "\xef\xbd\x81"}));
    EXPECT_EQ(computeSort(named, ProxiesSortType::none, {}, {}, std::nullopt), named);
}

}  // namespace
}  // namespace velquin
