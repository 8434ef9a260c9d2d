// The store's order texts and the payment countdown on virtual time.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/l10n/app_localizations.h"
#include "app/views/store/countdown.h"
#include "app/views/tests/app_scopes.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"

namespace velquin {
namespace {

using engine::make;
using namespace std::chrono_literals;

// The sign follows the currency symbol and the cents keep two digits, so -5 gives a minus after
// the symbol and then 0.05.
TEST(StoreOrderTexts, PricesInWholeCents) {
    const std::pair<int64_t, const char*> cases[] = {{8400, "\u00a584.00"},
                                                     {5, "\u00a50.05"},
                                                     {-5, "\u00a5-0.05"},
                                                     {1530, "\u00a515.30"},
                                                     {0, "\u00a50.00"}};
    for (const auto& [cents, text] : cases) {
        EXPECT_EQ(formatStoreOrderPrice(cents), QString::fromUtf8(text)) << cents;
    }
}

// The two zones lie on either side of UTC and neither is UTC+8, so a formatter using local time
// would fail. 1700000000 is 22:13 UTC on 14 November, which becomes 06:13 on the 15th.
TEST(StoreOrderTexts, DatesAreUtcPlusEightOnAnyDeviceZone) {
    const char* old = std::getenv("TZ");
    // Copied because the setenv calls below may invalidate the pointer from getenv.
    const std::string saved = old ? old : "";
    for (const char* zone : {"Asia/Tokyo", "America/New_York"}) {
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(formatStoreOrderDate(0), "1970-01-01 08:00") << zone;
        EXPECT_EQ(formatStoreOrderDate(1700000000), "2023-11-15 06:13") << zone;
    }
    // An unset TZ is removed again instead of being left empty, and tzset then makes the C library
    // reread it for later tests.
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(StoreOrderTexts, OperationAndStatusLabels) {
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
    EXPECT_EQ(storeOperationLabel(l10n, "renewal"), l10n.simpleStoreRenew());
    EXPECT_EQ(storeOperationLabel(l10n, "change"), "Change plan");
    EXPECT_EQ(storeOperationLabel(l10n, "reset"), "Traffic reset");
    EXPECT_EQ(storeOperationLabel(l10n, "new"), "Buy");
    // A missing operation reads the same as a new order.
    EXPECT_EQ(storeOperationLabel(l10n, std::nullopt), "Buy");
    EXPECT_EQ(storeOrderStatusLabel(l10n, 1), "Activating");
    EXPECT_EQ(storeOrderStatusLabel(l10n, 5), "Order cancelled");
    // 7507 seconds are 125 full minutes and 7 seconds; minutes do not roll over into hours.
    EXPECT_EQ(storeCountdownText(125 * 60 + 7), "125:07");
    EXPECT_EQ(storeCountdownText(1), "00:01");
}

class CountdownTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ensureGuiApplication(); }
    void show(PlatformOrder order) {
        t.pumpView(
            testing::withAppScopes(container,
                                   make<engine::Align>(engine::Alignment::topLeft(),
                                                       make<StoreOrderCountdown>(
                                                           std::move(order), [this] { ++expired; },
                                                           [this] {
                                                               // Counting the reads lets a test see whether the
                                                               // countdown is still polling. The time itself moves
                                                               // only when a test changes nowMs, separately from
                                                               // pump.
                                                               ++clockReads;
                                                               return nowMs;
                                                           })),
                                   {.size = {400, 200}}));
    }
    // Joins the text of all RichText views in the tree, so an empty string means that no text is
    // drawn.
    QString shown() {
        auto found = t.findByType<engine::RichText>();
        QString all;
        for (engine::Element* e : found) {
            all += static_cast<const engine::RichText&>(e->view()).config.text.toPlainText();
        }
        return all;
    }

    // Declared before the tester, so it is destroyed after the views that use it.
    reactive::Container container;
    engine::ViewTester t{{400, 200}};
    int64_t nowMs = 1'000'000'000;
    int expired = 0;
    int clockReads = 0;
};

TEST_F(CountdownTest, RunsOutOnceAndStops) {
    PlatformOrder order;
    order.tradeNumber = "T1";
    // The clock stands at 1000000 s and the order was created at 999101 s, so a 900 s window ends
    // at 1000001 s with one second left.
    order.createdSec = nowMs / 1000 - 899;  // no deadline, no server time: 900 s window
    show(order);
    EXPECT_EQ(shown(), "Payment time remaining 00:01");
    // The order's clock moves to the deadline first, then the pump gives the countdown's timer
    // time to fire and notice it.
    nowMs += 1000;
    t.pump(1100ms);
    t.pump();
    EXPECT_TRUE(shown().startsWith("Payment time remaining 00:00\n"));
    EXPECT_TRUE(shown().contains("Payment window expired"));
    EXPECT_EQ(expired, 1);
    // Stopped: no poll reads the clock again and the action is not repeated.
    const int reads = clockReads;
    // Both clocks move on by five seconds, so a timer still running would raise one of the
    // counters.
    nowMs += 5000;
    t.pump(5s);
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(clockReads, reads);
}

TEST_F(CountdownTest, LongWindowsShowUncappedMinutesAndNoDeadlineShowsNothing) {
    PlatformOrder order;
    order.tradeNumber = "T2";
    // The explicit deadline lies 7500 s ahead, well past the 900 s window used when none is given.
    order.expiresSec = nowMs / 1000 + 125 * 60;
    show(order);
    EXPECT_EQ(shown(), "Payment time remaining 125:00");

    // With neither a creation time nor a deadline there is nothing to count down to.
    PlatformOrder none;
    none.tradeNumber = "T3";
    show(none);
    EXPECT_EQ(shown(), "");
    // The copy keeps its running deadline, so only the status can be what hides the text.
    PlatformOrder paid = order;
    paid.status = 3;
    show(paid);
    EXPECT_EQ(shown(), "");
}

}  // namespace
}  // namespace velquin
