#pragma once
// Reading YAML into JSON values: the check of a profile before it is stored or built, and the
// developer tools and tests that start from a profile file. Plain scalars are typed by the
// YAML 1.2 core schema, and scalars tagged !!int, !!float, !!bool or !!null take that type or
// are refused; quoted, block and other tagged scalars stay text; "<<" is an ordinary key; a key
// met again keeps its first place and takes the later value.

#include <cstddef>
#include <string>

#include "base/json.h"

namespace velquin {

// Sequences and maps nested deeper than this are refused. The tree's recursive readers
// (copies, comparisons, the writer, dumps) must fit the 1 MiB stack of the Windows main thread
// with room to spare; profiles nest a handful of levels.
inline constexpr int kYamlMaxDepth = 256;

// What anchors and aliases may copy, in nodes (a scalar counts one more per 64 bytes of text):
// ten times the nodes of a 5,000-proxy profile. A few lines of nested aliases otherwise stand
// for billions of nodes.
inline constexpr size_t kYamlAliasBudget = 1'000'000;

// Reads the first document of the text; empty or null text reads as an empty map. Throws
// std::runtime_error "malformed YAML: error at line L, column C: problem" for text that is not
// YAML, invalid UTF-8, an alias to no anchor or to a node that contains it, a key that is not a
// scalar, a binary (!!binary) value, a NUL character in a text, an integer that fits no 64-bit
// integer, a core-typed tag on a value of another type, and input past the limits above.
base::Json yamlToJson(const std::string& text);

// A plain scalar typed by the core schema: null, truth value, integer, float, else the text.
// An integer that fits no 64-bit integer throws std::out_of_range.
base::Json typedPlainScalar(const std::string& text);

}  // namespace velquin
