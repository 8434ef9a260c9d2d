/*
 * Checks yamlToJson in two ways: against a tree built from yaml-cpp's nodes, and against fixed
 * values and messages. For the first, expectSameAsOld sends one text through oldReader and
 * yamlToJson and compares the trees with same(), or checks that both refuse. Fixture files,
 * handwritten snippets, ProfileGenerator's output and text from writeYaml take that path. The
 * second covers number and tag rules, error positions, aliases inside their own node, the alias
 * budget and the depth limit, mostly through errorOf, which turns a refusal into its message.
 */
#include "app/common/util/yaml.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/common/util/yaml_writer.h"

namespace {

using base::Json;
using velquin::kYamlAliasBudget;
using velquin::kYamlMaxDepth;
using velquin::yamlToJson;

// The reader the app had before, over yaml-cpp's node tree: the reference for the tree.
Json oldConvert(const YAML::Node& node) {
    // Recurses once per level, so the nesting of the text sets the stack use. Null nodes take the
    // default branch and become JSON null.
    switch (node.Type()) {
        case YAML::NodeType::Map: {
            Json out = Json::object();
            // A key that is a map or a sequence makes as<std::string>() throw, which oldReader
            // turns into a refusal. Assigning through operator[] lets the last of several equal
            // keys win: {a: 1, b: 2, a: 3} gives a = 3, still ahead of b.
            for (const auto& kv : node)
                out[kv.first.as<std::string>()] = oldConvert(kv.second);
            return out;
        }
        case YAML::NodeType::Sequence: {
            Json out = Json::array();
            for (const auto& item : node)
                out.push_back(oldConvert(item));
            return out;
        }
        case YAML::NodeType::Scalar:
            // yaml-cpp gives an untagged plain scalar the tag "?" and an untagged quoted or block
            // one "!". Only the first is typed, so 12 becomes a number while '12' and !!str 12
            // stay text.
            return node.Tag() == "?" ? velquin::typedPlainScalar(node.Scalar())
                                     : Json(node.Scalar());
        default:
            return nullptr;
    }
}

Json oldReader(const std::string& text) {
    try {
        Json json = oldConvert(YAML::Load(text));
        // An empty text, a lone comment and a bare ~ all load as null at the top and count as an
        // empty object. Nulls further down stay null.
        return json.is_null() ? Json::object() : json;
    } catch (const YAML::Exception& e) {
        // Only yaml-cpp's own exceptions get the prefix. Others pass through unchanged, and
        // expectSameAsOld counts them as refusals too.
        throw std::runtime_error(std::string("malformed YAML: ") + e.what());
    }
}

// Equal in type as well as value (1 and 1.0 differ), NaN equal to NaN.
bool same(const Json& a, const Json& b) {
    // Json's own == takes 1 and 1.0 as equal, so the types have to be compared before any value.
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
        case Json::value_t::object: {
            if (a.size() != b.size())
                return false;
            // The sizes are equal here, so j cannot run past its end. Walking both in step
            // compares the order of the keys as well as their names and values.
            for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
                if (i.key() != j.key() || !same(*i, *j))
                    return false;
            return true;
        }
        case Json::value_t::array: {
            if (a.size() != b.size())
                return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (!same(a[i], b[i]))
                    return false;
            return true;
        }
        case Json::value_t::number_float: {
            double x = a.get<double>();
            double y = b.get<double>();
            // NaN never equals itself and so needs its own test. 0.0 == -0.0 holds, so the sign
            // bit has to tell those two apart.
            return (std::isnan(x) && std::isnan(y)) ||
                   (x == y && std::signbit(x) == std::signbit(y));
        }
        default:
            return a == b;
    }
}

// Both readers agree: the same tree, or both refuse (unless the text is known to be YAML).
void expectSameAsOld(const std::string& text, bool valid = false) {
    // Stays empty when the old reader refuses; oldError then holds the reason for the messages
    // below.
    std::optional<Json> old;
    std::string oldError;
    try {
        old = oldReader(text);
    } catch (const std::exception& e) {
        oldError = e.what();
        // With valid set, a refusal by yaml-cpp is itself a failure. Without this, a text that
        // both readers refuse would pass unnoticed.
        EXPECT_FALSE(valid) << oldError << "\n" << text;
    }
    try {
        Json now = yamlToJson(text);
        // ASSERT_TRUE guards the dereference of old below. It returns from this helper only, so
        // the calling test goes on with its next text.
        ASSERT_TRUE(old) << "yaml-cpp refused (" << oldError << ") what the reader took:\n"
                         << text << "\nas " << now.dump();
        EXPECT_TRUE(same(*old, now)) << text << "\nold: " << old->dump() << "\nnew: " << now.dump();
    } catch (const std::runtime_error& e) {
        EXPECT_FALSE(old) << "refused (" << e.what() << ") what yaml-cpp took:\n" << text;
        // rfind with start position 0 can match only at the beginning, so this checks that the
        // message starts with the prefix.
        EXPECT_EQ(std::string(e.what()).rfind("malformed YAML: error at line ", 0), 0u) << e.what();
    }
}

// Binary mode keeps the line endings as they are on disk. An empty file gives an empty string,
// which oldReader turns into an empty object.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(YamlReader, FixtureFilesReadAsBefore) {
    const std::filesystem::path root = VELQUIN_SOURCE_DIR;
    int files = 0;
    for (const char* dir : {"app", "tools", "helper"}) {
        // The iterator throws if one of the three directories does not exist, which fails the
        // test.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / dir)) {
            auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".yaml" && ext != ".yml"))
                continue;
            SCOPED_TRACE(entry.path().string());
            // Every .yaml or .yml file under these directories is held to be valid. A deliberately
            // malformed fixture placed there fails this test.
            expectSameAsOld(readFile(entry.path()), true);
            ++files;
        }
    }
    // Without this check a tree that holds no YAML files would pass with nothing compared.
    EXPECT_GT(files, 0);
}

TEST(YamlReader, ScalarsKeysAnchorsAndTagsReadAsBefore) {
    // These run with valid left false, so a text may be refused as long as both readers refuse it.
    // One that only a single reader takes fails here and belongs in the loop at the end of the
    // test.
    const std::vector<std::string> texts = {
        "",
        "# only a comment\n",
        "---\n",
        "~\n",
        "just text\n",
        "'quoted'\n",
        "[1, 2]\n",
        // the core schema's types, and what stays text
        "a: [1, -2, +3, 0, -0, 007, 1.5, -.5, .5, 1., 1e3, 1E-3, +1e+3, 9223372036854775807]\n"
        "b: [true, True, TRUE, false, False, FALSE, yes, no, on, off, y, n, tRUE]\n"
        "c: [~, null, Null, NULL, nULL, '', '~', \"null\"]\n"
        "d: [.nan, .NaN, .NAN, .inf, .Inf, .INF, +.inf, -.inf, -.Inf, -.INF, .iNf, nan, inf]\n"
        "e: [0x1F, 0o17, 1_000, 2001-12-14, '12', \"1.5\", 12:30, 1.2.3, 1e, e3, -, +]\n",
        "empty:\nlist:\n  -\n  - \nmap: {a: , b}\n",
        // block and quoted scalars stay text
        "lit: |\n  a\n   b\n\n  c\nfold: >\n  a\n  b\n\n  c\nkeep: |+\n  x\n\nstrip: >-\n  1\n",
        "dq: \"a\\tb\\n\\u00e9\\x41\\\\\"\nsq: 'it''s'\nml: a\n  b\n   c\n",
        "url: http://x.example:80/p?q=1#f\nhash: a #comment\ncolon: a:b\n",
        "unicode: 日本語\nemoji: \"\xF0\x9F\x98\x80\"\nkey é: v\n",
        // keys: raw text, null keys read "null", repeated keys keep the first place
        "1: a\n1.50: b\ntrue: c\n~: d\nnull: e\n\"\": f\n'~': g\n? : h\n? x\n",
        "a: 1\nb: 2\na: 3\n",
        "{a: 1, b: 2, a: {c: 3}}\n",
        // anchors and aliases, merge keys as ordinary keys
        "base: &b {p: 1, q: [x, y]}\nuse: *b\nlist: [*b, *b]\n",
        "d: &d {type: ss, port: 1}\nproxies:\n  - <<: *d\n    name: a\n  - {<<: *d, name: b}\n",
        "n: &n 12\ns: &s '12'\nz: &z ~\ne: &e\nx: [*n, *s, *z, *e]\n*n : num\n*s : str\n*z : nul\n",
        "a: &a [&a [x], *a]\nb: *a\n",
        "a: &x 1\nb: &x 2\nc: *x\n",
        "&k key: v\nother: *k\n",
        "a: &a 1\na: 2\nb: *a\n",
        // other tags make text (the core types' tags: NumbersAndCoreTagsKeepTheirMeaning)
        "a: !!str 12\nd: ! 12\ne: !local x\nf: !!str\ng: !!map {a: 1}\n",
        "--- !!map\nx: 1\n",
        "%YAML 1.1\n---\na: 1\n",
        // only the first document counts
        "a: 1\n---\nb: 2\n",
        "a: 1\n...\n",
        // layout
        "a:\n - 1\n  - 2\n",
        "a:\t1\n",
        "- a: 1\n  b: [1, {c: d}]\n- - x\n  - y\n",
        "? a\n: b\n",
        "\xEF\xBB\xBF"
        "a: bom\n",
        "a: \"two\n  lines\"\n",
        // refused by both
        "[a, b\n",
        "a: *nope\n",
        "? [1]\n: 2\n",
        "? {a: 1}\n: 2\n",
        "k: v\n- x\n",
        "a: b: c\n",
        "a: \"\\q\"\n",
        "{a: 1\n",
        "a: &x [1]\n*x : 2\n",
    };
    for (const auto& text : texts)
        expectSameAsOld(text);
    // Not YAML, though yaml-cpp took them (an empty flow entry, an open quote, a map after a
    // sequence at the same level).
    for (const char* text : {"flow: [a, , b]\n", "a: 'open\n", "- a\nb: c\n"}) {
        // The yaml-cpp half is asserted too, so each text stays a real difference between the
        // readers. If yaml-cpp came to refuse one, it would fit the list above.
        EXPECT_NO_THROW(oldReader(text)) << text;
        EXPECT_THROW(yamlToJson(text), std::runtime_error) << text;
    }
}

// Profiles of the core's shape in many layouts, the values drawn from texts that YAML reads in
// different ways.
class ProfileGenerator {
public:
    // mt19937 gives the same numbers for a seed everywhere, but uniform_int_distribution is left
    // to the standard library. A seed therefore repeats the same profiles only with the same
    // library.
    explicit ProfileGenerator(uint32_t seed) : rng_(seed) {}

    // Sections are written in a fixed order because an alias must follow its anchor: defaults,
    // proxies and names come before the groups that refer to them. The random engine is not reset,
    // so successive calls give different profiles.
    std::string profile() {
        out_.str("");
        anchors_.clear();
        if (chance(4))
            out_ << "---\n";
        if (chance(3))
            out_ << "# generated\n";
        out_ << "mixed-port: " << pick({"7890", "'7890'", "\"7890\"", "7890.0", "0x1ed2"}) << "\n";
        out_ << "allow-lan: " << pick({"true", "false", "True", "no", "~", "''"}) << "\n";
        if (chance(2)) {
            out_ << "defaults: &defaults\n  udp: true\n  skip-cert-verify: "
                 << pick({"false", "'false'", "off"}) << "\n";
            // This is the first push of a profile, so defaults, when present, is always
            // anchors_[0]. proxy() relies on that position.
            anchors_.push_back("defaults");
        }
        if (chance(3))
            out_ << "dns:\n  enable: true\n  nameserver: [" << pick({"8.8.8.8", "'1.1.1.1'"})
                 << ", https://dns.example/dns-query]\n  fake-ip-range: 198.18.0.1/16\n";
        int proxies = uniform(0, 12);
        // An empty list is spelled out as [], because a bare "proxies:" would read as null. The
        // groups and the rules below do the same.
        out_ << "proxies:" << (proxies == 0 ? " []" : "") << "\n";
        for (int i = 0; i < proxies; ++i)
            proxy(i);
        if (chance(3)) {
            out_ << "names: &names [";
            for (int i = 0; i < proxies; ++i)
                out_ << (i ? ", " : "") << "\"node " << i << "\"";
            out_ << "]\n";
            anchors_.push_back("names");
        }
        int groups = uniform(0, 5);
        out_ << "proxy-groups:" << (groups == 0 ? " []" : "") << "\n";
        for (int g = 0; g < groups; ++g)
            group(g, proxies);
        int rules = uniform(0, 10);
        out_ << "rules:" << (rules == 0 ? " []" : "") << "\n";
        for (int r = 0; r < rules; ++r)
            out_ << "  - " << rule(r) << "\n";
        // One profile in five, on average, sets its first key again. The value must then be 7891
        // while the key keeps its place at the front.
        if (chance(5))
            out_ << "mixed-port: 7891\n";  // a repeated key
        if (chance(6))
            out_ << "---\nignored: document\n";
        return out_.str();
    }

private:
    // True once in n calls on average. n must be at least 1, and chance(1) is always true.
    bool chance(int n) { return uniform(0, n - 1) == 0; }
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // The list must not be empty, or the upper bound would be -1. An initializer_list has no
    // operator[], hence the iterator.
    std::string pick(std::initializer_list<const char*> items) {
        auto it = items.begin();
        std::advance(it, uniform(0, static_cast<int>(items.size()) - 1));
        return *it;
    }

    // A value that can stand in a flow or a block context.
    std::string value() {
        // proxy() puts these inside {...} as well as on block lines, so each must hold in both. A
        // plain text with a comma or a brace would split or end the flow map, which is why [x] and
        // {y} appear only in quotes.
        return pick(
            {"1",       "-1",      "0",           "007",     "1.5",       "1e3",
             ".inf",    "-.Inf",   ".nan",        "true",    "FALSE",     "yes",
             "~",       "null",    "''",          "'x y'",   "\"a\\tb\"", "a b",
             "a:b",     "/ws",     "a#b",         "'#x'",    "\"é\"",     "日本",
             "'it''s'", "1.2.3.4", "2001:db8::1", "12:30",   "0x1F",      "+1",
             "\"\"",    "'[x]'",   "\"{y}\"",     "!!str 5", "! 5",       "9223372036854775807"});
    }

    void proxy(int i) {
        std::string q = pick({"", "'", "\""});
        std::string full = q + "node " + std::to_string(i) + q;
        bool anchor = chance(4);
        if (chance(2)) {
            out_ << "  - " << (anchor ? "&p" + std::to_string(i) + " " : "") << "{name: " << full
                 << ", type: " << pick({"ss", "vmess", "trojan"}) << ", server: s" << i
                 << ".example, port: " << value() << ", extra: " << value() << "}\n";
        } else {
            // The block form puts the anchor on a line of its own so that it names the whole map.
            // In "- &p0 name: x" it would belong to the key "name" instead.
            out_ << "  - " << (anchor ? "&p" + std::to_string(i) + "\n    " : "")
                 << "name: " << full << "\n    type: " << pick({"ss", "vmess", "socks5"})
                 << "\n    server: s" << i << ".example\n    port: " << value() << "\n";
            // The alias is written only when this profile has the defaults anchor, since an
            // unknown alias is refused. The empty() test has to come before anchors_[0].
            if (!anchors_.empty() && anchors_[0] == "defaults" && chance(2))
                out_ << "    <<: *defaults\n";
            if (chance(3))
                out_ << "    ws-opts:\n      path: " << value()
                     << "\n      headers: {Host: " << value() << "}\n";
            if (chance(4))
                out_ << "    note: |\n      line one\n        indented: " << value() << "\n";
            // Repeats port inside one proxy, so repeated keys are tried in nested maps as well as
            // at the top.
            if (chance(5))
                out_ << "    port: " << value() << "\n";
        }
        // The name is recorded once the proxy's text is complete, so a later alias to it always
        // points at a closed node.
        if (anchor)
            anchors_.push_back("p" + std::to_string(i));
    }

    void group(int g, int proxies) {
        std::string q = pick({"", "'", "\""});
        out_ << "  - name: " << q << "group " << g << q;
        out_ << "\n    type: " << pick({"select", "url-test", "fallback"}) << "\n";
        // *names may be used only if the names list was written in this profile. chance(2) comes
        // last, so it draws a number only when the other conditions hold.
        if (proxies > 0 && std::find(anchors_.begin(), anchors_.end(), "names") != anchors_.end() &&
            chance(2)) {
            out_ << "    proxies: *names\n";
        } else if (chance(2)) {
            out_ << "    proxies: [DIRECT";
            // Picks at most four nodes, possibly the same one twice. With no proxies the loop does
            // not run, so uniform is never asked for the empty range 0 to -1.
            for (int k = 0; k < std::min(proxies, 4); ++k)
                out_ << ", \"node " << uniform(0, proxies - 1) << "\"";
            out_ << "]\n";
        } else {
            out_ << "    proxies:\n      - DIRECT\n";
            for (int k = 0; k < std::min(proxies, 3); ++k)
                out_ << "      - node " << uniform(0, proxies - 1) << "\n";
        }
        if (chance(2))
            out_ << "    interval: " << value() << "\n    url: https://x.example/204\n";
        // Groups come after everything that sets an anchor, so any recorded name is valid here.
        // The alias may bring in a map, such as a proxy, or the names list.
        if (!anchors_.empty() && chance(4))
            out_ << "    extra: *"
                 << anchors_[static_cast<size_t>(uniform(0, static_cast<int>(anchors_.size()) - 1))]
                 << "\n";
    }

    // Commas need no quotes in a block entry, and the colon in a:b is text because no space
    // follows it. In the MATCH rule the part from " #" on is a comment, so the value is just
    // MATCH,DIRECT.
    std::string rule(int r) {
        switch (uniform(0, 4)) {
            case 0:
                return "DOMAIN-SUFFIX,site" + std::to_string(r) + ".example,DIRECT";
            case 1:
                return "'IP-CIDR,10.0.0.0/8,DIRECT,no-resolve'";
            case 2:
                return "\"GEOIP,CN,group 0\"";
            case 3:
                return "MATCH,DIRECT # trailing comment";
            default:
                return "DOMAIN-KEYWORD,a:b,REJECT";
        }
    }

    std::mt19937 rng_;
    std::ostringstream out_;
    // Anchors written so far in the current profile, oldest first. profile() clears it, as an
    // alias cannot reach into another text.
    std::vector<std::string> anchors_;
};

TEST(YamlReader, GeneratedProfilesReadAsBefore) {
    ProfileGenerator gen(20260107);
    for (int i = 0; i < 500; ++i) {
        std::string text = gen.profile();
        expectSameAsOld(text, true);
        // expectSameAsOld only records a failure, so without this check one fault could print up
        // to 500 whole profiles.
        if (HasFailure())
            break;
    }
}

TEST(YamlReader, WrittenTreesReadBackAsBefore) {
    // What the app's writer makes, big maps with repeated keys included.
    Json big = Json::object();
    // 200 assignments to 150 keys: key 0 to key 49 are set twice, and key 0 ends as 150. The Json
    // object merges them, so the writer sees each key once; the repeats in the text come from
    // big2.
    for (int i = 0; i < 200; ++i)
        big["key " + std::to_string(i % 150)] = i;
    std::string text = velquin::writeYaml(Json{{"big", big}, {"n", {1, 2.5, "x", nullptr}}});
    text += "big2:\n";
    // Writes 200 lines with 120 different keys. k5 appears at i = 5 and i = 125, so 125 must win,
    // and k0 stays first although it is set again at i = 120.
    for (int i = 0; i < 200; ++i)
        text += "  k" + std::to_string(i % 120) + ": " + std::to_string(i) + "\n";
    expectSameAsOld(text);
    Json read = yamlToJson(text);
    EXPECT_EQ(read["big2"].size(), 120u);
    EXPECT_EQ(read["big2"]["k5"], 125);
    EXPECT_EQ(read["big2"].begin().key(), "k0");
}

// Returns "(read)" when the text is accepted, so a failed comparison shows that no error came.
// Exceptions of other types pass through and fail the test.
std::string errorOf(const std::string& text) {
    try {
        yamlToJson(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(read)";
}

// A number is read as what it says or refused; a core type's tag gives that type or an error.
TEST(YamlReader, NumbersAndCoreTagsKeepTheirMeaning) {
    // A core tag decides the type even for quoted text: !!int "1080" is the number 1080. The
    // 24-digit number is fine in quotes because it is text; left plain, it is refused in the next
    // table.
    const struct {
        const char* text;
        Json value;
    } read[] = {
        {"port: !!int \"1080\"\n", Json{{"port", 1080}}},
        {"port: !!int -7\n", Json{{"port", -7}}},
        {"rate: !!float 2\n", Json{{"rate", 2.0}}},
        {"on: !!bool 'true'\n", Json{{"on", true}}},
        {"none: !!null ''\n", Json{{"none", nullptr}}},
        {"big: 9223372036854775807\n", Json{{"big", INT64_MAX}}},
        {"text: '100000000000000000000000'\n", Json{{"text", "100000000000000000000000"}}},
    };
    for (const auto& c : read) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(yamlToJson(c.text), c.value);
    }
    // Positions count from 1 and point at the start of the value, which is its tag if it has one.
    // In "port: !!int ..." the tag starts at column 7, in "on: !!bool ..." at column 5.
    const struct {
        const char* text;
        const char* error;
    } refused[] = {
        {"port: 100000000000000000000000\n",
         "malformed YAML: error at line 1, column 7: the number 100000000000000000000000 does not "
         "fit a 64-bit integer"},
        {"port: !!int \"1080x\"\n",
         "malformed YAML: error at line 1, column 7: !!int 1080x is not an integer"},
        {"port: !!int 100000000000000000000000\n",
         "malformed YAML: error at line 1, column 7: the number 100000000000000000000000 does not "
         "fit a 64-bit integer"},
        {"rate: !!float fast\n",
         "malformed YAML: error at line 1, column 7: !!float fast is not a number"},
        {"on: !!bool maybe\n",
         "malformed YAML: error at line 1, column 5: !!bool maybe is not one"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        try {
            yamlToJson(c.text);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

TEST(YamlReader, ErrorsNameTheLineAndColumn) {
    struct Case {
        std::string text;
        std::string error;
    };
    // An unclosed or broken collection is reported with two places: where reading stopped and
    // where the collection starts. "\\0" in these strings is YAML's escape, not a raw NUL, and the
    // error points at the opening quote of the scalar that holds it.
    const std::vector<Case> cases = {
        {"a: [1, 2\n",
         "malformed YAML: error at line 2, column 1: did not find expected ',' or ']' while "
         "parsing a flow sequence that starts at line 1, column 4"},
        {"k: v\n- x\n",
         "malformed YAML: error at line 2, column 1: did not find expected key while parsing a "
         "block mapping that starts at line 1, column 1"},
        {"a:\n  b: *nope\n",
         "malformed YAML: error at line 2, column 6: the alias *nope names no anchor before it"},
        {"? [1]\n: 2\n", "malformed YAML: error at line 1, column 3: a map key must be a scalar"},
        {"a: &x {b: 1}\n*x : 2\n",
         "malformed YAML: error at line 2, column 1: a map key must be a scalar"},
        {"a: ok\nb: \"\xFF\"\n",
         "malformed YAML: error at line 2, column 5: invalid leading UTF-8 octet #FF"},
        {"proxies:\n  - {name: \"a\\0b\", type: socks5}\n",
         "malformed YAML: error at line 2, column 12: a text holds a NUL character"},
        {"proxies:\n  - {\"n\\0\": 1}\n",
         "malformed YAML: error at line 2, column 6: a text holds a NUL character"},
        {"proxies: !!binary \"AAAA\"\n",
         "malformed YAML: error at line 1, column 10: binary values (!!binary) are not supported"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.text), c.error) << c.text;
}

TEST(YamlReader, RefusesAliasesInsideTheNodeTheyName) {
    // The alias may sit any number of levels below its anchor, as in &x [&y [*x]], and may be the
    // value of a merge key. Expanding any of these would never end.
    const std::vector<std::string> texts = {
        "a: &a [*a]\n",
        "m: &m {<<: *m}\n",
        "a: &a {b: [1, {c: *a}]}\n",
        "&x [&y [*x]]\n",
        "a: &a [1]\nb: &a [*a]\n",  // the later anchor is the one named, and it is still open
    };
    for (const auto& text : texts)
        EXPECT_NE(errorOf(text).find("is inside the node it names"), std::string::npos)
            << text << errorOf(text);
    // An alias names the latest anchor before it.
    EXPECT_EQ(yamlToJson("a: &a [1]\nb: [*a, &a [2]]\nc: *a\n"),
              Json::parse(R"({"a":[1],"b":[[1],[2]],"c":[2]})"));
}

// Level 0 holds 9 texts and each further level lists the one before it 9 times, so the last level
// expands to 9^levels texts. For 5 levels that is 59,049 texts, or 66,430 nodes with the lists
// around them.
std::string billionLaughs(int levels) {
    std::string text = "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (int i = 1; i < levels; ++i) {
        text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
        for (int k = 0; k < 9; ++k)
            text += std::string(k ? ", " : "") + "*a" + std::to_string(i - 1);
        text += "]\n";
    }
    return text;
}

TEST(YamlReader, AliasesExpandWithinTheBudget) {
    const std::string budget =
        "anchors and aliases expand past " + std::to_string(kYamlAliasBudget) + " nodes";
    // Five levels (66,430 nodes) read; ten would be 3.9 billion.
    EXPECT_EQ(yamlToJson(billionLaughs(5))["a4"][8][8][8][8][8], "lol");
    // Ten levels take less than a kilobyte of text, so the limit has to count what the aliases
    // expand to and not the size of the input.
    EXPECT_NE(errorOf(billionLaughs(10)).find(budget), std::string::npos)
        << errorOf(billionLaughs(10));
    // Two aliases per level are enough: a39 would expand to 2^39 texts.
    std::string doubling = "a0: &a0 [x]\n";
    for (int i = 1; i < 40; ++i)
        doubling += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [*a" +
                    std::to_string(i - 1) + ", *a" + std::to_string(i - 1) + "]\n";
    EXPECT_NE(errorOf(doubling).find(budget), std::string::npos);
    // Long text counts by its size.
    std::string big = "s: &s " + std::string(1 << 20, 'x') + "\nl: [";
    // A hundred aliases of a 1 MiB text are few nodes but 100 MiB of data, which a plain node
    // count would let through.
    for (int i = 0; i < 100; ++i)
        big += "*s, ";
    // The last entry follows the final ", ". Closing the list right there would not test the same
    // thing as a list that ends in a value.
    big += "end]\n";
    EXPECT_NE(errorOf(big).find(budget), std::string::npos);
    // So does long text named as a key.
    std::string keys = "s: &s " + std::string(1 << 20, 'x') + "\nl:\n";
    // The space before the colon ends the alias name, since a colon may be part of one. Each key
    // sits in a map of its own, so none repeats.
    for (int i = 0; i < 100; ++i)
        keys += "  - {*s : " + std::to_string(i) + "}\n";
    EXPECT_NE(errorOf(keys).find(budget), std::string::npos);
    // Aliases of a proxy list into many groups read.
    std::string groups = "names: &names [";
    for (int i = 0; i < 1000; ++i)
        groups += "\"node " + std::to_string(i) + "\", ";
    groups += "last]\nproxy-groups:\n";
    // 500 groups of 1,001 names expand to about half a million nodes, which the budget has to
    // allow. Lowering it below that breaks this case.
    for (int g = 0; g < 500; ++g)
        groups += "  - {name: g" + std::to_string(g) + ", proxies: *names}\n";
    EXPECT_EQ(yamlToJson(groups)["proxy-groups"][499]["proxies"].size(), 1001u);
}

// The flow form has exactly depth levels: nested(2, true) is [[x]]. The block form has depth maps
// and a sequence below them, so nested(2, false) is three levels deep.
std::string nested(int depth, bool flow) {
    std::string text;
    if (flow)
        return std::string(static_cast<size_t>(depth), '[') + "x" +
               std::string(static_cast<size_t>(depth), ']');
    for (int i = 0; i < depth; ++i)
        text += std::string(static_cast<size_t>(i) * 2, ' ') + "k:\n";
    text += std::string(static_cast<size_t>(depth) * 2, ' ') + "- x\n";
    return text;
}

TEST(YamlReader, NestingStopsAtTheDepthLimit) {
    const std::string tooDeep =
        "sequences and maps nest deeper than " + std::to_string(kYamlMaxDepth) + " levels";
    for (bool flow : {true, false}) {
        // The block form has one sequence under its maps.
        int within = flow ? kYamlMaxDepth : kYamlMaxDepth - 1;
        EXPECT_NO_THROW(yamlToJson(nested(within, flow))) << flow;
        EXPECT_NE(errorOf(nested(within + 1, flow)).find(tooDeep), std::string::npos) << flow;
    }
    // Bracket n stands at column n, so this position shows that reading stops at the first bracket
    // past the limit. Only the flow form suits this depth, as the block form's indentation alone
    // would take about 10 GB.
    EXPECT_EQ(errorOf(nested(100000, true)), "malformed YAML: error at line 1, column " +
                                                 std::to_string(kYamlMaxDepth + 1) + ": " +
                                                 tooDeep);
    // An alias counts at the depth where it lands.
    std::string deep = "a: &a " + nested(kYamlMaxDepth - 2, true) + "\nb: [*a]\nc: [[*a]]\n";
    EXPECT_NE(errorOf(deep).find("line 3, column 6: " + tooDeep), std::string::npos)
        << errorOf(deep);
}

// The deepest tree the reader takes is read, copied, compared, written and dumped on a stack
// the size of the Windows main thread's.
TEST(YamlReader, TheDeepestTreeFitsAOneMebibyteStack) {
    // Shared with the thread by pointer. The test touches it only before pthread_create and after
    // pthread_join, so it needs no lock.
    struct Work {
        std::string text;
        bool ok = false;
    } work;
    // Opens kYamlMaxDepth - 1 levels, maps at even i and sequences at odd i; the [x] after them is
    // the last level. The second loop runs backwards so that each bracket closes its own kind.
    for (int i = 0; i < kYamlMaxDepth - 1; ++i)
        work.text += (i % 2 ? "[" : "{k: ");
    work.text += "[x]";
    for (int i = kYamlMaxDepth - 2; i >= 0; --i)
        work.text += (i % 2 ? "]" : "}");
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t thread;
    // pthread_create takes a plain function pointer, so the lambda captures nothing and gets its
    // data through arg. The trees are locals and are also destroyed on this small stack, so their
    // destructors are covered as well.
    auto run = [](void* arg) -> void* {
        auto* w = static_cast<Work*>(arg);
        Json tree = yamlToJson(w->text);
        Json copy = tree;
        std::string yaml = velquin::writeYaml(copy);
        w->ok = copy == tree && !tree.dump().empty() && yamlToJson(yaml) == tree;
        return nullptr;
    };
    // ASSERT rather than EXPECT, as joining a thread that never started is undefined.
    ASSERT_EQ(pthread_create(&thread, &attr, run, &work), 0);
    // The join has to come before work.ok is read, and work must outlive the thread.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(work.ok);
}

}  // namespace
