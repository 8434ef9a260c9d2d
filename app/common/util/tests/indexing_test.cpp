/*
 * Checks the generator of text order keys, whose plain byte order is the order of the items. A key
 * is an integer part, whose first letter fixes its length, and an optional fraction. The tests go
 * from whole key lists to the increment, midpoint and validation steps behind them.
 */
#include "app/common/util/indexing.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using velquin::Indexing;
using velquin::indexing;

TEST(Indexing, KeysFromTheStart) {
    EXPECT_TRUE(indexing.generateNKeysBetween(0).empty());
    EXPECT_TRUE(indexing.generateNKeysBetween(-3).empty());
    EXPECT_EQ(indexing.generateNKeysBetween(1), std::vector<std::string>{"a0"});
    // Digits run 0-9, A-Z, a-z in byte order. The first ten keys are a0 to a9 and the eleventh is
    // aA; after 62 keys az is used up and the next is b00.
    EXPECT_EQ(indexing.generateNKeysBetween(11).back(), "aA");
    EXPECT_EQ(indexing.generateNKeysBetween(62).back(), "az");
    auto keys = indexing.generateNKeysBetween(63);
    EXPECT_EQ(keys.back(), "b00");
    EXPECT_EQ(keys[1], "a1");
}

TEST(Indexing, ManyKeysStrictlyIncreaseAndStayShort) {
    auto keys = indexing.generateNKeysBetween(5000);
    std::set<std::string> unique(keys.begin(), keys.end());
    EXPECT_EQ(unique.size(), keys.size());
    for (size_t i = 1; i < keys.size(); ++i) {
        ASSERT_LT(keys[i - 1], keys[i]) << i;  // std::string compares bytes
    }
    // Two-character keys number 62 and three-character ones 62 * 62 = 3844, together 3906. Index
    // 3906 is thus the first with four characters.
    for (size_t i = 0; i < 3906; ++i) {
        ASSERT_LE(keys[i].size(), 3u) << keys[i];
    }
    EXPECT_EQ(keys[3906], "c000");
}

TEST(Indexing, IncrementExamplesAndTheEnd) {
    struct Case {
        const char* in;
        // With upper-case heads the length shrinks as the value grows, so Yzz is followed by the
        // shorter Z0 and Zz by a0.
        const char* out;
    } cases[] = {{"a9", "aA"}, {"az", "b00"}, {"Yzz", "Z0"}, {"Zz", "a0"}, {"b0z", "b10"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Indexing::incrementInteger(c.in), c.out) << c.in;
    }
    // The head z stands for 27 characters in all, and with each digit at z there is no next
    // integer. Such a key can only grow by a fraction, as the last check shows.
    std::string largest = "z" + std::string(26, 'z');
    EXPECT_EQ(Indexing::incrementInteger(largest), std::nullopt);
    EXPECT_EQ(Indexing::midpoint(""), "V");
    // V is digit 31 of 62, the middle. Above z there is no digit left, so z is kept and the middle
    // digit is appended.
    EXPECT_EQ(Indexing::midpoint("z"), "zV");
    EXPECT_EQ(largest + Indexing::midpoint(""), largest + "V");
}

TEST(Indexing, ValidationMessages) {
    // Only std::invalid_argument is turned into text; another exception type would fail the test.
    auto message = [](auto fn) {
        try {
            fn();
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([] { Indexing::validateOrderKey(Indexing::kSmallestInteger); }),
              "Invalid order key: A00000000000000000000000000");
    // A fraction may not end in 0, and the head b below needs three characters where b0 has two.
    EXPECT_EQ(message([] { Indexing::validateOrderKey("a0V0"); }), "Invalid order key: a0V0");
    EXPECT_EQ(message([] { Indexing::validateOrderKey("a0V"); }), "no error");
    EXPECT_EQ(message([] { Indexing::validateOrderKey("b0"); }), "Invalid order key: b0");
    EXPECT_EQ(message([] { Indexing::getIntegerLength('!'); }), "Invalid order key head: !");
    EXPECT_EQ(message([] { Indexing::validateInteger("a00"); }),
              "Invalid integer part of order key: a00");
    EXPECT_EQ(message([] { Indexing::midpoint("V0"); }),
              "Trailing zeros are not allowed: V0, null");
    EXPECT_EQ(Indexing::getIntegerLength('A'), 27);
    EXPECT_EQ(Indexing::getIntegerLength('z'), 27);
}

}  // namespace
