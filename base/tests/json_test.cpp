/*
 * Pins down how JSON text is parsed, written and read back: member order, replacement of broken
 * UTF-8, errors by exception or empty optional, a nesting limit and exact integers. The depth
 * tests build their input with one helper and check both sides of the limit, then run a value at
 * the limit on a deliberately small thread stack.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "base/json.h"

namespace {

TEST(Json, KeepsMemberOrderAndWritesCompactUtf8) {
    auto j = base::parseJson(R"({"z":1,"a":{"y":"ü","b":[1,2]}})");
    EXPECT_EQ(base::dumpCompact(j), R"({"z":1,"a":{"y":"ü","b":[1,2]}})");
    j["m"] = true;
    EXPECT_EQ(base::dumpCompact(j), R"({"z":1,"a":{"y":"ü","b":[1,2]},"m":true})");
    EXPECT_EQ(base::dumpPretty(base::Json::parse(R"({"a":1})")), "{\n  \"a\": 1\n}");
    // Broken UTF-8 is replaced, not thrown.
    EXPECT_NO_THROW(base::dumpCompact(base::Json(std::string("\xff"))));
}

TEST(Json, ParseErrors) {
    EXPECT_THROW(base::parseJson("{"), base::JsonError);
    EXPECT_FALSE(base::tryParseJson("[1,").has_value());
    EXPECT_EQ(base::tryParseJson("[1]")->size(), 1u);
}

// Wraps the number 1 in `depth` layers: nested(2, "[", "]") gives [[1]].
std::string nested(int depth, const std::string& open, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += open;
    }
    text += "1";
    for (int i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

TEST(Json, NestingDeeperThanTheLimitIsMalformed) {
    for (const auto& [open, close] :
         {std::pair<std::string, std::string>{"[", "]"}, {"{\"a\":", "}"}}) {
        const std::string atLimit = nested(base::kMaxJsonDepth, open, close);
        const std::string over = nested(base::kMaxJsonDepth + 1, open, close);
        EXPECT_NO_THROW(base::parseJson(atLimit)) << open;
        EXPECT_THROW(base::parseJson(over), base::JsonError) << open;
        EXPECT_FALSE(base::tryParseJson(over).has_value()) << open;
        // Far past the limit, the input must still be refused with an empty optional instead of
        // using up the stack.
        EXPECT_FALSE(base::tryParseJson(nested(100000, open, close)).has_value()) << open;
    }
    // Brackets inside strings, escaped quotes included, are text.
    std::string inText = "[\"" + nested(1000, "[", "]") + "\\\"{{\"]";
    // The thousand brackets sit inside one string; the escaped quote must not end it, or the
    // braces after it would count as structure.
    EXPECT_FALSE(base::nestsDeeperThan(inText));
    EXPECT_EQ(base::parseJson(inText).size(), 1u);
}

// What a value at the depth limit goes through (copy, compare, dump, destroy) fits in half
// the 1 MiB stack of a Windows main thread, even with the sanitizers' larger frames.
TEST(Json, ValuesAtTheLimitFitInAWindowsMainThreadStack) {
    std::function<void()> work = [] {
        const base::Json value = base::parseJson(nested(base::kMaxJsonDepth, "{\"a\":", "}"));
        base::Json copy = value;
        EXPECT_TRUE(copy == value);
        EXPECT_EQ(base::dumpCompact(copy).size(), base::dumpCompact(value).size());
    };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 512 * 1024), 0);
    pthread_t thread;
    // pthread_create takes a plain function pointer, so a lambda without captures receives the
    // work through the void pointer. The work object lives in this stack frame, which the join
    // below keeps alive until the thread ends.
    auto run = [](void* fn) -> void* {
        (*static_cast<std::function<void()>*>(fn))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(Json, IntegersStayExact) {
    // The value of big is 2^53 + 1, which a double would round to 9007199254740992. The value of
    // over is the largest unsigned 64-bit number, so it is refused as signed but readable as
    // unsigned. 3.0 converts because it is whole; 3.5, 1e300 and the string "1" do not.
    auto j = base::parseJson(
        R"({"big":9007199254740993,"max":9223372036854775807,"over":18446744073709551615,)"
        R"("neg":-9223372036854775808,"f":3.0,"frac":3.5,"hugef":1e300,"s":"1"})");
    EXPECT_EQ(base::getInt(j, "big"), 9007199254740993LL);
    EXPECT_EQ(base::getInt(j, "max"), INT64_MAX);
    EXPECT_EQ(base::getInt(j, "neg"), INT64_MIN);
    EXPECT_EQ(base::getInt(j, "over"), std::nullopt);
    EXPECT_EQ(base::asUnsigned(j["over"]), UINT64_MAX);
    EXPECT_EQ(base::getInt(j, "f"), 3);
    EXPECT_EQ(base::getInt(j, "frac"), std::nullopt);
    EXPECT_EQ(base::getInt(j, "hugef"), std::nullopt);
    EXPECT_EQ(base::getInt(j, "s"), std::nullopt);
    EXPECT_EQ(base::getInt(j, "missing"), std::nullopt);
    EXPECT_EQ(base::getString(j, "s"), "1");
    EXPECT_EQ(base::getString(base::Json::array(), "s"), std::nullopt);
    EXPECT_EQ(base::dumpCompact(j["big"]), "9007199254740993");
}

}  // namespace
