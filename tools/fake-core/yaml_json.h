#pragma once
// YAML documents as JSON values: the stand-in core reads Clash YAML with yaml-cpp and works on
// JSON, the form in which it answers over the pipe.

#include <nlohmann/json.hpp>
#include <string>

namespace fakecore {

using Json = nlohmann::ordered_json;

// Parses YAML text. Plain scalars are typed by the YAML 1.2 core schema (null, booleans,
// integers, floats); quoted ones stay text. Throws std::runtime_error on bad YAML, on an alias
// inside the node it names, and on aliases or nesting past fixed limits.
Json yamlToJson(const std::string& text);

// Reads and parses a file; throws std::runtime_error naming the file when it cannot be read.
Json readYamlFile(const std::string& path);

// Writes a JSON value as block YAML (strings always double-quoted, so it reads back the same).
std::string jsonToYaml(const Json& value);

}  // namespace fakecore
