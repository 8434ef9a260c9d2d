/*
 * Checks the agent records from JSON through to the values derived from them: stage, progress,
 * withdrawal issues and payout estimates. The helpers build a valid overview, which the tests then
 * damage one field at a time, and turn a thrown failure into a text that tables can compare. Later
 * tests call the decimal parser, the estimate and the input checks directly, mostly at the edges
 * of their ranges.
 */
#include "app/common/platform_agent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/common/platform_config.h"

namespace velquin {
namespace {

using base::Json;
using base::parseJson;

// The levels are listed highest first on purpose, so that the parsed order shows the sorting.
// Amounts are whole fen, while rates and fees are decimal strings.
Json rules() {
    return parseJson(R"({"first_order_rate": 30, "confirm_days": 7,
        "levels": [{"level": 2, "min_paid_invitees": 10, "rate": 25},
                   {"level": 1, "min_paid_invitees": 0, "rate": 20.5}],
        "withdraw": {"min_amount": 10000, "cny_per_usdt": "7.2", "free_fee_amount": 20000,
                     "fee_usdt": "1", "inactive_address_fee_usdt": "1.5"}})");
}

// Keys in extra replace whole top-level values and are not merged: passing "rules" would drop all
// the default rules.
Json overview(Json extra = Json::object()) {
    Json j = {{"status", "active"},
              {"eligibility", {{"paid_invitees", 3}, {"required", 5}, {"eligible", false}}},
              {"rules", rules()}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

// Returns "" when nothing was thrown, the message of a PlatformFormatError, and "type error" for
// any other exception. The specific handler has to come first, since handlers are tried in order.
std::string failureOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const PlatformFormatError& e) {
        return e.what();
    } catch (const std::exception&) {
        return "type error";
    }
    return "";
}

// Fills the record directly without fromJson, so that a rate which parsing refuses, such as "0",
// can still reach the estimate.
PlatformAgentWithdrawRule rule(const char* rate, const char* fee, int64_t freeFrom) {
    PlatformAgentWithdrawRule r;
    r.cnyPerUsdt = rate;
    r.feeUsdt = fee;
    r.freeFeeAmount = freeFrom;
    r.inactiveAddressFeeUsdt = "0";
    return r;
}

TEST(PlatformAgentRecordsTest, OverviewReadsNestedRecordsAndDerivesTheStage) {
    const auto o = PlatformAgentOverview::fromJson(overview(parseJson(R"({
        "balance": {"available": 50000, "withdrawing": null, "month": 1200, "today": 5},
        "level": {"level": 1, "rate": 20, "rate_override": 22.5, "paid_invitees": 5,
                  "next_level": 2, "next_level_min": 10},
        "domain": {"slug": "mine", "url": "https://mine.velquin.test/x", "status": "active",
                   "pending_change": {"slug": "next", "status": null},
                   "change_available_at": 1766000000},
        "application": {"slug": "mine", "submitted_at": 1765000000, "review_note": null},
        "invite_url": 123, "first_order_rate": null})")));
    EXPECT_EQ(o.status, PlatformAgentStatus::active);
    EXPECT_EQ(o.stage(), PlatformAgentStage::active);
    EXPECT_TRUE(o.isAgent());
    EXPECT_TRUE(o.hasLedger());
    // A number is accepted where text is expected and becomes its digits.
    EXPECT_EQ(o.inviteUrl, "123");
    ASSERT_TRUE(o.balance);
    EXPECT_EQ(o.balance->available, 50000);
    // An explicit null reads as 0.
    EXPECT_EQ(o.balance->withdrawing, 0);
    EXPECT_EQ(o.balance->month, 1200);
    ASSERT_TRUE(o.level);
    EXPECT_EQ(o.level->rateOverride, 22.5);
    // 5 paid invitees of the 10 that the next level needs.
    EXPECT_DOUBLE_EQ(o.level->progress(), 0.5);
    ASSERT_TRUE(o.domain);
    // Only the host remains: the scheme and the "/x" path are cut.
    EXPECT_EQ(o.domain->host(), "mine.velquin.test");
    EXPECT_EQ(o.domain->pendingChange, PlatformAgentPendingDomain{"next"});
    // The input listed level 2 first, so the parser sorts the levels upwards.
    EXPECT_EQ(o.rules.levels.front().level, 1);
    EXPECT_EQ(o.rules.levels.back().level, 2);
    EXPECT_EQ(o.rules.withdraw.cnyPerUsdt, "7.2");

    // Nested records given as another type are absent; a missing required key fails the whole.
    const auto loose = PlatformAgentOverview::fromJson(overview(parseJson(
        R"({"status": "Active", "level": [], "balance": "x", "domain": 3, "application": null})")));
    // Status names are case-sensitive: "Active" is not recognised and falls back to none. The
    // stage then follows the eligibility flag, which is false here.
    EXPECT_EQ(loose.status, PlatformAgentStatus::none);
    EXPECT_FALSE(loose.level || loose.balance || loose.domain || loose.application);
    EXPECT_EQ(loose.stage(), PlatformAgentStage::ineligible);
    EXPECT_FALSE(loose.hasLedger());

    struct Bad {
        Json json;
        const char* failure;
    };
    // Each broken copy differs from the valid overview in one place. "0.00" is a well-formed
    // decimal but cannot be divided by, so it has a message of its own, while "1e3" is not a
    // decimal at all.
    Json noRules = overview();
    noRules.erase("rules");
    Json noLevels = overview();
    noLevels["rules"].erase("levels");
    Json zeroRate = overview();
    zeroRate["rules"]["withdraw"]["cny_per_usdt"] = "0.00";
    Json badFee = overview();
    badFee["rules"]["withdraw"]["fee_usdt"] = "1e3";
    // The expected texts tell two kinds of failure apart. Text fields that are missing or of an
    // unusable type say "Expected a string": a boolean is refused although a number is converted.
    // Numbers are not read out of strings, so "5" as a balance is a type error.
    for (const Bad& b : {
             Bad{noRules, "type error"},
             Bad{noLevels, "type error"},
             Bad{overview({{"invite_url", true}}), "Expected a string"},
             Bad{overview({{"domain", {{"url", "u"}, {"status", "active"}}}}), "Expected a string"},
             Bad{overview({{"balance", {{"available", "5"}}}}), "type error"},
             Bad{overview({{"level", {{"level", 1}, {"rate", "20"}, {"paid_invitees", 1}}}}),
                 "type error"},
             Bad{overview({{"application", {{"slug", "s"}, {"review_note", 5}}}}), "type error"},
             Bad{zeroRate, "Invalid exchange rate"},
             Bad{badFee, "Invalid decimal"},
         })
        EXPECT_EQ(failureOf([&] { PlatformAgentOverview::fromJson(b.json); }), b.failure)
            << b.json.dump();

    Json numberRate = rules()["withdraw"];
    // An exchange rate sent as a number is kept as text, like the string form.
    numberRate["cny_per_usdt"] = 7;
    EXPECT_EQ(PlatformAgentWithdrawRule::fromJson(numberRate).cnyPerUsdt, "7");

    struct Stage {
        const char* status;
        bool eligible;
        PlatformAgentStage stage;
    };
    // Only "none" looks at the eligible flag. The other cases set it against their status in
    // places, to show that it is ignored.
    for (const Stage& s : {Stage{"none", true, PlatformAgentStage::eligible},
                           Stage{"none", false, PlatformAgentStage::ineligible},
                           Stage{"pending", true, PlatformAgentStage::pending},
                           Stage{"rejected", true, PlatformAgentStage::rejected},
                           Stage{"frozen", false, PlatformAgentStage::frozen},
                           Stage{"revoked", false, PlatformAgentStage::revoked}}) {
        Json j = overview({{"status", s.status}});
        j["eligibility"]["eligible"] = s.eligible;
        EXPECT_EQ(PlatformAgentOverview::fromJson(j).stage(), s.stage) << s.status;
    }
}

TEST(PlatformAgentRecordsTest, EligibilityLevelProgressAndWithdrawIssues) {
    struct Case {
        int64_t paid;
        int64_t required;
        int64_t missing;
        double progress;
    };
    // A required count of 0 gives full progress instead of a division by zero. More paid than
    // required is capped at 1.0 with nothing missing, and a negative count is treated as 0: -2 of
    // 5 leaves 5 missing, not 7.
    for (const Case& c :
         {Case{3, 5, 2, 0.6}, Case{0, 0, 0, 1.0}, Case{7, 5, 0, 1.0}, Case{-2, 5, 5, 0.0}}) {
        const PlatformAgentEligibility e{c.paid, c.required, false};
        EXPECT_EQ(e.missing(), c.missing) << c.paid << "/" << c.required;
        EXPECT_DOUBLE_EQ(e.progress(), c.progress) << c.paid << "/" << c.required;
    }
    PlatformAgentLevel level;
    level.paidInvitees = 4;
    // No next level, or one with a minimum of 0, means there is nothing left to reach; this also
    // keeps the division away from 0.
    for (std::optional<int64_t> min : {std::optional<int64_t>(), std::optional<int64_t>(0)}) {
        level.nextLevelMin = min;
        EXPECT_DOUBLE_EQ(level.progress(), 1.0);
    }
    level.nextLevelMin = 16;
    EXPECT_DOUBLE_EQ(level.progress(), 0.25);

    // 30000 fen are available, and the minimum of 10000 comes from rules().
    auto o = PlatformAgentOverview::fromJson(overview({{"balance", {{"available", 30000}}}}));
    using Issue = PlatformAgentWithdrawIssue;
    struct Amount {
        std::optional<int64_t> fen;
        std::optional<Issue> issue;
    };
    // Both limits are inclusive: 10000 and 30000 pass, while one fen less or more does not. No
    // amount and 0 are both reported as empty and not as below the minimum.
    for (const Amount& a : {Amount{std::nullopt, Issue::empty}, Amount{0, Issue::empty},
                            Amount{9999, Issue::belowMinimum}, Amount{10000, std::nullopt},
                            Amount{30000, std::nullopt}, Amount{30001, Issue::exceedsBalance}})
        EXPECT_EQ(o.withdrawIssue(a.fen), a.issue) << a.fen.value_or(-1);
    // Without a balance record nothing is available, so even the minimum amount exceeds it.
    o.balance.reset();
    EXPECT_EQ(o.withdrawIssue(10000), Issue::exceedsBalance);
}

TEST(PlatformAgentRecordsTest, LedgerRecordsAndSlugChecks) {
    // The amounts fit together: 30 percent of 1990 is 597. The masked address is null and reads as
    // "".
    const auto c = PlatformAgentCommission::fromJson(parseJson(R"({"id": 1, "created_at": 5,
        "email_masked": null, "order_amount": 1990, "rule": "agent_first", "rate": 30,
        "amount": 597, "status": "settled", "trade_no_tail": 1234, "settled_at": null})"));
    EXPECT_TRUE(c.firstOrder());
    EXPECT_EQ(c.emailMasked, "");
    EXPECT_EQ(c.status, PlatformAgentCommissionStatus::settled);
    // Only the basic fields are given. The rest take neutral defaults, and a status the app does
    // not know becomes unknown instead of failing the record.
    const auto plain = PlatformAgentCommission::fromJson(
        parseJson(R"({"id": 2, "created_at": 5, "amount": 10, "status": "gone"})"));
    EXPECT_FALSE(plain.firstOrder());
    EXPECT_EQ(plain.rule, "");
    EXPECT_EQ(plain.rate, 0);
    EXPECT_EQ(plain.status, PlatformAgentCommissionStatus::unknown);

    const auto i = PlatformAgentInvitee::fromJson(parseJson(
        R"({"key": 77, "registered_at": 9, "source": "link", "status": "paid", "paid_total": null})"));
    EXPECT_EQ(i.key, "77");
    EXPECT_EQ(i.status, PlatformAgentInviteeStatus::paid);
    EXPECT_EQ(i.paidTotal, 0);

    const auto w = PlatformAgentWithdrawal::fromJson(parseJson(R"({"id": 3, "created_at": 9,
        "amount": 10000, "address": "TXYZ", "status": "paid", "payout_usdt": 12.88,
        "txid": "ab", "reject_reason": null, "cny_per_usdt": "7.2", "paid_at": 10})"));
    // The payout arrives as a JSON number and must keep its digits as text.
    EXPECT_EQ(w.payoutUsdt, "12.88");
    EXPECT_EQ(w.status, PlatformAgentWithdrawalStatus::paid);

    // In turn: no amount, an id far outside 64 bits, a number as the rule, and an array where text
    // or a number is allowed.
    for (const char* bad : {R"({"id": 1, "created_at": 5, "status": "settled"})",
                            R"({"id": 1.5e300, "created_at": 5, "amount": 1})",
                            R"({"id": 1, "created_at": 5, "amount": 1, "rule": 3})",
                            R"({"id": 1, "created_at": 5, "amount": 1, "trade_no_tail": []})"})
        EXPECT_FALSE(failureOf([&] { PlatformAgentCommission::fromJson(parseJson(bad)); }).empty())
            << bad;
    EXPECT_EQ(failureOf([] {
                  PlatformAgentWithdrawal::fromJson(
                      parseJson(R"({"id": 3, "created_at": 9, "amount": 1, "address": null})"));
              }),
              "Expected a string");

    using Issue = PlatformAgentSlugIssue;
    struct Slug {
        const char* json;
        bool available;
        std::optional<Issue> reason;
    };
    // The reason counts only when the slug is not available, so "taken" beside true is dropped.
    // Anything but a real true, including "yes" or a missing key, means unavailable, and a missing
    // or unrecognised reason becomes unknown. Reasons are case-sensitive: "Taken" is not "taken".
    for (const Slug& s : {
             Slug{R"({"slug": "a", "hostname": "a.x", "available": true, "reason": "taken"})", true,
                  std::nullopt},
             Slug{R"({"slug": "a", "hostname": "a.x", "available": "yes"})", false, Issue::unknown},
             Slug{R"({"slug": "a", "hostname": "a.x", "available": false, "reason": "cooldown"})",
                  false, Issue::cooldown},
             Slug{R"({"slug": "a", "hostname": "a.x", "reason": "Taken"})", false, Issue::unknown},
         }) {
        const auto check = PlatformAgentSlugCheck::fromJson(parseJson(s.json));
        EXPECT_EQ(check.available, s.available) << s.json;
        EXPECT_EQ(check.reason, s.reason) << s.json;
    }
    EXPECT_EQ(failureOf([] { PlatformAgentSlugCheck::fromJson(parseJson(R"({"slug": "a"})")); }),
              "Expected a string");
}

TEST(PlatformAgentRecordsTest, DecimalsAreExact) {
    struct Case {
        const char* text;
        int64_t units;
        int scale;
        int64_t cents;
    };
    // The value is units divided by ten to the power of scale, so "7.20" keeps its trailing zero
    // as 720 at scale 2. cents() cuts and does not round: 1.005 is 100.5 cents and gives 100. The
    // last case fills 64 bits exactly and must come back unchanged.
    for (const Case& c :
         {Case{" 7.20 ", 720, 2, 720}, Case{"1.005", 1005, 3, 100}, Case{"0.5", 5, 1, 50},
          Case{"007", 7, 0, 700}, Case{"0.000000000000000001", 1, 18, 0},
          Case{"92233720368547758.07", INT64_MAX, 2, INT64_MAX}}) {
        const auto d = PlatformAgentDecimal::parse(c.text);
        EXPECT_EQ(d.units, c.units) << c.text;
        EXPECT_EQ(d.scale, c.scale) << c.text;
        EXPECT_EQ(d.cents(), c.cents) << c.text;
    }
    // A scale of 19 has no 64-bit denominator; more digits than 64 bits hold are refused.
    for (const char* bad : {"7.", ".5", "-1", "1e3", "", " ", "1.2.3", "+1", "7,2", "１",
                            "0.0000000000000000001", "9223372036854775808"})
        EXPECT_EQ(failureOf([&] { PlatformAgentDecimal::parse(bad); }), "Invalid decimal") << bad;
    // This number parses, as it fits at scale 0, but a hundred times as much does not fit into 64
    // bits.
    EXPECT_THROW(PlatformAgentDecimal::parse("9223372036854775807").cents(), std::overflow_error);
}

TEST(PlatformAgentRecordsTest, WithdrawalEstimates) {
    struct Case {
        int64_t amount;
        const char* rate;
        const char* fee;
        int64_t freeFrom;
        PlatformAgentWithdrawEstimate estimate;
    };
    // The three results are gross, fee and net in cents. 10000 at 7.2 is 1388.8, cut to 1388, and
    // less the fee of 100 leaves 1288. The fee is waived from exactly 20000 on, but 19999 still
    // pays it. The net stops at 0 when the fee is larger, as with 69 against 100. The 18-digit
    // rate must give the same answer as "7.2", although scaling the amount to match goes beyond 64
    // bits.
    for (const Case& c : {
             Case{10000, "7.2", "1", 20000, {1388, 100, 1288}},
             Case{20000, "7.2", "1", 20000, {2777, 0, 2777}},
             Case{19999, "7.2", "1", 20000, {2777, 100, 2677}},
             Case{500, "7.2", "1", 20000, {69, 100, 0}},
             Case{720, "7.2", "1", 20000, {100, 100, 0}},
             Case{10000, "7.200000000000000000", "1.000000000000000000", 20000, {1388, 100, 1288}},
             Case{INT64_MAX, "1", "0", 0, {INT64_MAX, 0, INT64_MAX}},
         }) {
        EXPECT_EQ(estimateAgentWithdrawal(c.amount, rule(c.rate, c.fee, c.freeFrom)), c.estimate)
            << c.amount << " at " << c.rate;
    }
    // Results beyond 64 bits fail instead of wrapping.
    EXPECT_THROW(estimateAgentWithdrawal(INT64_MAX, rule("0.000000000000000001", "0", 0)),
                 std::overflow_error);
    // A zero rate is refused with the parser's message before anything is divided by it.
    EXPECT_EQ(failureOf([] { estimateAgentWithdrawal(100, rule("0", "1", 0)); }),
              "Invalid exchange rate");
}

TEST(PlatformAgentRecordsTest, TronAddressesYuanAmountsAndSlugs) {
    const std::string valid = "T9yED5xMV5ARV98BexN97aLZ1UUq7eKSxm";
    struct Tron {
        std::string text;
        bool ok;
    };
    std::string changed = valid;
    // Swaps one character for another of the same Base58 alphabet, so length, prefix and
    // characters stay valid and only the checksum can reveal the change.
    changed[10] = changed[10] == 'a' ? 'b' : 'a';
    for (const Tron& t : {
             Tron{valid, true},
             Tron{"TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t", true},
             Tron{"TZJozAg1ruapycCicgz31GxvYJ1FraLjZa", true},
             Tron{changed, false},
             Tron{"T9yED5xMV5ARV98BexN97aLZ1UUq7eKSx0", false},
             Tron{"T9yED5xMV5ARV98BexN97aLZ1UUq7eKSxO", false},
             Tron{"T9yED5xMV5ARV98BexN97aLZ1UUq7eKSxI", false},
             Tron{"T9yED5xMV5ARV98BexN97aLZ1UUq7eKSxl", false},
             Tron{valid.substr(0, 33), false},
             Tron{valid + "1", false},
             Tron{"A" + valid.substr(1), false},
             Tron{"Tzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", false},  // beyond 25 bytes
             Tron{"", false},
         })
        EXPECT_EQ(isTronAddress(t.text), t.ok) << t.text;

    struct Yuan {
        const char* text;
        std::optional<int64_t> fen;
    };
    // Unlike the decimal parser, this one accepts a trailing point, as left by someone still
    // typing: "100." is 10000 fen. More than two decimals are refused instead of cut, and nine
    // digits before the point are the most accepted.
    for (const Yuan& y :
         {Yuan{"100", 10000}, Yuan{"100.5", 10050}, Yuan{"100.", 10000}, Yuan{" 0 ", 0},
          Yuan{"0.07", 7}, Yuan{"999999999.99", 99999999999}, Yuan{"1234567890", std::nullopt},
          Yuan{"1.234", std::nullopt}, Yuan{"¥5", std::nullopt}, Yuan{".5", std::nullopt},
          Yuan{"-1", std::nullopt}, Yuan{"", std::nullopt}, Yuan{"1.2.", std::nullopt}})
        EXPECT_EQ(parseAgentYuan(y.text), y.fen) << y.text;

    struct Slug {
        std::string text;
        bool ok;
    };
    // One to 20 lower-case letters, digits and hyphens, with no hyphen at either end and no two in
    // a row. Spaces are not trimmed.
    for (const Slug& s : {Slug{"a", true}, Slug{std::string(20, 'b'), true}, Slug{"my-shop1", true},
                          Slug{"9", true}, Slug{std::string(21, 'b'), false}, Slug{"-ab", false},
                          Slug{"ab-", false}, Slug{"a--b", false}, Slug{"Ab", false},
                          Slug{"", false}, Slug{"a_b", false}, Slug{" ab", false}})
        EXPECT_EQ(isAgentSlugWellFormed(s.text), s.ok) << s.text;

    // A known word maps to its value, while null becomes unknown and does not throw.
    EXPECT_EQ(fromWire<PlatformAgentWithdrawalStatus>(Json("approved")),
              PlatformAgentWithdrawalStatus::approved);
    EXPECT_EQ(fromWire<PlatformAgentDomainStatus>(Json(nullptr)),
              PlatformAgentDomainStatus::unknown);
}

}  // namespace
}  // namespace velquin
