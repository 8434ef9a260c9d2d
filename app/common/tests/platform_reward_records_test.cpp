/*
 * Pins how invite and lottery JSON is turned into typed records. Tests feed literal text through
 * parseJson and a fromJson reader, then compare the fields. Two habits run through the
 * expectations: a number, flag or code word of the wrong kind falls back to a default or is
 * dropped, while a text member of the wrong type throws. Lists differ by owner: an overview or a
 * lottery state skips bad entries, a record or history page refuses them. The last test checks the
 * shape and freshness of generated request ids. No state passes between tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "app/common/platform_config.h"
#include "app/common/platform_invite.h"
#include "app/common/platform_lottery.h"

namespace velquin {
namespace {

using base::Json;
using base::parseJson;
using ::testing::ElementsAre;
using Period = PlatformPlanPeriod;
using Status = PlatformInviteRecordStatus;

// Exceptions from the parser or the reader pass straight through, so the bad-input loop can wrap
// this call in EXPECT_THROW.
PlatformInviteOverview overviewOf(const char* text) {
    return PlatformInviteOverview::fromJson(parseJson(text));
}

TEST(PlatformInviteRecordsTest, OverviewKeepsOnlyWellFormedRulesAndFindsTheTopRule) {
    // Four of the nine rules survive. "weekly" is no known period, 0 and 0.9 days both come to 0
    // whole days, "90" is text and "x" is no object. The survivors keep their input order.
    const PlatformInviteOverview o = overviewOf(R"({"enabled": true, "code": "ABC",
        "link": "https://velquin.test/r/ABC", "invitee_bonus_days": 3.9,
        "rules": [{"period": "monthly", "days": 30}, {"period": "weekly", "days": 9},
                  {"period": "yearly", "days": 0}, {"period": "yearly", "days": 0.9},
                  {"period": "yearly", "days": "90"}, "x", {"period": "quarterly", "days": 90},
                  {"period": "half_yearly", "days": 90}, {"period": "two_yearly", "days": 7.9}],
        "stats": {"invited": 5, "paid": 2.5, "granted_days": 60, "pending_days": null}})");
    EXPECT_TRUE(o.enabled);
    EXPECT_EQ(o.code, "ABC");
    // Fractions are cut, not rounded: 3.9 gives 3, just as the 7.9 days below give 7 and the 2.5
    // paid give 2.
    EXPECT_EQ(o.inviteeBonusDays, 3);
    EXPECT_THAT(o.rules, ElementsAre(PlatformInviteRule{Period::month, 30},
                                     PlatformInviteRule{Period::quarter, 90},
                                     PlatformInviteRule{Period::halfYear, 90},
                                     PlatformInviteRule{Period::twoYear, 7}));
    // Quarter and half year tie at 90 days and the earlier one wins. A scan that replaced its best
    // on an equal count would return halfYear here.
    EXPECT_EQ(o.topRule(), (PlatformInviteRule{Period::quarter, 90}));
    EXPECT_EQ(o.stats, (PlatformInviteStats{5, 2, 60, 0}));

    // Containers of the wrong kind count as empty: an object for the rules, an array for the
    // stats. The text "true" does not switch the flag on.
    const PlatformInviteOverview bare =
        overviewOf(R"({"enabled": "true", "rules": {}, "stats": [1, 2]})");
    EXPECT_FALSE(bare.enabled);
    EXPECT_EQ(bare.code, "");
    EXPECT_TRUE(bare.rules.empty());
    EXPECT_FALSE(bare.topRule());
    EXPECT_EQ(bare.stats, PlatformInviteStats{});
    // Stats are read one by one, so the text "5" zeroes only its own count and paid keeps its 1.
    EXPECT_EQ(overviewOf(R"({"stats": {"invited": "5", "paid": 1}})").stats,
              (PlatformInviteStats{0, 1, 0, 0}));

    // Text is strict where numbers are lenient. A code that is present but null throws, while the
    // missing code of the bare overview reads as "".
    for (const char* bad : {R"({"code": 5})", R"({"link": ["x"]})", R"({"code": null})"})
        EXPECT_THROW(overviewOf(bad), std::exception) << bad;

    struct Word {
        const char* word;
        std::optional<Period> period;
    };
    // Period words must match exactly, case included. "month" is the enumerator's name here, not
    // the word used in the JSON, so it yields nothing.
    for (const Word& w : {Word{"monthly", Period::month}, Word{"three_yearly", Period::threeYear},
                          Word{"Monthly", std::nullopt}, Word{"month", std::nullopt}})
        EXPECT_EQ(platformInvitePeriod(Json(w.word)), w.period) << w.word;
}

TEST(PlatformInviteRecordsTest, RecordsFallBackToRegisteredAndReadPositiveTimes) {
    struct Case {
        const char* json;
        Status status;
        bool registered;
    };
    // An unknown, differently cased, missing or non-text status reads as registered. A time exists
    // only for a positive number: 1.5 counts, while 0, -5 and a quoted number leave it unset.
    for (const Case& c : {
             Case{R"({"status": "rewarded", "registered_at": 1700000000})", Status::rewarded, true},
             Case{R"({"status": "revoked", "registered_at": 1.5})", Status::revoked, true},
             Case{R"({"status": "expired", "registered_at": 0})", Status::registered, false},
             Case{R"({"registered_at": -5})", Status::registered, false},
             Case{R"({"status": "PENDING", "registered_at": "1700000000"})", Status::registered,
                  false},
             Case{R"({"status": 2})", Status::registered, false},
         }) {
        const auto r = PlatformInviteRecord::fromJson(parseJson(c.json));
        EXPECT_EQ(r.status, c.status) << c.json;
        EXPECT_EQ(r.registeredTime.has_value(), c.registered) << c.json;
    }
    const auto r = PlatformInviteRecord::fromJson(parseJson(
        R"({"email": "a***@x.test", "period": "yearly", "days": 30.7, "rewarded_at": 1700000000})"));
    EXPECT_EQ(r.email, "a***@x.test");
    EXPECT_EQ(r.period, Period::year);
    EXPECT_EQ(r.days, 30);
    ASSERT_TRUE(r.rewardedTime);
    EXPECT_EQ(r.rewardedTime->toSecsSinceEpoch(), 1700000000);
    // Equal seconds do not prove the zone, so this also holds the reader to local time; a switch
    // to UTC would pass the check above and fail here.
    EXPECT_EQ(r.rewardedTime->timeSpec(), Qt::LocalTime);

    EXPECT_THROW(PlatformInviteRecord::fromJson(parseJson(R"({"email": 1})")), std::exception);
    // Beyond what the time type holds: the reader fails instead of wrapping.
    EXPECT_THROW(platformEpochTime(Json(1e300)), PlatformFormatError);
    // INT64_MAX fits a 64-bit count of seconds, but times 1000 it does not fit QDateTime's 64-bit
    // milliseconds. A range check on the seconds alone would miss it.
    EXPECT_THROW(platformEpochTime(Json(INT64_MAX)), PlatformFormatError);

    const auto page = PlatformInviteRecordPage::fromJson(
        parseJson(R"({"data": [{"email": "a"}, {"email": "b"}], "total": 43})"));
    EXPECT_EQ(page.records.size(), 2u);
    EXPECT_EQ(page.total, 43);
    // A missing total is no error and reads as 0, but data has to be an array, as the next case
    // shows.
    EXPECT_EQ(PlatformInviteRecordPage::fromJson(parseJson(R"({"data": []})")).total, 0);
    try {
        PlatformInviteRecordPage::fromJson(parseJson(R"({"data": {"email": "a"}})"));
        // Reached only if nothing was thrown. The try block stands in for EXPECT_THROW because the
        // message is checked too.
        ADD_FAILURE() << "no error";
    } catch (const PlatformFormatError& e) {
        EXPECT_STREQ(e.what(), "Invalid invite records");
    }
    // One entry that is no object fails the whole page, unlike the overview's rules, where "x" was
    // skipped.
    EXPECT_THROW(PlatformInviteRecordPage::fromJson(parseJson(R"({"data": [{}, 3]})")),
                 std::exception);

    using Filter = PlatformInviteRecordFilter;
    // One record is reused with each status in turn. Pending and revoked records match neither
    // narrow filter, so they show up only under all.
    PlatformInviteRecord rec;
    for (Status s : {Status::registered, Status::rewarded, Status::pending, Status::revoked}) {
        rec.status = s;
        EXPECT_TRUE(matches(Filter::all, rec));
        EXPECT_EQ(matches(Filter::rewarded, rec), s == Status::rewarded);
        EXPECT_EQ(matches(Filter::registered, rec), s == Status::registered);
    }
}

TEST(PlatformLotteryRecordsTest, StateSortsTheGridAndReadsChances) {
    // Of seven grid entries, 9 and -1 lie outside the cells 0 to 7 and "x" is no object. The other
    // four arrive as 3, 0, 7.5, 1 and come out cut to whole numbers and sorted as 0, 1, 3, 7.
    const auto s = PlatformLotteryState::fromJson(parseJson(R"({"enabled": true,
        "audience": "paid", "day": "2026-12-19", "reason": "", "resets_at": 1766188800,
        "chances": 2.9,
        "grid": [{"index": 3, "kind": "coupon", "label": "Coupon"}, {"index": 0, "kind": "traffic"},
                 {"index": 9}, {"index": 7.5, "available": false}, "x", {"index": -1},
                 {"index": 1, "available": null, "kind": "jackpot"}],
        "today": [{"id": 4, "kind": "none"}, 3]})"));
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.audience, PlatformLotteryAudience::paid);
    EXPECT_EQ(s.day, "2026-12-19");
    // An empty reason reads as no reason, so callers need not test for "" as well.
    EXPECT_FALSE(s.reason);
    EXPECT_TRUE(s.resetTime);
    EXPECT_EQ(s.chances, 2);
    std::vector<int> indexes;
    for (const auto& c : s.cells)
        indexes.push_back(c.index);
    EXPECT_THAT(indexes, ElementsAre(0, 1, 3, 7));
    EXPECT_EQ(s.cells[0].kind, PlatformLotteryKind::traffic);
    // Positions refer to the sorted grid, so this is the cell with index 1. Its null counts as not
    // given and leaves the cell available; the explicit false of cell 7 is what turns a cell off.
    // The unknown kind "jackpot" leaves the kind unset without costing the cell.
    EXPECT_TRUE(s.cells[1].available);
    EXPECT_FALSE(s.cells[1].kind);
    EXPECT_FALSE(s.cells[3].available);
    // The stray 3 in today is skipped, whereas the history page below throws on such an entry.
    ASSERT_EQ(s.today.size(), 1u);
    EXPECT_EQ(s.today[0].kind, PlatformLotteryKind::none);

    // Near misses take the cautious value: 1 is not true, "PAID" falls back to free and the text
    // "3" gives no chances.
    const auto loose = PlatformLotteryState::fromJson(
        parseJson(R"({"enabled": 1, "audience": "PAID", "chances": "3", "grid": {}})"));
    EXPECT_FALSE(loose.enabled);
    EXPECT_EQ(loose.audience, PlatformLotteryAudience::free);
    EXPECT_EQ(loose.chances, 0);
    EXPECT_TRUE(loose.cells.empty());
    // A label of the wrong type inside a single cell is enough to fail the whole state.
    EXPECT_THROW(
        PlatformLotteryState::fromJson(parseJson(R"({"grid": [{"index": 1, "label": 2}]})")),
        std::exception);
}

TEST(PlatformLotteryRecordsTest, DrawsCouponsAndAnswers) {
    const auto d = PlatformLotteryDraw::fromJson(parseJson(R"({"id": 12, "created_at": 1766100000,
        "cell": 5, "day": "2026-12-19", "kind": "plan_trial", "label": "Pro for 3 days",
        "traffic_bytes": 1073741824, "applies_on": "", "plan": {"name": "Pro"}, "days": 3,
        "expires_at": 0, "seconds": "60", "request_id": "r-1",
        "coupon": {"code": "WIN10", "name": "Ten", "ends_at": 1766200000, "used": false,
                   "discount": {"type": "percent", "percent_off": 10, "amount_cents": "5"}}})"));
    EXPECT_EQ(d.id, 12);
    EXPECT_EQ(d.cell, 5);
    EXPECT_EQ(d.kind, PlatformLotteryKind::planTrial);
    EXPECT_EQ(d.trafficBytes, 1073741824);
    // Three ways to be absent: an empty applies_on, a zero expires_at and a seconds value given as
    // text.
    EXPECT_FALSE(d.appliesOn);
    EXPECT_EQ(d.plan, PlatformLotteryPlan{"Pro"});
    EXPECT_FALSE(d.expiryTime);
    EXPECT_FALSE(d.seconds);
    ASSERT_TRUE(d.coupon);
    EXPECT_EQ(d.coupon->discountType, PlatformLotteryDiscountType::percent);
    EXPECT_EQ(d.coupon->percentOff, 10);
    // Discount members stand alone: the quoted amount is dropped while type and percent stay.
    EXPECT_FALSE(d.coupon->amountCents);
    EXPECT_EQ(d.coupon->used, false);

    struct Case {
        const char* json;
        std::optional<int> cell;
        bool coupon;
    };
    // Cells follow the grid's range: 8 and -1 give none, 7.9 is cut to 7. A coupon exists only
    // with a non-empty code, but a discount that is plain text does not cost it. A missing id and
    // the text "3" both read as 0.
    for (const Case& c : {
             Case{R"({"cell": 8, "coupon": {"name": "x"}})", std::nullopt, false},
             Case{R"({"cell": -1, "coupon": {"code": ""}})", std::nullopt, false},
             Case{R"({"cell": 7.9, "coupon": {"code": "C", "discount": "10%"}})", 7, true},
             Case{R"({"id": "3", "coupon": "C"})", std::nullopt, false},
         }) {
        const auto draw = PlatformLotteryDraw::fromJson(parseJson(c.json));
        EXPECT_EQ(draw.cell, c.cell) << c.json;
        EXPECT_EQ(draw.coupon.has_value(), c.coupon) << c.json;
        EXPECT_EQ(draw.id, 0) << c.json;
    }
    // "Percent" differs from "percent" only in case and is still no known discount type.
    const auto coupon = PlatformLotteryCoupon::fromJson(
        parseJson(R"({"code": "C", "used": 1, "discount": {"type": "Percent"}})"));
    ASSERT_TRUE(coupon);
    EXPECT_FALSE(coupon->used);
    EXPECT_FALSE(coupon->discountType);
    // Strict text reaches into nested objects: a bad plan name or coupon name fails the whole
    // draw.
    for (const char* bad : {R"({"label": 1})", R"({"request_id": 7})", R"({"plan": {"name": 1}})",
                            R"({"coupon": {"code": "C", "name": []}})"})
        EXPECT_THROW(PlatformLotteryDraw::fromJson(parseJson(bad)), std::exception) << bad;

    const auto result = PlatformLotteryDrawResult::fromJson(
        parseJson(R"({"result": {"kind": "traffic"}, "state": {"chances": 0}})"));
    EXPECT_EQ(result.draw.kind, PlatformLotteryKind::traffic);
    // A result needs both halves as objects. The first body lacks the state, the second has an
    // array where the draw belongs.
    for (const char* bad : {R"({"result": {}})", R"({"result": [], "state": {}})"})
        EXPECT_THROW(PlatformLotteryDrawResult::fromJson(parseJson(bad)), std::exception) << bad;

    const auto page = PlatformLotteryHistoryPage::fromJson(
        parseJson(R"({"items": [{"id": 1}, {"id": 2}], "has_more": true, "page": 1})"));
    EXPECT_EQ(page.draws.size(), 2u);
    EXPECT_TRUE(page.hasMore);
    // Only a real true announces another page; the number 1 does not.
    EXPECT_FALSE(
        PlatformLotteryHistoryPage::fromJson(parseJson(R"({"items": [], "has_more": 1})")).hasMore);
    try {
        // Missing items are an error and not an empty page, so a malformed answer cannot pass for
        // the end of the history.
        PlatformLotteryHistoryPage::fromJson(parseJson(R"({"has_more": true})"));
        ADD_FAILURE() << "no error";
    } catch (const PlatformFormatError& e) {
        EXPECT_STREQ(e.what(), "Invalid lottery history");
    }
    EXPECT_THROW(PlatformLotteryHistoryPage::fromJson(parseJson(R"({"items": [1]})")),
                 std::exception);
}

TEST(PlatformLotteryRecordsTest, RequestIdsAreFreshVersionFourUuids) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string id = newPlatformLotteryRequestId();
        // Asserted, not just expected, because the fixed positions read below would lie outside a
        // shorter string. The 36 characters are 32 hex digits and 4 hyphens.
        ASSERT_EQ(id.size(), 36u) << id;
        for (size_t at : {8u, 13u, 18u, 23u})
            EXPECT_EQ(id[at], '-') << id;
        EXPECT_EQ(id[14], '4') << id;
        // The first digit of the fourth group carries the UUID variant: its top two bits are 10,
        // which leaves 8, 9, a or b. Position 14 above holds the version digit.
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so a size of 64 means no id came up twice in the 64 rounds.
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace velquin
