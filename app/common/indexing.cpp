/*
 * Makes ascending order keys by counting in base 62, where the head letter says how many digits
 * follow. generateNKeysBetween starts from a fixed key and feeds each result back into
 * incrementInteger, which carries from the right and moves on to the next head letter when the
 * digits run out.
 */
#include "app/common/indexing.h"

#include <stdexcept>
#include <string_view>

namespace velquin {
namespace {

// Must stay in ascending byte order, or the texts would no longer sort as the numbers do.
constexpr std::string_view kDigits =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Head letters a..z give integer parts of 1..26 digits.
int integerLength(char head) {
    if (head >= 'a' && head <= 'z') {
        // Counts the head as well: "a" gives 2, "z" gives 27.
        return head - 'a' + 2;
    }
    throw std::invalid_argument("invalid order key head");
}

}  // namespace

std::string Indexing::incrementInteger(const std::string& key) {
    if (key.empty()) {
        throw std::invalid_argument("empty order key");
    }
    const int len = integerLength(key[0]);
    if (static_cast<int>(key.size()) < len) {
        throw std::invalid_argument("order key too short: " + key);
    }
    // Whatever follows the integer part is dropped: "a5V" gives "a6".
    std::string digits = key.substr(1, static_cast<size_t>(len - 1));
    for (char c : digits) {
        if (kDigits.find(c) == std::string_view::npos) {
            throw std::invalid_argument("invalid order key digit: " + key);
        }
    }
    // "b0z" wraps its z to 0 and carries, giving "b10".
    for (size_t i = digits.size(); i-- > 0;) {
        const size_t d = kDigits.find(digits[i]);
        if (d + 1 < kDigits.size()) {
            digits[i] = kDigits[d + 1];
            return std::string(1, key[0]) + digits;
        }
        digits[i] = '0';
    }
    if (key[0] == 'z') {
        throw std::invalid_argument("order key out of range: " + key);
    }
    // Every digit has wrapped, and the next head needs one more: "az" gives "b00".
    return std::string(1, static_cast<char>(key[0] + 1)) + digits + "0";
}

std::vector<std::string> Indexing::generateNKeysBetween(int count) const {
    std::vector<std::string> keys;
    if (count < 1) {
        return keys;
    }
    keys.reserve(static_cast<size_t>(count));
    keys.emplace_back("a0");
    for (int i = 1; i < count; ++i) {
        keys.push_back(incrementInteger(keys.back()));
    }
    return keys;
}

}  // namespace velquin
