// The core configuration build for a large profile in base and full mode, reading that profile
// from its YAML text (next to libyaml's bare event scan and yaml-cpp's reader of the same text),
// the YAML writer next to yaml-cpp's emitter on the same tree, and CIDR subtraction of many
// blocks.

#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>
#include <yaml.h>

#include "app/common/profile_build.h"
#include "app/common/util/cidr.h"
#include "app/common/util/yaml.h"
#include "app/common/util/yaml_writer.h"

namespace {

using base::Json;
using namespace velquin;

// 5,000 proxies, 500 groups and 30,000 rules.
Json bigProfile() {
    // Everything derives from the loop counters, so each run builds the same tree and its timings
    // can be compared.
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
        // Group 7 holds node 70 to node 79. With 500 groups of ten, each of the 5,000 nodes
        // belongs to exactly one group, and every member names a proxy that exists.
        Json members = Json::array();
        for (int k = 0; k < 10; ++k)
            members.push_back("node " + std::to_string((g * 10 + k) % 5000));
        groups.push_back({{"name", "group " + std::to_string(g)},
                          {"type", g % 2 ? "url-test" : "select"},
                          {"proxies", members},
                          {"url", "https://www.gstatic.com/generate_204"},
                          {"interval", 300}});
    }
    // The targets go round the 500 groups, so each one is named by 60 of these rules.
    Json rules = Json::array();
    for (int r = 0; r < 30000; ++r)
        rules.push_back("DOMAIN-SUFFIX,site" + std::to_string(r) + ".example,group " +
                        std::to_string(r % 500));
    // Rules are tried in order and MATCH takes whatever is left, so it has to come last.
    rules.push_back("MATCH,group 0");
    return {{"mixed-port", 7890}, {"proxies", proxies}, {"proxy-groups", groups}, {"rules", rules}};
}

// Built on the first call and shared from then on. It is const because the benchmarks in this
// program all start from this one tree.
const Json& profile() {
    static const Json p = bigProfile();
    return p;
}

MakeRealProfileState stateFor(bool baseMode) {
    MakeRealProfileState s;
    s.profilesPath = "/tmp/velquin-bench-profiles";
    s.profileId = 1;
    // This copies the shared tree, so erasing the rules below leaves profile() whole for the other
    // benchmarks.
    s.rawConfig = profile();
    // Base mode goes without the profile's own rules and names a fallback target instead. "group
    // 0" has to be a group that bigProfile() creates.
    if (baseMode) {
        s.rawConfig.erase("rules");
        s.fallbackTarget = "group 0";
        s.hasProfileGroups = true;
    }
    return s;
}

void BM_BuildFullMode(benchmark::State& state) {
    // Made before the loop, so copying the profile into the state is not timed. The same input
    // serves all iterations.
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

// The profile's text, as a profile file holds it (about 2.2 MB).
const std::string& profileText() {
    // The text comes from writeYaml, so the read benchmarks measure the style this writer
    // produces, not every form YAML allows.
    static const std::string text = writeYaml(profile());
    return text;
}

void BM_ReadProfile(benchmark::State& state) {
    // Fetching the text here builds the profile and writes it out before the timing starts,
    // whichever benchmark runs first.
    const std::string& text = profileText();
    for (auto _ : state)
        benchmark::DoNotOptimize(yamlToJson(text));
    // Iterations times text size gives bytes per second. The libyaml and yaml-cpp benchmarks
    // report the same figure over the same text, so the three rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(std::to_string(text.size() / 1000) + " kB");
}
BENCHMARK(BM_ReadProfile)->Unit(benchmark::kMillisecond);

// What a full-mode build from a profile file costs: reading its text and building.
void BM_ReadAndBuildFullMode(benchmark::State& state) {
    const std::string& text = profileText();
    for (auto _ : state) {
        // A new state for each iteration, since the build is handed the last one by move. Parsing
        // straight into rawConfig also spares a copy of the tree.
        MakeRealProfileState s;
        s.profilesPath = "/tmp/velquin-bench-profiles";
        s.profileId = 1;
        s.rawConfig = yamlToJson(text);
        benchmark::DoNotOptimize(makeRealProfile(std::move(s)));
    }
}
BENCHMARK(BM_ReadAndBuildFullMode)->Unit(benchmark::kMillisecond);

// libyaml's parser alone over the same text: the floor under the reader.
void BM_LibyamlEventScan(benchmark::State& state) {
    const std::string& text = profileText();
    for (auto _ : state) {
        // A parser is used up once it reaches the end of its input, so each iteration sets up and
        // deletes its own.
        yaml_parser_t parser;
        yaml_parser_initialize(&parser);
        // libyaml keeps a pointer to the input and does not copy it. The text is static and so
        // outlives the parser.
        yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()),
                                     text.size());
        size_t events = 0;
        for (bool done = false; !done;) {
            yaml_event_t event;
            // A return of 0 means a parse error and leaves no event to delete. The break leaves
            // only the event loop, so the parser is still deleted below.
            if (!yaml_parser_parse(&parser, &event)) {
                state.SkipWithError("libyaml refused the profile");
                break;
            }
            // The type is read before yaml_event_delete, which clears the event.
            done = event.type == YAML_STREAM_END_EVENT;
            yaml_event_delete(&event);
            ++events;
        }
        yaml_parser_delete(&parser);
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LibyamlEventScan)->Unit(benchmark::kMillisecond);

// Recurses through the tree so that yaml-cpp's result ends as the same kind of value yamlToJson
// returns. Map keys become strings whatever they look like, and a repeated key keeps its later
// value.
Json fromNode(const YAML::Node& node) {
    switch (node.Type()) {
        case YAML::NodeType::Map: {
            Json out = Json::object();
            for (const auto& kv : node)
                out[kv.first.as<std::string>()] = fromNode(kv.second);
            return out;
        }
        case YAML::NodeType::Sequence: {
            Json out = Json::array();
            for (const auto& item : node)
                out.push_back(fromNode(item));
            return out;
        }
        case YAML::NodeType::Scalar:
            // yaml-cpp tags a plain scalar "?" and a quoted one "!". An unquoted 443 therefore
            // goes to typedPlainScalar to get its type, while "443" in quotes stays a string.
            return node.Tag() == "?" ? typedPlainScalar(node.Scalar()) : Json(node.Scalar());
        // Null and undefined nodes both become a JSON null.
        default:
            return nullptr;
    }
}

// yaml-cpp's parser and the node to JSON conversion on the same text.
void BM_YamlCppRead(benchmark::State& state) {
    const std::string& text = profileText();
    for (auto _ : state)
        benchmark::DoNotOptimize(fromNode(YAML::Load(text)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_YamlCppRead)->Unit(benchmark::kMillisecond);

void BM_WriteYaml(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(writeYaml(profile()));
}
BENCHMARK(BM_WriteYaml)->Unit(benchmark::kMillisecond);

// The reverse of fromNode. The leaves keep their types, so the emitter formats numbers and
// booleans itself instead of receiving finished text.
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
        // Both integer kinds pass through int64_t. The largest integer in the profile is 7890, so
        // none comes near the limit.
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
        // An emitter collects its output, so a reused one would append each document to the one
        // before.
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
        // The longest text written here, such as 2001:db8:1387:387::/64, has 22 characters and
        // fits with room to spare.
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
