#pragma once
// Fractional order keys in base 62: texts whose plain byte order is the order of the rows
// they label ("a0" < "a1" < … < "az" < "b00"). Keys are stored, so the texts are exact.
// Malformed keys throw std::invalid_argument with the messages below.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquin {

class Indexing {
public:
    static constexpr std::string_view kDigits =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static constexpr std::string_view kSmallestInteger = "A00000000000000000000000000";

    // `count` keys in strictly increasing order from "a0"; none for a count below 1.
    std::vector<std::string> generateNKeysBetween(int count) const;

    // The steps, public for their tests.
    // Length of the integer part (head included) from its head: 'a'..'z' 2..27,
    // 'Z'..'A' 2..27. "Invalid order key head: X" otherwise.
    static int getIntegerLength(char head);
    // "Invalid integer part of order key: X" when the length does not match the head.
    static void validateInteger(std::string_view integer);
    // "Invalid order key: X" when the key is shorter than its integer part.
    static std::string getIntegerPart(std::string_view key);
    // "Invalid order key: X" for the smallest integer or a fraction ending in '0'.
    static void validateOrderKey(std::string_view key);
    // The next integer part; nothing after the largest one ('z' and 26 'z' digits).
    static std::optional<std::string> incrementInteger(std::string_view integer);
    // A fraction above `fraction` (no upper bound).
    // "Trailing zeros are not allowed: X, null" for a fraction ending in '0'.
    static std::string midpoint(std::string_view fraction);
};

inline const Indexing indexing{};

}  // namespace velquin
