#pragma once
// Fractional-index order keys: texts that sort in plain byte order ("a0" < "a1" < … < "az" <
// "b00"), so rows can be ordered by a TEXT column.

#include <string>
#include <vector>

namespace velquin {

class Indexing {
public:
    // `count` ascending keys starting at "a0", each the previous one with its integer part
    // incremented (no bounds). None for a count below 1.
    std::vector<std::string> generateNKeysBetween(int count) const;
    // The key after `key`'s integer part; throws std::invalid_argument for a malformed key.
    static std::string incrementInteger(const std::string& key);
};

inline const Indexing indexing{};

}  // namespace velquin
