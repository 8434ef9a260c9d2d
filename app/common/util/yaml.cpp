#include "app/common/util/yaml.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace velquin {

namespace {

bool digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view unsigned_(std::string_view s) {
    if (!s.empty() && (s[0] == '-' || s[0] == '+'))
        s.remove_prefix(1);
    return s;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool isFloatText(std::string_view s) {
    s = unsigned_(s);
    size_t e = s.find_first_of("eE");
    std::string_view mantissa = s.substr(0, e);
    if (e != std::string_view::npos && !digits(unsigned_(s.substr(e + 1))))
        return false;
    size_t dot = mantissa.find('.');
    if (dot == std::string_view::npos)
        return digits(mantissa);
    std::string_view whole = mantissa.substr(0, dot);
    std::string_view fraction = mantissa.substr(dot + 1);
    if (whole.empty())
        return digits(fraction);
    return digits(whole) && (fraction.empty() || digits(fraction));
}

}  // namespace

base::Json typedPlainScalar(const std::string& s) {
    if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL")
        return nullptr;
    if (s == "true" || s == "True" || s == "TRUE")
        return true;
    if (s == "false" || s == "False" || s == "FALSE")
        return false;
    if (digits(unsigned_(s))) {
        try {
            return std::stoll(s);
        } catch (const std::out_of_range&) {
            return std::stod(s);
        }
    }
    if (isFloatText(s))
        return std::stod(s);
    if (s == ".nan" || s == ".NaN" || s == ".NAN")
        return std::numeric_limits<double>::quiet_NaN();
    if (s == ".inf" || s == ".Inf" || s == ".INF" || s == "+.inf" || s == "+.Inf" || s == "+.INF")
        return std::numeric_limits<double>::infinity();
    if (s == "-.inf" || s == "-.Inf" || s == "-.INF")
        return -std::numeric_limits<double>::infinity();
    return s;
}

namespace {

base::Json convert(const YAML::Node& node) {
    switch (node.Type()) {
        case YAML::NodeType::Map: {
            base::Json out = base::Json::object();
            for (const auto& kv : node)
                out[kv.first.as<std::string>()] = convert(kv.second);
            return out;
        }
        case YAML::NodeType::Sequence: {
            base::Json out = base::Json::array();
            for (const auto& item : node)
                out.push_back(convert(item));
            return out;
        }
        case YAML::NodeType::Scalar:
            return node.Tag() == "?" ? typedPlainScalar(node.Scalar()) : base::Json(node.Scalar());
        default:
            return nullptr;
    }
}

}  // namespace

base::Json yamlToJson(const std::string& text) {
    try {
        YAML::Node root = YAML::Load(text);
        base::Json json = convert(root);
        return json.is_null() ? base::Json::object() : json;
    } catch (const YAML::Exception& e) {
        throw std::runtime_error(std::string("malformed YAML: ") + e.what());
    }
}

}  // namespace velquin
