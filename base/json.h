#pragma once
// JSON with member order kept (what we write is what the user and peers see), and typed
// readers that never send a 64-bit integer through a double.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace base {

using Json = nlohmann::ordered_json;

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The deepest nesting of arrays and objects a document may have. Copies, comparisons and
// dumps of a value recurse once per level; this bound keeps them well inside the 1 MiB stack
// of a Windows main thread. Deeper documents are refused as malformed.
inline constexpr int kMaxJsonDepth = 128;

// Parses a whole document; throws JsonError with the parser's message, or for nesting deeper
// than kMaxJsonDepth.
Json parseJson(std::string_view text);
// nullopt for malformed text and for nesting deeper than kMaxJsonDepth.
std::optional<Json> tryParseJson(std::string_view text);
// Whether the text nests arrays and objects deeper than `limit` (strings are skipped; the
// text need not be valid JSON).
bool nestsDeeperThan(std::string_view text, int limit = kMaxJsonDepth);

// One line, no spaces, UTF-8 kept as-is; invalid UTF-8 is replaced, never thrown.
std::string dumpCompact(const Json& value);
// Indented (2 spaces by default), otherwise as dumpCompact.
std::string dumpPretty(const Json& value, int indent = 2);

// Member `key` of an object; nullptr when `object` is not an object or lacks the key.
const Json* findMember(const Json& object, std::string_view key);

// Typed readers: nullopt when the value is missing or of another type.
std::optional<std::string> getString(const Json& object, std::string_view key);
std::optional<bool> getBool(const Json& object, std::string_view key);
std::optional<double> getDouble(const Json& object, std::string_view key);
// Integers: exact 64-bit values; a float is taken only when integral and below 2^53 (any
// larger float has already lost digits); out-of-range unsigned values give nullopt.
std::optional<int64_t> getInt(const Json& object, std::string_view key);
std::optional<int64_t> asInt(const Json& value);
std::optional<uint64_t> asUnsigned(const Json& value);

}  // namespace base
