/*
 * Turns YAML text into an ordered JSON value, and a JSON value back into block YAML. On the way
 * in, yaml-cpp loads the text as a graph of nodes and one Converter walks it depth first, counting
 * nodes, refusing cycles and deep nesting, and typing unquoted scalars. On the way out, a
 * recursive writer indents two spaces a level. Parse errors and the walk's own refusals reach the
 * caller as std::runtime_error with a text that starts "invalid YAML".
 */
#include "tools/fake-core/yaml_json.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace fakecore {
namespace {

// Empty text is refused, which is what makes a lone sign, a lone dot or an exponent without digits
// fail in the callers.
bool allDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// YAML 1.2 core schema float: [-+]? ( . digits | digits [ . digits? ] ) ( [eE] [-+]? digits )?
bool isFloat(std::string_view s) {
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        s.remove_prefix(1);
    }
    auto e = s.find_first_of("eE");
    // Without an exponent e is npos and substr keeps the whole text. "-1.5e+3" has lost its sign
    // by now and splits into "1.5" and "+3".
    std::string_view mantissa = s.substr(0, e);
    if (e != std::string_view::npos) {
        std::string_view exp = s.substr(e + 1);
        if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) {
            exp.remove_prefix(1);
        }
        if (!allDigits(exp)) {
            return false;
        }
    }
    auto dot = mantissa.find('.');
    if (dot == std::string_view::npos) {
        return allDigits(mantissa);
    }
    std::string_view whole = mantissa.substr(0, dot);
    std::string_view frac = mantissa.substr(dot + 1);
    if (whole.empty()) {
        return allDigits(frac);
    }
    // Digits may be missing on one side of the dot only: "5." and ".5" pass, "." does not.
    return allDigits(whole) && (frac.empty() || allDigits(frac));
}

// Tries null, booleans, integers and floats in turn and keeps the rest as text, so "yes" stays a
// string. Integers come before floats because isFloat accepts bare digits too.
Json plainScalar(const std::string& s) {
    if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") {
        return nullptr;
    }
    if (s == "true" || s == "True" || s == "TRUE") {
        return true;
    }
    if (s == "false" || s == "False" || s == "FALSE") {
        return false;
    }
    std::string_view digits = s;
    if (digits[0] == '-' || digits[0] == '+') {
        digits.remove_prefix(1);
    }
    try {
        if (allDigits(digits)) {
            // s still has its sign, so "-12" gives -12. A number past int64_t, such as
            // 9223372036854775808, throws out_of_range and stays text.
            return static_cast<int64_t>(std::stoll(s));
        }
        // At least one hex digit must follow the prefix: "0x1F" gives 31, "0x" stays text.
        if (s.size() > 2 && s[0] == '0' && s[1] == 'x' &&
            std::all_of(s.begin() + 2, s.end(),
                        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
            return static_cast<int64_t>(std::stoll(s, nullptr, 16));
        }
    } catch (const std::out_of_range&) {
        return s;
    }
    if (isFloat(s)) {
        // std::stod stops at the first character it can't use and would read "1.2.3" as 1.2, so
        // isFloat has to check the whole text first.
        return std::stod(s);
    }
    if (s == ".nan" || s == ".NaN" || s == ".NAN") {
        return std::nan("");
    }
    if (s == ".inf" || s == "+.inf" || s == ".Inf") {
        return HUGE_VAL;
    }
    if (s == "-.inf" || s == "-.Inf") {
        return -HUGE_VAL;
    }
    return s;
}

// yaml-cpp loads an alias as the very node it names, so the loaded tree is a graph that may
// hold cycles and expand to billions of nodes. Every node the text makes itself stands on at
// least one character of it, so nodes past the text's size plus the budget come from aliases.
// Text counts one node more per 64 bytes, as a long scalar named many times is copied each time.
// The configurations the app writes hold no aliases, so a small budget is room enough.
constexpr size_t kAliasBudget = 100'000;
// Bounds path_, and with it the recursion of convert and the length of its cycle search.
constexpr size_t kMaxDepth = 256;

// Serves one document: the count and the path of open containers run through the whole walk and
// are not reset.
class Converter {
public:
    explicit Converter(size_t textSize) : limit_(textSize + kAliasBudget) {}

    Json convert(const YAML::Node& node) {
        // Charged on each visit, so a node reached through three aliases is paid for each time.
        charge(node, 1);
        switch (node.Type()) {
            case YAML::NodeType::Null:
            case YAML::NodeType::Undefined:
                return nullptr;
            case YAML::NodeType::Scalar:
                charge(node, node.Scalar().size() / 64);
                // yaml-cpp tags plain scalars "?" and quoted or block ones "!".
                if (node.Tag() == "?") {
                    return plainScalar(node.Scalar());
                }
                return node.Scalar();
            case YAML::NodeType::Sequence:
            case YAML::NodeType::Map:
                break;
        }
        // Only containers still open are compared, by identity. Naming a node twice side by side
        // is fine, while "&a [*a]" meets itself on the path and fails.
        for (const auto& open : path_) {
            if (open.is(node)) {
                fail(node, "an alias is inside the node it names");
            }
        }
        if (path_.size() >= kMaxDepth) {
            fail(node,
                 "sequences and maps nest deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        path_.push_back(node);
        Json out;
        if (node.IsSequence()) {
            out = Json::array();
            for (const auto& item : node) {
                out.push_back(convert(item));
            }
        } else {
            out = Json::object();
            for (const auto& kv : node) {
                // Keys bypass convert, so they are charged here and stay text: the key 1 becomes
                // "1". A sequence or map as a key makes as() throw a YAML exception, which
                // yamlToJson translates.
                auto key = kv.first.as<std::string>();
                charge(kv.first, 1 + key.size() / 64);
                // A repeated key keeps its last value.
                out[key] = convert(kv.second);
            }
        }
        // Closes this container, so that a later sibling may name it again.
        path_.pop_back();
        return out;
    }

private:
    void charge(const YAML::Node& node, size_t weight) {
        nodes_ += weight;
        // Reaching the limit exactly still passes; a text of 200 bytes allows 100200.
        if (nodes_ > limit_) {
            fail(node, "aliases expand past " + std::to_string(kAliasBudget) + " nodes");
        }
    }

    [[noreturn]] static void fail(const YAML::Node& node, const std::string& problem) {
        // yaml-cpp counts lines and columns from 0, people from 1.
        throw std::runtime_error("invalid YAML: error at line " +
                                 std::to_string(node.Mark().line + 1) + ", column " +
                                 std::to_string(node.Mark().column + 1) + ": " + problem);
    }

    size_t limit_;
    size_t nodes_ = 0;
    std::vector<YAML::Node> path_;
};

void emit(std::ostringstream& out, const Json& v, int indent);

void emitScalar(std::ostringstream& out, const Json& v) {
    if (v.is_string()) {
        out << v.dump();  // a JSON string is a valid double-quoted YAML scalar
    } else if (v.is_null()) {
        out << "null";
    } else {
        out << v.dump();
    }
}

// Writes whole lines with their own indentation. {"a": {"b": [1]}} gives "a": at column 0, "b": at
// 2 and - 1 at 4.
void emit(std::ostringstream& out, const Json& v, int indent) {
    std::string pad(static_cast<size_t>(indent), ' ');
    if (v.is_object()) {
        if (v.empty()) {
            out << pad << "{}\n";
            return;
        }
        for (const auto& [k, item] : v.items()) {
            // Keys are quoted like strings, so a key such as true or 1 reads back as text.
            out << pad << Json(k).dump() << ":";
            if ((item.is_object() || item.is_array()) && !item.empty()) {
                out << "\n";
                emit(out, item, indent + 2);
            } else if (item.is_object()) {
                // A bare key with nothing below it would read back as null, so empty containers
                // are written inline.
                out << " {}\n";
            } else if (item.is_array()) {
                out << " []\n";
            } else {
                out << " ";
                emitScalar(out, item);
                out << "\n";
            }
        }
    } else if (v.is_array()) {
        if (v.empty()) {
            out << pad << "[]\n";
            return;
        }
        for (const auto& item : v) {
            if ((item.is_object() || item.is_array()) && !item.empty()) {
                out << pad << "-\n";
                emit(out, item, indent + 2);
            } else if (item.is_object()) {
                out << pad << "- {}\n";
            } else if (item.is_array()) {
                out << pad << "- []\n";
            } else {
                out << pad << "- ";
                emitScalar(out, item);
                out << "\n";
            }
        }
    } else {
        // Reached only when the top-level value is a scalar; nested ones go straight to
        // emitScalar.
        out << pad;
        emitScalar(out, v);
        out << "\n";
    }
}

}  // namespace

Json yamlToJson(const std::string& text) {
    try {
        return Converter(text.size()).convert(YAML::Load(text));
    } catch (const YAML::DeepRecursion& e) {
        // yaml-cpp words its depth limit as "bad file".
        throw std::runtime_error("invalid YAML: error at line " + std::to_string(e.mark.line + 1) +
                                 ", column " + std::to_string(e.mark.column + 1) +
                                 ": sequences and maps nest too deeply");
    } catch (const YAML::Exception& e) {
        throw std::runtime_error(std::string("invalid YAML: ") + e.what());
    }
}

Json readYamlFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::stringstream buffer;
    // An empty file leaves the buffer empty and parses to null.
    buffer << in.rdbuf();
    return yamlToJson(buffer.str());
}

std::string jsonToYaml(const Json& value) {
    std::ostringstream out;
    emit(out, value, 0);
    return out.str();
}

}  // namespace fakecore
