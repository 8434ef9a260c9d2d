#pragma once
// The app's only YAML writer: block-style YAML of a JSON tree, in insertion order, so that the
// same tree always gives the same text (the core configuration's digest depends on it). Text
// values are always double-quoted unless they fit a literal block; keys are plain only when a
// reader takes them back as the same text.

#include <string>

#include "base/json.h"

namespace velquin {

// Every line, the last included, ends with a newline. Throws std::invalid_argument for a
// value that has no YAML form (binary data).
std::string writeYaml(const base::Json& value);

// The process-wide encoder; delegates to writeYaml.
class Yaml {
public:
    std::string encode(const base::Json& value) const { return writeYaml(value); }
};

extern const Yaml yaml;

}  // namespace velquin
