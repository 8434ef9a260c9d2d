#pragma once
// Typed readers over stored JSON. Every reader treats an absent key and null alike and fails
// with JsonReadError on a value of the wrong kind, so the salvaging decoder can drop it.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include <nlohmann/json.hpp>

namespace velquin {

using Json = nlohmann::ordered_json;

class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value under key, or nullptr when absent or null.
const Json* jsonField(const Json& object, std::string_view key);
// The same, failing with JsonReadError when the value is not an object (not a list).
const Json* jsonObjectField(const Json& object, std::string_view key);
const Json* jsonArrayField(const Json& object, std::string_view key);
bool jsonHas(const Json& object, std::string_view key);  // present, even when null

[[noreturn]] void throwTypeError(std::string_view key, std::string_view expected, const Json& v);
std::string jsonKindName(const Json& v);

// Number to integer, truncated toward zero; 64-bit integers never pass through a double.
int64_t jsonToInt(const Json& v, std::string_view key);
double jsonToDouble(const Json& v, std::string_view key);
const std::string& jsonToString(const Json& v, std::string_view key);
bool jsonToBool(const Json& v, std::string_view key);
const Json& jsonToObject(const Json& v, std::string_view key);
const Json& jsonToArray(const Json& v, std::string_view key);

bool readBool(const Json& o, std::string_view key, bool def);
std::optional<bool> readOptBool(const Json& o, std::string_view key);
int64_t readInt(const Json& o, std::string_view key, int64_t def);
std::optional<int64_t> readOptInt(const Json& o, std::string_view key);
double readDouble(const Json& o, std::string_view key, double def);
std::optional<double> readOptDouble(const Json& o, std::string_view key);
std::string readString(const Json& o, std::string_view key, std::string def);
std::optional<std::string> readOptString(const Json& o, std::string_view key);
std::vector<std::string> readStringList(const Json& o, std::string_view key,
                                        std::vector<std::string> def);
std::optional<std::vector<std::string>> readOptStringList(const Json& o, std::string_view key);
std::vector<int64_t> readIntList(const Json& o, std::string_view key, std::vector<int64_t> def);

// The text form of an error's JSON details: a text as it is, none as "null", anything else
// as JSON.
QString detailsText(const std::optional<nlohmann::json>& details);

// The values as a JSON list, in order.
template <class T>
Json jsonList(const std::vector<T>& values) {
    Json out = Json::array();
    for (const auto& v : values)
        out.push_back(v);
    return out;
}

template <class T>
Json optToJson(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

}  // namespace velquin
