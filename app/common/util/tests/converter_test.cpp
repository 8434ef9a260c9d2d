/*
 * Pins down how damaged JSON is salvaged: what survives, what is thrown and what the warning says.
 * The AB reader supplies one required integer and one optional list, so the cases can damage
 * either. Each test opens a log capture before decoding, because the number and wording of
 * warnings are part of the expected behaviour.
 */
#include "app/common/util/converter.h"

#include <gtest/gtest.h>

#include "app/common/util/tests/log_capture.h"

namespace velquin {
namespace {

struct AB {
    int64_t a;
    std::vector<int64_t> b;
    bool operator==(const AB&) const = default;
};

AB readAB(const Json& o) {
    // A missing "a" throws while a missing "b" falls back to an empty list; the tests rely on that
    // difference.
    const Json* a = jsonField(o, "a");
    if (!a)
        throw JsonReadError("a is required");
    return {jsonToInt(*a, "a"), readIntList(o, "b", {})};
}

auto salvageAB(const Json& o) {
    return decodeSalvaging("ab", o, readAB);
}

TEST(DecodeSalvaging, ValidObjectDecodesOnceWithoutLog) {
    ScopedLogCapture capture;
    int calls = 0;
    auto r = decodeSalvaging("ab", Json::parse(R"({"a":1,"b":[2]})"), [&](const Json& o) {
        ++calls;
        return readAB(o);
    });
    EXPECT_EQ(r, (AB{1, {2}}));
    // Sound input must not cost a second pass through the reader.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(capture.lines().empty());
}

TEST(DecodeSalvaging, DropsDamagedListItemAndReportsItsPath) {
    ScopedLogCapture capture;
    auto r = salvageAB(Json::parse(R"({"a":1,"b":[1,"x",3]})"));
    EXPECT_EQ(r, (AB{1, {1, 3}}));
    ASSERT_EQ(capture.warnings().size(), 1u);
    // Comparing rfind(text, 0) with 0 is a prefix test; the rest of the message is left open.
    // Index b[1] is zero-based and names "x".
    EXPECT_EQ(capture.warnings()[0].rfind("Discarded damaged ab values b[1]: ", 0), 0u)
        << capture.warnings()[0];
}

TEST(DecodeSalvaging, DamagedRequiredKeyIsLoggedThenFails) {
    ScopedLogCapture capture;
    EXPECT_THROW(salvageAB(Json::parse(R"({"a":"x","b":[1]})")), JsonReadError);
    ASSERT_EQ(capture.warnings().size(), 1u);
    // The warning is expected even though decoding throws, and it lists b as well as the damaged
    // a.
    EXPECT_NE(capture.warnings()[0].find("values a, b: "), std::string::npos);
}

TEST(DecodeSalvaging, AllDamagedListIsDroppedWholeUnderItsOwnPath) {
    ScopedLogCapture capture;
    auto r = salvageAB(Json::parse(R"({"a":1,"b":["x","y"]})"));
    EXPECT_EQ(r, (AB{1, {}}));
    ASSERT_EQ(capture.warnings().size(), 1u);
    // With no item left to keep, the path is plain "b" rather than b[0] and b[1].
    EXPECT_NE(capture.warnings()[0].find("values b: "), std::string::npos);
}

TEST(DecodeSalvaging, InnerSalvageIsSilentWhileOuterProbes) {
    ScopedLogCapture capture;
    auto outer = [](const Json& o) {
        // "n" is read first, so the first attempt fails before the inner salvage runs.
        int64_t n = readInt(o, "n", 0);
        const Json* inner = jsonField(o, "inner");
        AB ab = inner ? salvageAB(jsonToObject(*inner, "inner")) : AB{0, {}};
        return std::make_pair(ab, n);
    };
    auto r =
        decodeSalvaging("outer", Json::parse(R"({"inner":{"a":1,"b":[1,"x"]},"n":"bad"})"), outer);
    EXPECT_EQ(r.first, (AB{1, {1}}));
    EXPECT_EQ(r.second, 0);
    // The inner list also loses its "x", yet only the outer warning about n may appear.
    ASSERT_EQ(capture.warnings().size(), 1u);
    EXPECT_EQ(capture.warnings()[0].rfind("Discarded damaged outer values n: ", 0), 0u);
}

TEST(DecodeOrRestoreDefault, LogsAndReturnsDefault) {
    ScopedLogCapture capture;
    int v = decodeOrRestoreDefault(
        "thing", []() -> int { throw JsonReadError("boom"); }, [] { return 7; });
    EXPECT_EQ(v, 7);
    ASSERT_EQ(capture.warnings().size(), 1u);
    EXPECT_EQ(capture.warnings()[0], "Discarded damaged thing and restored defaults: boom");
}

}  // namespace
}  // namespace velquin
