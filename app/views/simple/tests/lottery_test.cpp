// The draw's texts and rules: durations, prize details by kind, discounts, coupon states, the
// history's days and headers, the landing schedule and the connect road after a draw; the
// start square's label, which never breaks inside a word.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/views/simple/lottery.h"
#include "app/views/simple/lottery_history.h"
#include "app/views/simple/lottery_prize.h"
#include "app/views/simple/tests/page_fixture.h"
#include "base/virtual_loop.h"
#include "engine/rendering/paragraph_box.h"

namespace velquin {
namespace {

// Loads the English texts on first use and keeps them for the whole run, so the tests share one
// instance and can hold the returned reference.
const AppLocalizations& en() {
    static const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
    return l10n;
}

// Sets only the code and the discount fields, so the end time, the name and the used flag keep
// their defaults until a test fills them. Passing {} leaves that field absent, which is how the
// tests build a type without its value.
PlatformLotteryCoupon coupon(std::optional<PlatformLotteryDiscountType> type,
                             std::optional<int64_t> percent, std::optional<int64_t> cents) {
    PlatformLotteryCoupon c;
    c.code = "LUCKY10";
    c.discountType = type;
    c.percentOff = percent;
    c.amountCents = cents;
    return c;
}

TEST(LotteryTextTest, DurationsDiscountsAndAmounts) {
    const struct {
        // The unit is days only when whole days fit: 172,800 s is 2 days, while 90,000 s is 25
        // hours and stays in hours. A part of a unit rounds up, as 5,400 s (1.5 h) gives 2 hours
        // and 150 s (2.5 min) gives 3 minutes. The least shown is one minute, even for 0.
        int64_t seconds;
        const char* text;
    } durations[] = {{86'400, "+1 day"},  {172'800, "+2 days"}, {90'000, "+25 hours"},
                     {5'400, "+2 hours"}, {3'600, "+1 hour"},   {20, "+1 minute"},
                     {0, "+1 minute"},    {150, "+3 minutes"}};
    for (const auto& d : durations)
        EXPECT_EQ(lotteryDuration(en(), d.seconds), QString::fromUtf8(d.text)) << d.seconds;

    using Type = PlatformLotteryDiscountType;
    // The value is read from the field that belongs to the type. A percentage is printed as it is,
    // and an amount comes in cents, so 500 becomes ¥5.
    EXPECT_EQ(lotteryDiscount(en(), coupon(Type::percent, 20, {})), QStringLiteral("20% off"));
    EXPECT_EQ(lotteryDiscount(en(), coupon(Type::amount, {}, 500)), QStringLiteral("¥5 off"));
    // The percentage doesn't step in for an amount that is absent: the text is empty, and so it is
    // without a type, even with both values present.
    EXPECT_EQ(lotteryDiscount(en(), coupon(Type::amount, 20, {})), QString());
    EXPECT_EQ(lotteryDiscount(en(), coupon({}, 20, 500)), QString());

    // Units are binary: 1,073,741,824 is 1024 × 1024 × 1024 bytes, exactly 1 GB. An absent amount
    // reads as zero.
    EXPECT_EQ(lotteryAmount(1073741824LL), QStringLiteral("+1GB"));
    EXPECT_EQ(lotteryAmount(std::nullopt), QStringLiteral("+0B"));
}

TEST(LotteryTextTest, ResultDetailByKind) {
    base::VirtualLoop loop;
    // Each draw carries a label but no plan, days, traffic or end, so every case below adds just
    // the fields it is about.
    auto draw = [](std::optional<PlatformLotteryKind> kind) {
        PlatformLotteryDraw d;
        d.kind = kind;
        d.label = "Velquin Trial";
        return d;
    };
    using Kind = PlatformLotteryKind;
    // The day is plain text in the same form as a draw's appliesOn, so the cases below differ only
    // in whether the two are equal.
    const std::optional<std::string> today = "2026-03-05";

    PlatformLotteryDraw traffic = draw(Kind::traffic);
    traffic.trafficBytes = 1073741824LL;
    // With no appliesOn the traffic counts as today's; the next case, with the same day spelled
    // out, must give the same sentence.
    EXPECT_EQ(lotteryResultDetail(en(), traffic, today),
              QStringLiteral("+1GB added to today's quota (valid until midnight)"));
    traffic.appliesOn = "2026-03-05";
    EXPECT_EQ(lotteryResultDetail(en(), traffic, today),
              QStringLiteral("+1GB added to today's quota (valid until midnight)"));
    traffic.appliesOn = "2026-03-06";
    EXPECT_EQ(lotteryResultDetail(en(), traffic, today),
              QStringLiteral("+1GB will be added to this device's quota on 2026-03-06"));
    // Without the service's day there is nothing to tell the days apart by.
    EXPECT_EQ(lotteryResultDetail(en(), traffic, std::nullopt),
              QStringLiteral("+1GB added to today's quota (valid until midnight)"));

    PlatformLotteryDraw tomorrow = draw(Kind::tomorrowTraffic);
    // Twice 1,073,741,824 bytes, hence +2GB in the sentence.
    tomorrow.trafficBytes = 2147483648LL;
    EXPECT_EQ(lotteryResultDetail(en(), tomorrow, today),
              QStringLiteral("This device gets +2GB tomorrow. Remember to come back and connect"));
    EXPECT_EQ(lotteryResultDetail(en(), draw(Kind::extraDraw), today),
              QStringLiteral("Draw again!"));
    EXPECT_EQ(lotteryResultDetail(en(), draw(Kind::none), today),
              QStringLiteral("No prize this time. Come back tomorrow"));
    // A draw without a kind has no sentence to choose, so the detail is empty and not a "no prize"
    // text.
    EXPECT_EQ(lotteryResultDetail(en(), draw(std::nullopt), today), QString());

    // No plan name: the label; no days: 0; no end: the sentence stops before "ends".
    EXPECT_EQ(lotteryResultDetail(en(), draw(Kind::planTrial), today),
              QStringLiteral("Velquin Trial trial for 0 days is active"));
    PlatformLotteryDraw trial = draw(Kind::planTrial);
    // From here the plan's name replaces the label, which the case above fell back to.
    trial.plan = PlatformLotteryPlan{"Velquin Pro"};
    trial.days = 3;
    trial.expiryTime = QDateTime(QDate(2030, 1, 2), QTime(8, 5));
    EXPECT_EQ(lotteryResultDetail(en(), trial, today),
              QStringLiteral("Velquin Pro trial for 3 days is active, ends ") +
                  lotteryTime(en(), trial.expiryTime));
    // The clock part is checked on its own because the other expectations build their end time
    // with the same function and would agree with it whatever it printed. Hours keep their leading
    // zero.
    EXPECT_TRUE(lotteryTime(en(), trial.expiryTime).contains(QStringLiteral("08:05")));

    PlatformLotteryDraw membership = draw(Kind::membershipTime);
    // 90,000 / 3,600 = 25, the same wording as the plain duration, placed after "Membership".
    membership.seconds = 90'000;
    EXPECT_EQ(lotteryResultDetail(en(), membership, today), QStringLiteral("Membership +25 hours"));
    membership.expiryTime = trial.expiryTime;
    EXPECT_EQ(
        lotteryResultDetail(en(), membership, today),
        QStringLiteral("Membership +25 hours, now ends ") + lotteryTime(en(), trial.expiryTime));

    PlatformLotteryDraw won = draw(Kind::coupon);
    // The kind says coupon but none is attached: the result is an empty text, so the optional has
    // to be checked before it is read.
    EXPECT_EQ(lotteryResultDetail(en(), won, today), QString());
    won.coupon = coupon(PlatformLotteryDiscountType::amount, {}, 500);
    EXPECT_EQ(lotteryResultDetail(en(), won, today), QStringLiteral("¥5 off"));
    // The parts come in a fixed order, name, discount, validity, joined by " · ". A part that is
    // absent takes its separator with it, as the last case here shows.
    won.coupon->endTime = trial.expiryTime;
    won.coupon->name = "Spring deal";
    EXPECT_EQ(lotteryResultDetail(en(), won, today),
              QStringLiteral("Spring deal · ¥5 off · Valid until ") +
                  lotteryTime(en(), trial.expiryTime));
    // No usable discount: the name and the validity only.
    won.coupon->discountType.reset();
    EXPECT_EQ(lotteryResultDetail(en(), won, today),
              QStringLiteral("Spring deal · Valid until ") + lotteryTime(en(), trial.expiryTime));
}

TEST(LotteryHistoryTextTest, CouponStatesDaysAndHeaders) {
    // The current time is handed to the state function, so the expectations don't depend on the
    // day the test runs.
    const QDateTime now(QDate(2026, 3, 5), QTime(12, 0));
    PlatformLotteryCoupon c = coupon(PlatformLotteryDiscountType::percent, 10, {});
    EXPECT_EQ(lotteryCouponState(c, now), LotteryCouponState::usable);
    // One second past the end is enough to expire; a coupon with no end, as above, stays usable.
    c.endTime = now.addSecs(-1);
    EXPECT_EQ(lotteryCouponState(c, now), LotteryCouponState::expired);
    c.endTime = now.addSecs(60);
    EXPECT_EQ(lotteryCouponState(c, now), LotteryCouponState::usable);
    // Used is decided before the end time: the coupon still has 60 seconds left here, and none set
    // in the next step, yet both read as used.
    c.used = true;
    EXPECT_EQ(lotteryCouponState(c, now), LotteryCouponState::used);
    c.endTime.reset();
    EXPECT_EQ(lotteryCouponState(c, now), LotteryCouponState::used);

    PlatformLotteryDraw d;
    // With neither a day nor a drawn time both texts are empty, so a header or a clock can be
    // built without checking first.
    EXPECT_EQ(lotteryDayOf(d), QString());
    EXPECT_EQ(lotteryClock(d.drawnTime), QString());
    d.drawnTime = QDateTime(QDate(2026, 3, 5), QTime(9, 7));
    EXPECT_EQ(lotteryDayOf(d), QStringLiteral("2026-03-05"));
    EXPECT_EQ(lotteryClock(d.drawnTime), QStringLiteral("09:07"));
    // The draw's own day wins over the date of its drawn time: the time still says 5 March, but
    // the result is 4 March.
    d.day = "2026-03-04";
    EXPECT_EQ(lotteryDayOf(d), QStringLiteral("2026-03-04"));

    auto made = [](int64_t id, std::optional<std::string> day, PlatformLotteryKind kind) {
        PlatformLotteryDraw draw;
        draw.id = id;
        draw.day = std::move(day);
        draw.kind = kind;
        return draw;
    };
    using Kind = PlatformLotteryKind;
    const std::vector<PlatformLotteryDraw> draws{
        made(1, "2026-03-05", Kind::traffic), made(2, "2026-03-05", Kind::coupon),
        made(3, "2026-03-04", Kind::coupon), made(4, std::nullopt, Kind::none)};
    // Flattens the rows into one line to compare: a row holding a draw prints its id, a header row
    // prints its text in brackets.
    auto shape = [](const std::vector<LotteryHistoryRow>& rows) {
        QStringList out;
        for (const LotteryHistoryRow& r : rows)
            out << (r.draw ? QString::number(r.draw->id) : QStringLiteral("[") + r.header + "]");
        return out.join(' ');
    };
    // A header comes where the day differs from the row before, so draws 1 and 2 share one, and
    // draw 4, without a day, opens a group with an empty header.
    EXPECT_EQ(shape(lotteryHistoryRows(draws, LotteryHistoryFilter::all)),
              QStringLiteral("[2026-03-05] 1 2 [2026-03-04] 3 [] 4"));
    // Filtering happens before the days are grouped: draw 4 is dropped and leaves no empty header
    // behind.
    EXPECT_EQ(shape(lotteryHistoryRows(draws, LotteryHistoryFilter::coupons)),
              QStringLiteral("[2026-03-05] 2 [2026-03-04] 3"));
    // The first row always has a header, even an empty one.
    EXPECT_EQ(
        shape(lotteryHistoryRows({made(5, std::nullopt, Kind::none)}, LotteryHistoryFilter::all)),
        QStringLiteral("[] 5"));
}

TEST(LotteryLandingTest, MovesAndWaits) {
    // 8 + ((target - from) mod 8) moves: at least one circuit, ending on the target.
    EXPECT_EQ(lotteryLandingWaits(5, 2, 5).size(), 13u);
    EXPECT_EQ(lotteryLandingWaits(3, 3, 5).size(), 8u);
    // Without a highlighted square the count starts one before square 0, so reaching 0 takes 8 + 1
    // = 9 moves.
    EXPECT_EQ(lotteryLandingWaits(std::nullopt, 0, 0).size(), 9u);
    // Going back by one square is seven steps forward: (6 - 7) mod 8 = 7, and 8 + 7 = 15.
    EXPECT_EQ(lotteryLandingWaits(7, 6, 0).size(), 15u);

    auto total = [](const std::vector<int64_t>& waits) {
        return std::accumulate(waits.begin(), waits.end(), int64_t{0});
    };
    // 40 ticks of spinning leave 0.6 s: the landing takes its least, 1.5 s; 5 ticks leave 2.7 s.
    const std::vector<int64_t> late = lotteryLandingWaits(0, 0, 40);
    // Waits are whole milliseconds, so each can be off by half of one: 8 moves allow 4 here, and
    // 13 moves allow 7 below.
    EXPECT_NEAR(static_cast<double>(total(late)), 1500, 4);
    const std::vector<int64_t> early = lotteryLandingWaits(5, 2, 5);
    EXPECT_NEAR(static_cast<double>(total(early)), 2700, 7);
    // The waits grow with the square of the position; the first is barely over a step.
    for (std::size_t k = 1; k < early.size(); ++k)
        EXPECT_GT(early[k], early[k - 1]);
    EXPECT_GE(early.front(), kLotteryStepMs);
    // Each wait is a 60 ms step plus a share of what the steps leave over. Here 2700 - 13 × 60 =
    // 1920 ms are split by (k/13)², whose sum is about 4.846. The last share is about 396, giving
    // 456 ms, and the first is about 2, giving 62 ms.
    EXPECT_EQ(early.back(), std::llround(60 + (2700.0 - 13 * 60) / [] {
                  double s = 0;
                  for (int k = 1; k <= 13; ++k)
                      s += (k / 13.0) * (k / 13.0);
                  return s;
              }()));
    // No budget left: every move takes a step.
    for (int64_t wait : lotteryLandingWaits(0, 7, 0))
        EXPECT_GE(wait, kLotteryStepMs);
    // Far more ticks than the whole time holds must not make the budget negative: the landing
    // still gets its 1.5 s, over 8 moves as square 7 is one full circuit from the unset start.
    const std::vector<int64_t> none = lotteryLandingWaits(std::nullopt, 7, 10'000);
    EXPECT_NEAR(static_cast<double>(total(none)), 1500, 8);
}

TEST(LotteryConnectTest, RefreshesFirstAndConnectsOnlyWhenItCan) {
    base::VirtualLoop loop;
    struct World {
        bool started = false;
        bool can = false;
        bool canAfterRefresh = false;
        bool mounted = true;
        int refreshes = 0;
        int toggles = 0;
    };
    // Wires the steps to one World by reference. That works because the loop runs the task to its
    // end before this returns, while the World is alive in the test.
    auto run = [&](World& w) {
        LotteryConnectSteps steps;
        steps.started = [&w] { return w.started; };
        steps.canConnect = [&w] { return w.can; };
        steps.mounted = [&w] { return w.mounted; };
        steps.refresh = [&w]() -> base::Task<void> {
            ++w.refreshes;
            // The refresh is what changes the answer of canConnect, so a caller that asked only
            // before refreshing would miss it.
            w.can = w.canAfterRefresh;
            co_return;
        };
        steps.toggle = [&w]() -> base::Task<void> {
            ++w.toggles;
            co_return;
        };
        loop.run(lotteryConnect(std::move(steps)));
    };
    World cannot;
    run(cannot);
    EXPECT_EQ(cannot.refreshes, 1);
    EXPECT_EQ(cannot.toggles, 0);

    World refreshed;
    refreshed.canAfterRefresh = true;
    run(refreshed);
    EXPECT_EQ(refreshed.refreshes, 1);
    EXPECT_EQ(refreshed.toggles, 1);

    // Connecting is already possible, so the refresh is skipped and the toggle comes at once.
    World ready;
    ready.can = true;
    run(ready);
    EXPECT_EQ(ready.refreshes, 0);
    EXPECT_EQ(ready.toggles, 1);

    // Here connecting is possible too, so it is the started flag alone that stops both steps; a
    // toggle could otherwise switch off what is running.
    World running;
    running.started = true;
    running.can = true;
    run(running);
    EXPECT_EQ(running.refreshes + running.toggles, 0);

    // The refresh would make connecting possible, but the page is gone, so nothing may be toggled
    // on its behalf.
    World gone;
    gone.canAfterRefresh = true;
    gone.mounted = false;
    run(gone);
    EXPECT_EQ(gone.toggles, 0);
}

class LotteryStartLabelTest : public testing::PageTest {};

TEST_F(LotteryStartLabelTest, TheLabelBreaksOnlyBetweenWordsAndShrinksToTheSquare) {
    struct Case {
        const char* label;
        bool shrinks;
    };
    for (const Case& c : std::vector<Case>{{"Возвращайтесь завтра в 00:00", true},
                                           {"Come back tomorrow at 00:00", false},
                                           {"Тянуть", false}}) {
        const QString label = QString::fromUtf8(c.label);
        // The square is 115 wide with 8 of padding on both sides, which leaves 99 for the label;
        // the bound below adds 0.01 for rounding.
        show(engine::make<engine::SizedBox>(115.0, 115.0,
                                            engine::make<LotteryStartButton>(label, nullptr)));
        engine::Element* e = tester.find(tester.findByKey(engine::valueKey("lottery-start-label")));
        ASSERT_NE(e, nullptr) << c.label;
        auto* text = dynamic_cast<engine::RenderParagraph*>(tester.renderBox(e));
        ASSERT_NE(text, nullptr) << c.label;
        // Every line ends at a space or at the end of the text.
        const engine::Paragraph& p = *text->paragraph();
        for (int at = 0; at < label.size();) {
            const auto [start, end] = p.lineRangeAt(at);
            ASSERT_GT(end, start) << c.label;
            // The end-of-text check comes first, since label.at(end) would be out of range there.
            // The space may fall on either side of the break, so both neighbours are tried.
            EXPECT_TRUE(end >= label.size() || label.at(end - 1).isSpace() ||
                        label.at(end).isSpace())
                << c.label << ": a line ends inside a word at " << end;
            // Moves at least one character on, so the loop ends whatever range comes back.
            at = std::max(end, at + 1);
        }
        // Drawn inside the square's 8 of padding, scaled only when the longest word needs it.
        const engine::Rect drawn = rectOf(e);
        EXPECT_LE(drawn.width(), 99.01) << c.label;
        // The drawn rectangle includes scaling and the paragraph's own size does not, so drawn
        // narrower than laid out means shrunk. Only the long Russian word needs that.
        EXPECT_EQ(drawn.width() < text->size().width() - 0.01, c.shrinks) << c.label;
    }
}

}  // namespace
}  // namespace velquin
