#include "app/common/util/indexing.h"

#include <stdexcept>

namespace velquin {
namespace {

int digitValue(char c) {
    auto pos = Indexing::kDigits.find(c);
    if (pos == std::string_view::npos) {
        throw std::invalid_argument(std::string("Invalid order key digit: ") + c);
    }
    return static_cast<int>(pos);
}

}  // namespace

int Indexing::getIntegerLength(char head) {
    if (head >= 'a' && head <= 'z') {
        return head - 'a' + 2;
    }
    if (head >= 'A' && head <= 'Z') {
        return 'Z' - head + 2;
    }
    throw std::invalid_argument(std::string("Invalid order key head: ") + head);
}

void Indexing::validateInteger(std::string_view integer) {
    if (integer.empty() || static_cast<int>(integer.size()) != getIntegerLength(integer.front())) {
        throw std::invalid_argument("Invalid integer part of order key: " + std::string(integer));
    }
}

std::string Indexing::getIntegerPart(std::string_view key) {
    if (key.empty()) {
        throw std::invalid_argument("Invalid order key: ");
    }
    auto length = static_cast<size_t>(getIntegerLength(key.front()));
    if (length > key.size()) {
        throw std::invalid_argument("Invalid order key: " + std::string(key));
    }
    return std::string(key.substr(0, length));
}

void Indexing::validateOrderKey(std::string_view key) {
    if (key == kSmallestInteger) {
        throw std::invalid_argument("Invalid order key: " + std::string(key));
    }
    std::string integer = getIntegerPart(key);
    std::string_view fraction = key.substr(integer.size());
    if (!fraction.empty() && fraction.back() == '0') {
        throw std::invalid_argument("Invalid order key: " + std::string(key));
    }
}

std::optional<std::string> Indexing::incrementInteger(std::string_view integer) {
    validateInteger(integer);
    char head = integer.front();
    std::string digits(integer.substr(1));
    bool carry = true;
    for (size_t i = digits.size(); carry && i-- > 0;) {
        int d = digitValue(digits[i]) + 1;
        if (d == static_cast<int>(kDigits.size())) {
            digits[i] = '0';
        } else {
            digits[i] = kDigits[static_cast<size_t>(d)];
            carry = false;
        }
    }
    if (!carry) {
        return std::string(1, head) + digits;
    }
    if (head == 'Z') {
        return std::string("a0");
    }
    if (head == 'z') {
        return std::nullopt;
    }
    char next = static_cast<char>(head + 1);
    if (next > 'a') {
        digits.push_back('0');
    } else {
        digits.pop_back();
    }
    return std::string(1, next) + digits;
}

std::string Indexing::midpoint(std::string_view fraction) {
    if (!fraction.empty() && fraction.back() == '0') {
        throw std::invalid_argument("Trailing zeros are not allowed: " + std::string(fraction) +
                                    ", null");
    }
    int d = fraction.empty() ? 0 : digitValue(fraction.front());
    if (62 - d > 1) {
        return std::string(1, kDigits[static_cast<size_t>((d + 63) / 2)]);
    }
    // Appending, not "z" + …: GCC 12 warns falsely (-Wrestrict) on that at -O3 (goes with it).
    std::string out = "z";
    out += midpoint(fraction.substr(1));
    return out;
}

std::vector<std::string> Indexing::generateNKeysBetween(int count) const {
    std::vector<std::string> keys;
    if (count < 1) {
        return keys;
    }
    keys.reserve(static_cast<size_t>(count));
    keys.emplace_back("a0");
    for (int i = 1; i < count; ++i) {
        const std::string& k = keys.back();
        validateOrderKey(k);
        std::string integer = getIntegerPart(k);
        std::string_view fraction = std::string_view(k).substr(integer.size());
        if (auto next = incrementInteger(integer)) {
            keys.push_back(std::move(*next));
        } else {
            keys.push_back(integer + midpoint(fraction));
        }
    }
    return keys;
}

}  // namespace velquin
