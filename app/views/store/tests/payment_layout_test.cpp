// The amounts card worked out from a quote: which rows show, in which order, with what.

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/views/store/payment_layout.h"

namespace velquin {
namespace {

using Row = StorePaymentSummaryRow;

// "label=value" of the label rows, "note:…" and "total:label=value"; spacers and the
// divider left out.
std::vector<std::string> linesOf(const StorePaymentSummaryInput& in) {
    // The locale is pinned to English because the expected lines below hold English labels. The
    // lookup result is dereferenced, so "en" has to be a known locale.
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
    std::vector<std::string> out;
    for (const Row& r : storePaymentSummaryRows(l10n, in)) {
        switch (r.kind) {
            case Row::detail:
            case Row::selectableDetail:
                out.push_back((r.label + "=" + r.value).toStdString());
                break;
            case Row::note:
                out.push_back(("note:" + r.label).toStdString());
                break;
            case Row::total:
                out.push_back(("total:" + r.label + "=" + r.value).toStdString());
                break;
            // A coupon row gives a bare word without its value. No case below expects it, so a
            // coupon row turning up in one of them fails the comparison.
            case Row::coupon:
                out.push_back("coupon");
                break;
            case Row::spacer:
            case Row::divider:
                break;
        }
    }
    return out;
}

TEST(StorePaymentSummary, RowsFollowTheQuote) {
    struct Case {
        const char* name;
        StorePaymentSummaryInput in;
        std::vector<std::string> lines;
    };
    auto input = [](PlatformOrderQuote q, bool breakdown = true) {
        StorePaymentSummaryInput in;
        in.quote = q;
        in.breakdown = breakdown;
        return in;
    };
    // The plan price is worked back from the quote: 3000 of surplus less the 1000 left over as
    // credit means 2000 was used, and 2000 plus the 500 still due gives 2500, shown as 25.00.
    PlatformOrderQuote change;
    change.operation = "change";
    change.surplusCents = 3000;
    change.surplusCreditCents = 1000;
    change.totalCents = 500;
    PlatformOrderQuote renewal;
    renewal.operation = "renewal";
    renewal.totalCents = 2000;
    // Expiries are epoch seconds and 0 counts as a real time: it shows as 1970-01-01 08:00, eight
    // hours ahead of UTC. 86400 is exactly one day later.
    renewal.currentExpiry = 0;
    renewal.newExpiry = 86400;
    PlatformOrderQuote fresh;
    fresh.operation = "new";
    fresh.totalCents = 2000;
    // currentExpiry stays unset here, so a single "Expected expiry" row is wanted instead of the
    // renewal's pair of previous and new expiry.
    fresh.newExpiry = 86400;
    PlatformOrderQuote balanceOnly;
    // With no total set, the 800 taken from the balance becomes the figure of the total row,
    // labelled as a balance payment.
    balanceOnly.balanceCents = 800;
    StorePaymentSummaryInput titled = input(balanceOnly);
    // The trade number, creation time and zero fee are filled in on purpose: the titled card must
    // list none of them, while the untitled order in the next test shows its number, time and fee.
    titled.title = "Amounts at order time";
    titled.tradeNumber = "T1";
    titled.createdSec = 0;
    titled.handlingCents = 0;
    titled.paid = true;

    const Case cases[] = {
        {"plan change",
         input(change),
         {"Plan price=\u00a525.00", "Previous plan credit=-\u00a520.00",
          "Due after credit=\u00a55.00", "Remaining credit=\u00a510.00",
          "note:Remaining credit is added to your balance after activation.",
          "total:Still to pay=\u00a55.00"}},
        {"renewal",
         input(renewal),
         {"Previous expiry=1970-01-01 08:00", "Expiry after renewal=1970-01-02 08:00",
          "Plan price=\u00a520.00", "total:Still to pay=\u00a520.00"}},
        {"new purchase",
         input(fresh),
         {"Expected expiry=1970-01-02 08:00", "Plan price=\u00a520.00",
          "total:Still to pay=\u00a520.00"}},
        {"nothing to pay",
         input(PlatformOrderQuote{}, false),
         {"total:No additional payment=\u00a50.00"}},
        {"balance only, no breakdown",
         input(balanceOnly, false),
         {"Balance already deducted=\u00a58.00", "total:Balance payment=\u00a58.00"}},
        {"titled order",
         titled,
         {"Plan price=\u00a58.00", "Balance payment=\u00a58.00",
          "total:Balance payment=\u00a58.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing whole vectors checks the order of the rows and the absence of extra ones, not
        // just that each line occurs.
        EXPECT_EQ(linesOf(c.in), c.lines);
    }
}

TEST(StorePaymentSummary, AnOrderShowsItsMethodNumberAndFee) {
    StorePaymentSummaryInput in;
    // handlingCents is left unset, so the fee comes from the method: 1000 plus the fixed 30 gives
    // 1030, shown as 10.30.
    in.quote.totalCents = 1000;
    in.tradeNumber = "T9";
    PlatformPaymentMethod card;
    card.name = "Card";
    card.fixedFeeCents = 30;
    in.method = card;
    in.createdSec = 0;
    in.paidSec = 0;  // not above 0: no paid row
    EXPECT_EQ(linesOf(in),
              (std::vector<std::string>{"Payment method=Card", "Order number=T9",
                                        "Ordered at=1970-01-01 08:00", "Handling fee=\u00a50.30",
                                        "total:Still to pay=\u00a510.30"}));
}

}  // namespace
}  // namespace velquin
