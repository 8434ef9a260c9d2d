#include "app/common/util/json_read.h"

#include <cmath>
#include <limits>

namespace velquin {

const Json* jsonField(const Json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

const Json* jsonObjectField(const Json& object, std::string_view key) {
    const Json* v = jsonField(object, key);
    if (v)
        jsonToObject(*v, key);
    return v;
}

const Json* jsonArrayField(const Json& object, std::string_view key) {
    const Json* v = jsonField(object, key);
    if (v)
        jsonToArray(*v, key);
    return v;
}

bool jsonHas(const Json& object, std::string_view key) {
    return object.is_object() && object.find(key) != object.end();
}

std::string jsonKindName(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "bool";
        case Json::value_t::string:
            return "String";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "int";
        case Json::value_t::number_float:
            return "double";
        case Json::value_t::array:
            return "List";
        case Json::value_t::object:
            return "Map";
        default:
            return "unknown";
    }
}

void throwTypeError(std::string_view key, std::string_view expected, const Json& v) {
    std::string text =
        "type '" + jsonKindName(v) + "' is not a subtype of type '" + std::string(expected) + "'";
    if (!key.empty())
        text += " of '" + std::string(key) + "'";
    throw JsonReadError(text);
}

int64_t jsonToInt(const Json& v, std::string_view key) {
    if (v.is_number_integer() && !v.is_number_unsigned())
        return v.get<int64_t>();
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            throw JsonReadError("integer out of range of '" + std::string(key) + "'");
        return static_cast<int64_t>(u);
    }
    if (v.is_number_float()) {
        double d = std::trunc(v.get<double>());
        if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18)
            throw JsonReadError("number out of range of '" + std::string(key) + "'");
        return static_cast<int64_t>(d);
    }
    throwTypeError(key, "num", v);
}

double jsonToDouble(const Json& v, std::string_view key) {
    if (!v.is_number())
        throwTypeError(key, "num", v);
    return v.get<double>();
}

const std::string& jsonToString(const Json& v, std::string_view key) {
    if (!v.is_string())
        throwTypeError(key, "String", v);
    return v.get_ref<const std::string&>();
}

bool jsonToBool(const Json& v, std::string_view key) {
    if (!v.is_boolean())
        throwTypeError(key, "bool", v);
    return v.get<bool>();
}

const Json& jsonToObject(const Json& v, std::string_view key) {
    if (!v.is_object())
        throwTypeError(key, "Map<String, dynamic>", v);
    return v;
}

const Json& jsonToArray(const Json& v, std::string_view key) {
    if (!v.is_array())
        throwTypeError(key, "List<dynamic>", v);
    return v;
}

bool readBool(const Json& o, std::string_view key, bool def) {
    const Json* v = jsonField(o, key);
    return v ? jsonToBool(*v, key) : def;
}

std::optional<bool> readOptBool(const Json& o, std::string_view key) {
    const Json* v = jsonField(o, key);
    if (!v)
        return std::nullopt;
    return jsonToBool(*v, key);
}

int64_t readInt(const Json& o, std::string_view key, int64_t def) {
    const Json* v = jsonField(o, key);
    return v ? jsonToInt(*v, key) : def;
}

std::optional<int64_t> readOptInt(const Json& o, std::string_view key) {
    const Json* v = jsonField(o, key);
    if (!v)
        return std::nullopt;
    return jsonToInt(*v, key);
}

double readDouble(const Json& o, std::string_view key, double def) {
    const Json* v = jsonField(o, key);
    return v ? jsonToDouble(*v, key) : def;
}

std::optional<double> readOptDouble(const Json& o, std::string_view key) {
    const Json* v = jsonField(o, key);
    if (!v)
        return std::nullopt;
    return jsonToDouble(*v, key);
}

std::string readString(const Json& o, std::string_view key, std::string def) {
    const Json* v = jsonField(o, key);
    return v ? jsonToString(*v, key) : def;
}

std::optional<std::string> readOptString(const Json& o, std::string_view key) {
    const Json* v = jsonField(o, key);
    if (!v)
        return std::nullopt;
    return jsonToString(*v, key);
}

static std::vector<std::string> toStringList(const Json& v, std::string_view key) {
    jsonToArray(v, key);
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const auto& item : v)
        out.push_back(jsonToString(item, key));
    return out;
}

std::vector<std::string> readStringList(const Json& o, std::string_view key,
                                        std::vector<std::string> def) {
    const Json* v = jsonField(o, key);
    return v ? toStringList(*v, key) : def;
}

std::optional<std::vector<std::string>> readOptStringList(const Json& o, std::string_view key) {
    const Json* v = jsonField(o, key);
    if (!v)
        return std::nullopt;
    return toStringList(*v, key);
}

std::vector<int64_t> readIntList(const Json& o, std::string_view key, std::vector<int64_t> def) {
    const Json* v = jsonField(o, key);
    if (!v)
        return def;
    jsonToArray(*v, key);
    std::vector<int64_t> out;
    for (const auto& item : *v)
        out.push_back(jsonToInt(item, key));
    return out;
}

QString detailsText(const std::optional<nlohmann::json>& details) {
    if (!details || details->is_null()) {
        return QStringLiteral("null");
    }
    if (details->is_string()) {
        return QString::fromStdString(details->get<std::string>());
    }
    return QString::fromStdString(details->dump());
}

}  // namespace velquin
