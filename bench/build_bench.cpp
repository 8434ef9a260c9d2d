// The core configuration build for a large profile in base and full mode, the YAML writer
// next to yaml-cpp's emitter on the same tree, and CIDR subtraction of many blocks.

#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include "app/common/profile_build.h"
#include "app/common/util/cidr.h"
#include "app/common/util/yaml_writer.h"

namespace {

using base::Json;
using namespace velquin;

// 5,000 proxies, 500 groups and 30,000 rules.
Json bigProfile() {
    Json proxies = Json::array();
    for (int i = 0; i < 5000; ++i)
        proxies.push_back({{"name", "node " + std::to_string(i)},
                           {"type", "vmess"},
                           {"server", "s" + std::to_string(i) + ".example.com"},
                           {"port", 443},
                           {"uuid", "2a9c1f5e-1234-4f00-9a00-" + std::to_string(100000 + i)},
                           {"alterId", 0},
                           {"cipher", "auto"},
                           {"tls", true},
                           {"network", "ws"},
                           {"ws-opts", {{"path", "/ws"}, {"headers", {{"Host", "cdn.example"}}}}}});
    Json groups = Json::array();
    for (int g = 0; g < 500; ++g) {
        Json members = Json::array();
        for (int k = 0; k < 10; ++k)
            members.push_back("node " + std::to_string((g * 10 + k) % 5000));
        groups.push_back({{"name", "group " + std::to_string(g)},
                          {"type", g % 2 ? "url-test" : "select"},
                          {"proxies", members},
                          {"url", "https://www.gstatic.com/generate_204"},
                          {"interval", 300}});
    }
    Json rules = Json::array();
    for (int r = 0; r < 30000; ++r)
        rules.push_back("DOMAIN-SUFFIX,site" + std::to_string(r) + ".example,group " +
                        std::to_string(r % 500));
    rules.push_back("MATCH,group 0");
    return {{"mixed-port", 7890}, {"proxies", proxies}, {"proxy-groups", groups}, {"rules", rules}};
}

const Json& profile() {
    static const Json p = bigProfile();
    return p;
}

MakeRealProfileState stateFor(bool baseMode) {
    MakeRealProfileState s;
    s.profilesPath = "/tmp/velquin-bench-profiles";
    s.profileId = 1;
    s.rawConfig = profile();
    if (baseMode) {
        s.rawConfig.erase("rules");
        s.fallbackTarget = "group 0";
        s.hasProfileGroups = true;
    }
    return s;
}

void BM_BuildFullMode(benchmark::State& state) {
    auto input = stateFor(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(makeRealProfile(input));
}
BENCHMARK(BM_BuildFullMode)->Unit(benchmark::kMillisecond);

void BM_BuildBaseMode(benchmark::State& state) {
    auto input = stateFor(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(makeRealProfile(input));
}
BENCHMARK(BM_BuildBaseMode)->Unit(benchmark::kMillisecond);

void BM_WriteYaml(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(writeYaml(profile()));
}
BENCHMARK(BM_WriteYaml)->Unit(benchmark::kMillisecond);

YAML::Node toNode(const Json& v) {
    switch (v.type()) {
        case Json::value_t::object: {
            YAML::Node n(YAML::NodeType::Map);
            for (auto it = v.begin(); it != v.end(); ++it)
                n[it.key()] = toNode(it.value());
            return n;
        }
        case Json::value_t::array: {
            YAML::Node n(YAML::NodeType::Sequence);
            for (const auto& item : v)
                n.push_back(toNode(item));
            return n;
        }
        case Json::value_t::string:
            return YAML::Node(v.get<std::string>());
        case Json::value_t::boolean:
            return YAML::Node(v.get<bool>());
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return YAML::Node(v.get<int64_t>());
        case Json::value_t::number_float:
            return YAML::Node(v.get<double>());
        default:
            return YAML::Node();
    }
}

// yaml-cpp's emitter on the same tree (the tree conversion is outside the timing).
void BM_YamlCppEmitter(benchmark::State& state) {
    YAML::Node node = toNode(profile());
    for (auto _ : state) {
        YAML::Emitter out;
        out << node;
        benchmark::DoNotOptimize(out.c_str());
    }
}
BENCHMARK(BM_YamlCppEmitter)->Unit(benchmark::kMillisecond);

void BM_SubtractCidrs(benchmark::State& state) {
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    for (int i = 0; i < 5000; ++i) {
        include.push_back(std::to_string(i % 223 + 1) + "." + std::to_string(i % 256) + ".0.0/16");
        exclude.push_back(std::to_string(i % 223 + 1) + "." + std::to_string(i % 256) + "." +
                          std::to_string(i % 250) + ".0/24");
        char v6[64];
        std::snprintf(v6, sizeof v6, "2001:db8:%x::/48", i);
        include.push_back(v6);
        std::snprintf(v6, sizeof v6, "2001:db8:%x:%x::/64", i, i % 4096);
        exclude.push_back(v6);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(subtractCidrs(include, exclude));
}
BENCHMARK(BM_SubtractCidrs)->Unit(benchmark::kMillisecond);

}  // namespace
