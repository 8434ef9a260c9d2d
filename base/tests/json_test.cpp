#include <gtest/gtest.h>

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

TEST(Json, IntegersStayExact) {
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
