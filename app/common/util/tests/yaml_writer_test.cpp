/*
 * Checks writeYaml by its exact text and by what a reader makes of that text. Tables fix the
 * output for chosen values; roundTrip and the random-tree test load the output with yaml-cpp and
 * rebuild a tree with readBack, which types plain scalars by YAML 1.2's core schema. For doubles,
 * yaml11Float stands in for a YAML 1.1 reader, so the written numbers must hold under both
 * versions. The last test gets its text through encodeYamlTask instead.
 */
#include "app/common/util/yaml_writer.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string_view>

#include "app/common/util/background_tasks.h"
#include "app/common/util/yaml.h"
#include "base/virtual_loop.h"

namespace {

using base::Json;
using velquin::writeYaml;

// What a YAML 1.2 core-schema reader makes of the text: plain scalars typed, others text.
Json readBack(const YAML::Node& node) {
    switch (node.Type()) {
        case YAML::NodeType::Map: {
            Json out = Json::object();
            for (const auto& kv : node) {
                // The writer must not write a key twice. Without this check the second value would
                // silently replace the first in out.
                EXPECT_EQ(out.count(kv.first.Scalar()), 0u);
                Json key = readBack(kv.first);
                // Reading the key like a value shows whether it was quoted where needed: a plain 1
                // or null comes back as something other than a string and fails.
                EXPECT_TRUE(key.is_string()) << "key read as " << key.dump();
                // Uses the raw scalar and not key, because readBack puts "plain:" in front of a
                // key that was written without quotes.
                out[kv.first.Scalar()] = readBack(kv.second);
            }
            return out;
        }
        case YAML::NodeType::Sequence: {
            Json out = Json::array();
            for (const auto& item : node)
                out.push_back(readBack(item));
            return out;
        }
        case YAML::NodeType::Null:
            return nullptr;
        default:
            break;
    }
    const std::string& s = node.Scalar();
    // "?" is yaml-cpp's tag for an untagged plain scalar. Quoted and block scalars carry another
    // tag and are text whatever they look like.
    if (node.Tag() != "?")
        return s;
    base::Json typed = velquin::typedPlainScalar(s);
    if (!typed.is_string())
        return typed;
    // The prefix makes the comparison fail. A value word written without quotes would come back as
    // "plain:word", which differs from the original.
    return "plain:" + s;  // a plain scalar that no schema rule types: never produced for text
}

Json roundTrip(const Json& value) {
    return readBack(YAML::Load(writeYaml(value)));
}

TEST(YamlWriter, ScalarsAndKeysAsTheTableSays) {
    struct Case {
        Json value;
        std::string yaml;
    };
    // Text with line breaks becomes a block, |- without a final newline and | with one. Two final
    // newlines, a carriage return, or a space or newline at the start call for double quotes
    // instead; a leading space, for one, would be taken as indentation. Bytes that are not valid
    // UTF-8, here an encoded surrogate, become one U+FFFD.
    const std::vector<Case> cases = {
        {Json::object(), "{}\n"},
        {Json::array(), "[]\n"},
        {"word", "\"word\"\n"},
        {Json{{"port", 7890}, {"ok", true}, {"x", nullptr}}, "port: 7890\nok: true\nx: null\n"},
        {Json{{"a", 1.0}, {"b", 0.5}, {"c", std::nan("")}}, "a: 1.0\nb: 0.5\nc: .nan\n"},
        {Json{{"v", -std::numeric_limits<double>::infinity()}}, "v: -.inf\n"},
        {Json{{"e", Json::object()}, {"l", Json::array()}}, "e: {}\nl: []\n"},
        {Json{{"t", "a\nb"}}, "t: |-\n  a\n  b\n"},
        {Json{{"t", "a\nb\n"}}, "t: |\n  a\n  b\n"},
        {Json{{"t", "a\n\nb"}}, "t: |-\n  a\n\n  b\n"},
        {Json{{"t", "a\tx\nb"}}, "t: |-\n  a\tx\n  b\n"},
        {Json{{"t", "a\nb\n\n"}}, "t: \"a\\nb\\n\\n\"\n"},
        {Json{{"t", "\nab"}}, "t: \"\\nab\"\n"},
        {Json{{"t", " a\nb"}}, "t: \" a\\nb\"\n"},
        {Json{{"t", "a\r\nb"}}, "t: \"a\\r\\nb\"\n"},
        {Json{{"t", std::string("\x01\x7f") + "\xEF\xBB\xBF" + "\xC2\x85"}},
         "t: \"\\x01\\x7f\\ufeff\\N\"\n"},
        {Json{{"t", "q\"b\\"}}, "t: \"q\\\"b\\\\\"\n"},
        {Json{{"t", "\xED\xA0\x80x\xF0\x9F\x98\x80"}}, "t: \"\xEF\xBF\xBDx\xF0\x9F\x98\x80\"\n"},
        {Json{{"l", {1, Json{{"a", 1}, {"b", 2}}, Json{1, 2}}}},
         "l:\n  - 1\n  - a: 1\n    b: 2\n  - - 1\n    - 2\n"},
        {Json{{"m", Json{{"k", Json{"x"}}}}}, "m:\n  k:\n    - \"x\"\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writeYaml(c.value), c.yaml) << c.value.dump();
}

// YAML 1.1's float type, base 10: [-+]?([0-9][0-9_]*)?\.[0-9.]*([eE][-+][0-9]+)? -- a
// point is needed, and an exponent has a sign.
bool isYaml11Decimal(std::string_view s) {
    // Checks the bound itself, so the loops below can run up to the end of the text.
    auto digit = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    if (digit(i))
        while (digit(i) || (i < s.size() && s[i] == '_'))
            ++i;
    // The point is what makes it a float: 1.0e+21 goes on from here, 1e21 is turned down.
    if (i >= s.size() || s[i] != '.')
        return false;
    ++i;
    while (digit(i) || (i < s.size() && s[i] == '.'))
        ++i;
    if (i == s.size())
        return true;
    // At least one digit must follow the exponent's sign. In "1.0e+" i is 3 and the size 5, so i +
    // 2 reaches the end and the text is refused.
    if ((s[i] != 'e' && s[i] != 'E') || i + 2 >= s.size() || (s[i + 1] != '+' && s[i + 1] != '-'))
        return false;
    for (i += 2; digit(i); ++i) {
    }
    return i == s.size();
}

// What a YAML 1.1 reader takes a plain scalar for, when it is a float.
std::optional<double> yaml11Float(const YAML::Node& node) {
    const std::string& s = node.Scalar();
    if (node.Tag() != "?")
        return std::nullopt;
    for (const char* nan : {".nan", ".NaN", ".NAN"})
        if (s == nan)
            return std::nan("");
    // The sign is optional, but only these three spellings count. A bare inf has no leading point
    // and is text.
    for (std::string inf : {".inf", ".Inf", ".INF"}) {
        if (s == inf || s == "+" + inf)
            return HUGE_VAL;
        if (s == "-" + inf)
            return -HUGE_VAL;
    }
    // The shape is checked before strtod, which is more lenient and would also take 1e21, inf or
    // 0x10.
    if (!isYaml11Decimal(s))
        return std::nullopt;
    std::string digits;
    // strtod stops at an underscore, so 1_000.5 would otherwise be read as 1.
    std::copy_if(s.begin(), s.end(), std::back_inserter(digits), [](char c) { return c != '_'; });
    return std::strtod(digits.c_str(), nullptr);
}

TEST(YamlWriter, DoublesAreShortestDecimalsThatReadBackAsFloats) {
    // The rows on both sides of each switch fix where exponents begin: -2.5e20 is written out but
    // 1e21 is not, and 0.000001 is but -1.25e-7 is not. A mantissa without a fraction gets ".0",
    // as in 5.0e-324, because YAML 1.1 needs the point.
    const std::vector<std::pair<double, std::string>> cases = {
        {1.0, "1.0"},
        {0.5, "0.5"},
        {-0.0, "-0.0"},
        {100000.0, "100000.0"},
        {1e15, "1000000000000000.0"},
        {123456789.125, "123456789.125"},
        {-2.5e20, "-250000000000000000000.0"},
        {1e21, "1.0e+21"},
        {1.5e300, "1.5e+300"},
        {0.00001, "0.00001"},
        {1e-6, "0.000001"},
        {-1.25e-7, "-1.25e-7"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5.0e-324"},
        {std::numeric_limits<double>::infinity(), ".inf"},
        {-std::numeric_limits<double>::infinity(), "-.inf"},
        {std::nan(""), ".nan"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        std::string written = writeYaml(Json{{"v", value}});
        EXPECT_EQ(written, "v: " + text + "\n");
        auto read = yaml11Float(YAML::Load(written)["v"]);
        ASSERT_TRUE(read) << written;
        // NaN is not equal to itself and needs its own check. The sign is compared separately
        // below because -0.0 == 0.0 holds.
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(*read));
        } else {
            EXPECT_EQ(*read, value);
            EXPECT_EQ(std::signbit(*read), std::signbit(value));
        }
    }
}

TEST(YamlWriter, KeysArePlainOnlyWhenTheyReadBackAsTheSameText) {
    // These would be misread or are too close to it: YAML 1.1 booleans such as no and y, texts
    // that start like a number (1st, -.5x), leading indicators, blanks at either end, and ": " or
    // " #" inside.
    const std::vector<std::string> quoted = {
        "no",    "on",   "Off",    "1st",  "+1",    ".5",     "~",    "=",    "",         "*star",
        "-dash", "a: b", "a #b",   "end:", " lead", "trail ", "null", "TRUE", "y",        ".inf",
        ".NaN",  "-.5x", "tab\tx", "[x",   "{x",    "!x",     "%x",   "@x",   "`x",       "'x",
        "\"x",   "|x",   ">x",     "?x",   ",x",    "&x",     "#x",   "c\r",  "x\xC2\xA0"};
    // A colon or a hash within a word is harmless: a:b has no space after the colon, and a#b none
    // before the hash. nan and inf without a leading point are text.
    const std::vector<std::string> plain = {"dns-hijack", "GEOIP", "PROXY 2", "a:b", "a#b",
                                            "mixed-port", "日本",  "x-1",     "nan", "inf"};
    for (const auto& k : quoted) {
        std::string text = writeYaml(Json{{k, 1}});
        EXPECT_EQ(text.front(), '"') << k;
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(roundTrip(Json{{k, 1}}), (Json{{k, 1}})) << k;
    }
    for (const auto& k : plain) {
        EXPECT_EQ(writeYaml(Json{{k, 1}}), k + ": 1\n") << k;
        EXPECT_EQ(roundTrip(Json{{k, 1}}), (Json{{k, 1}})) << k;
    }
}

TEST(YamlWriter, TrickyValuesReadBackAsTheSameTree) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it would change if integers
    // were written as doubles. The blocks include a line of spaces only and lines that look like
    // comments or list entries.
    Json tree = {
        {"words", {"no", "on", "1st", "~", "=", "", " lead", "trail ", "null", "123", "1e3"}},
        {"blocks",
         {"a\nb", "a\nb\n", "line\n  indented\nback", "# not a comment\nx", "- a\n- b", "a\r\nb",
          "a\n\n", "\n", "x\n   \ny"}},
        {"nums", {0, -1, 9007199254740993LL, 1.5, -0.0, 1e300, 1e-7, 123456789.125}},
        {"unicode", {"日本語", "é", "\xF0\x9F\x98\x80", "\xE2\x80\xA8", "\xEF\xBF\xBE"}},
        {"nested", {{"k", Json::array()}, {"m", {{"deep", {{"er", {1, {2, 3}}}}}}}}},
    };
    EXPECT_EQ(roundTrip(tree), tree) << writeYaml(tree);
    // Kept out of the tree above, because a tree that holds NaN never equals itself.
    Json nanTree = {{"v", std::nan("")}};
    EXPECT_TRUE(std::isnan(roundTrip(nanTree)["v"].get<double>()));
}

// Random trees over an alphabet rich in YAML's special characters.
Json randomTree(std::mt19937& rng, int depth) {
    // Whole words such as no, null and true stand beside the single characters, as they would
    // seldom arise letter by letter.
    static const std::vector<std::string> atoms = {"a",
                                                   "-",
                                                   ":",
                                                   " ",
                                                   "#",
                                                   "\n",
                                                   "\t",
                                                   "\"",
                                                   "'",
                                                   "\\",
                                                   "*",
                                                   "&",
                                                   "!",
                                                   "|",
                                                   ">",
                                                   "%",
                                                   "@",
                                                   "`",
                                                   "?",
                                                   ",",
                                                   "[",
                                                   "]",
                                                   "{",
                                                   "}",
                                                   "~",
                                                   "0",
                                                   "1",
                                                   ".",
                                                   "e",
                                                   "no",
                                                   "on",
                                                   "=",
                                                   "\r",
                                                   "\x01",
                                                   "é",
                                                   "\xE2\x80\xA8",
                                                   "\xEF\xBB\xBF",
                                                   "null",
                                                   "true",
                                                   "y"};
    // Joins up to six atoms. None at all gives the empty string, which can be a key as well as a
    // value.
    auto text = [&] {
        std::string s;
        int n = std::uniform_int_distribution<int>(0, 6)(rng);
        for (int i = 0; i < n; ++i)
            s += atoms[std::uniform_int_distribution<size_t>(0, atoms.size() - 1)(rng)];
        return s;
    };
    // Kinds 5 and 6 are the containers. Below depth 3 only 0 to 4 can be drawn, so the recursion
    // ends at depth 4 at the latest. Kinds 0 and 4 both give text, which makes it twice as likely
    // as any other kind.
    int kind = std::uniform_int_distribution<int>(0, depth > 3 ? 4 : 6)(rng);
    switch (kind) {
        case 0:
            return text();
        case 1:
            return std::uniform_int_distribution<int64_t>(-1000000, 1000000)(rng);
        case 2:
            return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
        case 3:
            return nullptr;
        case 4:
            return text();
        case 5: {
            Json m = Json::object();
            int n = std::uniform_int_distribution<int>(0, 4)(rng);
            // Two equal random keys leave one entry, so the map can hold fewer than n.
            for (int i = 0; i < n; ++i)
                m[text()] = randomTree(rng, depth + 1);
            return m;
        }
        default: {
            Json l = Json::array();
            int n = std::uniform_int_distribution<int>(0, 4)(rng);
            for (int i = 0; i < n; ++i)
                l.push_back(randomTree(rng, depth + 1));
            return l;
        }
    }
}

TEST(YamlWriter, RandomTreesReadBackAsTheSameTree) {
    std::mt19937 rng(20261218);
    for (int i = 0; i < 2000; ++i) {
        Json tree = randomTree(rng, 0);
        std::string text = writeYaml(tree);
        Json back;
        // Text that yaml-cpp cannot load is recorded and the loop goes on, while a tree that
        // differs ends the test at the ASSERT below.
        try {
            back = readBack(YAML::Load(text));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << text;
            continue;
        }
        ASSERT_EQ(back, tree) << text;
    }
}

TEST(YamlWriter, EncodeTaskRunsOnAWorker) {
    base::VirtualLoop loop;
    // The task must yield the same text as writeYaml gives for this tree, quotes and final newline
    // included.
    EXPECT_EQ(loop.run(velquin::encodeYamlTask(Json{{"a", "b"}})), "a: \"b\"\n");
}

}  // namespace
