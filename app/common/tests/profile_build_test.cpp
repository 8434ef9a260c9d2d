/*
 * Builds core configurations from small YAML profiles with makeRealProfile and checks the outcome
 * in two ways: the whole text against golden files, and single values after parsing the text back
 * with yamlToJson. stateFor supplies a state with fixed settings, and each test changes only the
 * fields it is about, often building again from the same state to show the effect of one change.
 * The last test also runs the build as a task and writes the result to disk.
 */
#include "app/common/profile_build.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/common/util/yaml.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace {

using base::Json;
using namespace velquin;
namespace fs = std::filesystem;

// Goldens live in the source tree, so an update run changes the files there directly.
fs::path fixtureDir() {
    return fs::path(VELQUIN_SOURCE_DIR) / "app/common/tests/fixtures/build";
}

// Binary mode keeps line endings as they are, since goldens are compared byte for byte. A missing
// file reads as empty, so a missing golden shows up as a mismatch.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Compares with the golden file; VELQUIN_UPDATE_GOLDENS=1 rewrites it instead.
void expectGolden(const std::string& name, const std::string& yaml) {
    fs::path file = fixtureDir() / (name + ".yaml");
    // Only the variable's presence counts, so setting it to 0 also rewrites. In that mode nothing
    // is compared.
    if (std::getenv("VELQUIN_UPDATE_GOLDENS")) {
        std::ofstream(file, std::ios::binary) << yaml;
        return;
    }
    EXPECT_EQ(yaml, readFile(file)) << "golden " << name;
}

// Fixed path, id, user agent and secret keep the built text the same on every machine, which the
// goldens rely on.
MakeRealProfileState stateFor(const std::string& profileYaml) {
    MakeRealProfileState s;
    s.profilesPath = "/home/u/profiles";
    s.profileId = 42;
    s.rawConfig = yamlToJson(profileYaml);
    s.defaultUA = "velquin/1.0";
    s.realPatchConfig.secret = "s3cret";
    return s;
}

std::vector<std::string> rulesOf(const ProfileBuildResult& r) {
    return yamlToJson(r.yaml)["rules"].get<std::vector<std::string>>();
}

TEST(ProfileBuild, EmptyProfileGetsACatchAllGroupGeoRulesAndAFinalRule) {
    auto result = makeRealProfile(stateFor(""));
    expectGolden("empty", result.yaml);
    Json config = yamlToJson(result.yaml);
    EXPECT_EQ(config["proxy-groups"],
              Json::array({Json{{"name", "PROXY"}, {"type", "select"}, {"include-all", true}}}));
    EXPECT_EQ(rulesOf(result),
              (std::vector<std::string>{"GEOSITE,private,DIRECT", "GEOIP,LAN,DIRECT,no-resolve",
                                        "GEOSITE,cn,DIRECT", "GEOIP,CN,DIRECT", "MATCH,PROXY"}));
    // One group, no proxies, five rules: the catch-all group is counted, though the profile itself
    // was empty.
    EXPECT_EQ(result.counts, (ConfigCounts{1, 0, 5}));
    EXPECT_EQ(result.md5, md5Hex(result.yaml));
    // Same input, same bytes.
    EXPECT_EQ(makeRealProfile(stateFor("")), result);
}

TEST(ProfileBuild, CatchAllGroupAvoidsProxyNames) {
    auto result =
        makeRealProfile(stateFor("proxies:\n  - {name: PROXY, type: ss, server: a, port: 1}\n"
                                 "  - {name: PROXY 2, type: ss, server: b, port: 2}\n"));
    expectGolden("proxy-3", result.yaml);
    // PROXY and PROXY 2 are both taken by nodes, so the group becomes PROXY 3, and the final rule
    // must follow the new name.
    EXPECT_EQ(rulesOf(result).back(), "MATCH,PROXY 3");
}

TEST(ProfileBuild, ExistingFinalRuleStaysLastAndGeoRulesGoInFrontOfIt) {
    auto result =
        makeRealProfile(stateFor("proxy-groups:\n  - {name: G, type: select, proxies: [DIRECT]}\n"
                                 "rules:\n  - DOMAIN,a.com,G\n  - MATCH,G\n"));
    // Rules are tried from the top and MATCH accepts everything, so geo rules placed after MATCH,G
    // would never apply. They still come after the profile's own DOMAIN rule.
    EXPECT_EQ(rulesOf(result),
              (std::vector<std::string>{"DOMAIN,a.com,G", "GEOSITE,private,DIRECT",
                                        "GEOIP,LAN,DIRECT,no-resolve", "GEOSITE,cn,DIRECT",
                                        "GEOIP,CN,DIRECT", "MATCH,G"}));
}

TEST(ProfileBuild, FirstGroupWithoutANameGetsNoTargetlessFinalRule) {
    auto result = makeRealProfile(stateFor("proxy-groups:\n  - {type: select}\n"));
    for (const auto& rule : rulesOf(result))
        EXPECT_NE(rule.rfind("MATCH", 0), 0u) << rule;
}

TEST(ProfileBuild, BaseModeAddsNoGeoRulesButStillAGroupForTheFallback) {
    auto state = stateFor("proxies:\n  - {name: n1, type: ss, server: a, port: 1}\n");
    // With a fallback target set, the build adds no rules, but the named target must exist, so a
    // group called Auto is added.
    state.fallbackTarget = "Auto";
    auto result = makeRealProfile(state);
    expectGolden("base", result.yaml);
    Json config = yamlToJson(result.yaml);
    EXPECT_EQ(config["proxy-groups"][0]["name"], "Auto");
    EXPECT_TRUE(config["rules"].empty());
    // Once the profile is said to have groups of its own, that extra group is left out.
    state.hasProfileGroups = true;
    EXPECT_FALSE(yamlToJson(makeRealProfile(state).yaml).contains("proxy-groups"));
}

TEST(ProfileBuild, AddedMatchRulesTakeTheMatchTarget) {
    auto state = stateFor("rules:\n  - MATCH,Final\n");
    state.addedRules = {Rule::parse("DOMAIN,x.com,match"), Rule::parse("DOMAIN,y.com,DIRECT")};
    // The word "match" as a target is a placeholder. It takes the target of the profile's own
    // MATCH rule, here Final.
    EXPECT_EQ(rulesOf(makeRealProfile(state))[0], "DOMAIN,x.com,Final");
    // An explicit target wins over the profile's and is trimmed first.
    state.matchTarget = " Mine ";
    EXPECT_EQ(rulesOf(makeRealProfile(state))[0], "DOMAIN,x.com,Mine");
    state.matchTarget.reset();
    // With neither an explicit target nor a MATCH rule to take one from, the placeholder stays as
    // written.
    state.rawConfig = Json::object();
    EXPECT_EQ(rulesOf(makeRealProfile(state))[0], "DOMAIN,x.com,match");
}

TEST(ProfileBuild, HostsAndDns) {
    auto state = stateFor("dns:\n  enable: false\n  nameserver: [1.1.1.1]\n");
    state.realPatchConfig.hosts.set("two.test", "10.0.0.1, 10.0.0.2;10.0.0.3");
    state.realPatchConfig.hosts.set("one.test", "10.0.0.9");
    state.appendSystemDns = true;
    auto result = makeRealProfile(state);
    expectGolden("hosts-dns", result.yaml);
    Json config = yamlToJson(result.yaml);
    // Comma and semicolon both separate addresses, and spaces around them are dropped. Several
    // addresses become a list, while a single one stays a plain string.
    EXPECT_EQ(config["hosts"]["two.test"], Json::array({"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
    EXPECT_EQ(config["hosts"]["one.test"], "10.0.0.9");
    // The profile turned DNS off, yet the built config has it on.
    EXPECT_EQ(config["dns"]["enable"], true);
    EXPECT_EQ(config["dns"]["enhanced-mode"], "fake-ip");
    // The system resolver goes at the end of the profile's own list.
    EXPECT_EQ(config["dns"]["nameserver"].back(), "system://");
}

TEST(ProfileBuild, SafeModeAndControllerAndTun) {
    auto state = stateFor("iptables: {enable: true, inbound-interface: 'eth 0'}\n");
    state.realPatchConfig.externalController = ExternalControllerStatus::open;
    state.bypassPrivateRoute = true;
    Json config = yamlToJson(makeRealProfile(state).yaml);
    EXPECT_EQ(config["external-controller"], "127.0.0.1:9090");
    // The whole iptables section is replaced, so the profile's interface name goes too.
    EXPECT_EQ(config["iptables"], (Json{{"enable", false}}));
    EXPECT_EQ(config["tun"]["route-exclude-address"].size(), 11u);
    EXPECT_EQ(config["tun"]["dns-hijack"], Json::array({"any:53"}));
    // The controller is still set to open in this state, so the empty address shows that safe mode
    // overrides it.
    state.safeMode = true;
    config = yamlToJson(makeRealProfile(state).yaml);
    EXPECT_EQ(config["external-controller"], "");
    EXPECT_EQ(config["listeners"], Json::array());
    EXPECT_EQ(config["dns"]["listen"], "");
}

TEST(ProfileBuild, ProvidersAreConfinedToTheProfilesOwnFolder) {
    base::ScopedTempDir dir;
    auto state = stateFor(
        "rule-providers:\n  local: {type: file, path: /etc/passwd, behavior: domain}\n"
        "  inl: {type: inline, payload: [a.com]}\n"
        "proxy-providers:\n  sub: {type: http, url: 'https://x.test/s', path: ../../escape}\n");
    state.profilesPath = dir.path().string();
    // A file of the older naming scheme moves to the new place.
    fs::path legacy =
        getProvidersFilePathInner(state.profilesPath, 42, "proxies", "https://x.test/s");
    fs::create_directories(legacy.parent_path());
    std::ofstream(legacy) << "old";
    auto result = makeRealProfile(state);
    Json config = yamlToJson(result.yaml);
    fs::path local = fs::path(state.profilesPath) / "providers" / "42" / "rules" /
                     md5Hex("rule-providers/local");
    // The path the profile asked for is ignored. The file name is a hash of section and provider
    // name, so neither can steer the location.
    EXPECT_EQ(config["rule-providers"]["local"]["path"], local.string());
    EXPECT_FALSE(config["rule-providers"]["inl"].contains("path"));
    fs::path sub =
        getProvidersFilePathInner(state.profilesPath, 42, "proxies", "sub@https://x.test/s");
    EXPECT_EQ(config["proxy-providers"]["sub"]["path"], sub.string());
    // The old content at the new path, with the old path gone, shows a move and not a fresh file
    // or a copy.
    EXPECT_EQ(readFile(sub), "old");
    EXPECT_FALSE(fs::exists(legacy));

    // The golden uses a fixed folder, so that its text does not depend on the test's.
    state.profilesPath = "/home/u/profiles";
    state.injectedRuleProviders = {{"app", {{"type", "file"}, {"path", "/data/app.mrs"}}}};
    expectGolden("providers", makeRealProfile(state).yaml);
}

TEST(ProfileBuild, DomainRoutingRulesComeFirstWithTheHeaderLine) {
    auto state = stateFor(
        "proxy-groups:\n  - {name: Hidden, type: select, hidden: true, proxies: [DIRECT]}\n"
        "  - {name: Line, type: select, proxies: [DIRECT]}\nrules:\n  - MATCH,Line\n");
    state.domainRoutes.set("example.com", DomainRoute::proxy);
    state.domainRoutes.set("*.example.com", DomainRoute::direct);
    state.domainRoutes.set("a.example.com", DomainRoute::proxy);
    state.domainRoutesExpireAt = 1767225600;
    auto result = makeRealProfile(state);
    expectGolden("domain-routing", result.yaml);
    // The header gives the number of routes, then the expiry value.
    EXPECT_EQ(result.yaml.substr(0, result.yaml.find('\n') + 1),
              "# velquin-domain-routing: 3 1767225600\n");
    auto rules = rulesOf(result);
    // The first matching rule wins, so narrower domains come first: a.example.com, then
    // *.example.com, then example.com. In the reverse order the plain suffix would catch
    // everything. Proxy routes go to Line, as the first group is hidden.
    EXPECT_EQ(std::vector<std::string>(rules.begin(), rules.begin() + 3),
              (std::vector<std::string>{"DOMAIN-SUFFIX,a.example.com,Line",
                                        "DOMAIN-WILDCARD,*.example.com,DIRECT",
                                        "DOMAIN-SUFFIX,example.com,Line"}));
    EXPECT_EQ(result.md5, md5Hex(result.yaml));
    // The expiry appears only in the header comment, yet the hash must change with it, because it
    // covers the whole text.
    state.domainRoutesExpireAt = 1767225601;
    EXPECT_NE(makeRealProfile(state).md5, result.md5);
}

TEST(ProfileBuild, Socks5ChainReplacesEveryNodeOrRejectsThemAll) {
    auto state = stateFor(
        "proxies:\n  - {name: n1, type: ss, server: a, port: 1, cipher: aes-128-gcm}\n"
        "proxy-groups:\n  - {name: G, type: select, proxies: [n1]}\n");
    state.socks5Chain = {true, " [2001:db8::1] ", 1080, "u", "p"};
    state.socks5ChainAllowed = true;
    auto result = makeRealProfile(state);
    expectGolden("socks5-chain", result.yaml);
    Json proxies = yamlToJson(result.yaml)["proxies"];
    ASSERT_EQ(proxies.size(), 2u);
    // Surrounding spaces and the IPv6 brackets are both stripped from the server setting.
    EXPECT_EQ(proxies[0]["server"], "2001:db8::1");
    // The first entry is the SOCKS5 hop, which dials through the second, the original node with
    // its cipher kept.
    EXPECT_EQ(proxies[0]["dialer-proxy"], proxies[1]["name"]);
    EXPECT_EQ(proxies[1]["cipher"], "aes-128-gcm");

    // Without the plan's permission, or with settings that could not be read: fail closed.
    for (auto [chain, allowed] :
         {std::pair{state.socks5Chain, false}, std::pair{Socks5ChainConfig::unreadable(), true}}) {
        // The list above copied the working chain before the first pass, so overwriting the state
        // here does not alter the cases.
        state.socks5Chain = chain;
        state.socks5ChainAllowed = allowed;
        Json rejected = yamlToJson(makeRealProfile(state).yaml)["proxies"];
        // The node keeps its name as a reject entry, so group G, which lists n1, still refers to
        // something that exists.
        EXPECT_EQ(rejected, Json::array({Json{{"name", "n1"}, {"type", "reject"}}}));
    }
    // Providers or no nodes: the build fails.
    state.rawConfig["proxy-providers"] = {{"p", {{"type", "http"}, {"url", "https://x"}}}};
    EXPECT_THROW(makeRealProfile(state), Socks5ChainFormatError);
}

TEST(ProfileBuild, UnexpectedShapesFailTheBuild) {
    EXPECT_ANY_THROW(makeRealProfile(stateFor("rules: DOMAIN\n")));
    EXPECT_ANY_THROW(makeRealProfile(stateFor("rules: [1, 2]\n")));
    auto state = stateFor("dns: {enable: true, nameserver: 8.8.8.8}\n");
    // Appending the system resolver needs a list, and here nameserver is a single value.
    state.appendSystemDns = true;
    EXPECT_ANY_THROW(makeRealProfile(state));
    // Counting is lenient where building is strict: a section that is not a list counts as 0, and
    // list elements count whatever their type.
    EXPECT_EQ(configCountsOf(Json{{"rules", "x"}, {"proxies", Json::array({1})}}),
              (ConfigCounts{0, 1, 0}));
}

TEST(ProfileBuild, TaskRunsOnAWorkerAndTheConfigFileIsOwnerOnly) {
    base::VirtualLoop loop;
    auto result = loop.run(makeRealProfileTask(stateFor("")));
    EXPECT_EQ(result, makeRealProfile(stateFor("")));
    base::ScopedTempDir dir;
    fs::path file = dir / "config.yaml";
    writeCoreConfigFile(file, result.yaml);
    EXPECT_EQ(readFile(file), result.yaml);
    // Masking with perms::all leaves the nine read, write and execute bits, so special bits such
    // as set-group-id can't affect the comparison.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
