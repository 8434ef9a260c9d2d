#pragma once
// Reading YAML into JSON values, for developer tools and tests that start from a profile
// file (the app itself lets the core parse profiles). Plain scalars are typed by the YAML 1.2
// core schema; quoted and block scalars stay text.

#include <string>

#include "base/json.h"

namespace velquin {

// Throws std::runtime_error with the parser's message for malformed YAML.
base::Json yamlToJson(const std::string& text);

// A plain scalar typed by the core schema: null, truth value, integer, float, else the text.
base::Json typedPlainScalar(const std::string& text);

}  // namespace velquin
