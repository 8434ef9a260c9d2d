// The payment page's worked-out texts: which checkout addresses may be opened, how a method's
// icon and fee read, what the footer offers, and the progress step and notice of each stage.

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/views/store/payment.h"
#include "app/views/store/payment_view.h"

namespace velquin {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// model and outside the unnamed one. It makes a failed comparison of footers print readable
// fields.
void PrintTo(const StorePaymentFooterModel& m, std::ostream* os) {
    *os << m.label.toStdString() << " | " << m.amount.toStdString() << " | "
        << m.button.toStdString() << " | " << m.enabled;
}

namespace {

using S = PaymentStage;
using L = StoreMethodLeading;

AppLocalizations en() {
    return AppLocalizations::load(*getLocaleForString("en"));
}

// The data is raw JSON, not a string, so cases can also pass an object or a boolean where an
// address is expected.
PlatformCheckout answer(int64_t type, base::Json data) {
    return {type, std::move(data)};
}

TEST(StorePaymentTexts, OnlyPlainPaymentAddressesAreOpened) {
    struct Case {
        PlatformCheckout checkout;
        const char* want;  // nullptr: none
    } cases[] = {
        {answer(1, "https://pay.example/p/1?x=1"), "https://pay.example/p/1?x=1"},
        {answer(1, "http://pay.example/p"), "http://pay.example/p"},
        {answer(1, "HTTPS://pay.example/p"), "HTTPS://pay.example/p"},
        {answer(0, "weixin://wxpay/bizpayurl?pr=abc"), "weixin://wxpay/bizpayurl?pr=abc"},
        {answer(1, "alipays://platformapi/startapp?x=1"), "alipays://platformapi/startapp?x=1"},
        {answer(1, "alipay://pay"), "alipay://pay"},
        {answer(1, "https:///nohost"), nullptr},
        {answer(1, "https://user:pw@pay.example/p"), nullptr},
        {answer(1, "https://user@pay.example/p"), nullptr},
        {answer(1, "https://pay.example/a b"), nullptr},
        {answer(1, " https://pay.example/p"), nullptr},
        {answer(1, "https://pay.example/p\n"), nullptr},
        {answer(1, "https://pay.example/p\x7f"), nullptr},
        {answer(1, "https://pay.example\\@evil.example/"), nullptr},
        {answer(1, "javascript:alert(1)"), nullptr},
        {answer(1, "file:///etc/passwd"), nullptr},
        {answer(0, "some payment text"), nullptr},
        {answer(1, ""), nullptr},
        {answer(1, base::Json{{"url", "https://pay.example/p"}}), nullptr},
        {answer(2, "https://pay.example/p"), nullptr},
        {answer(-1, true), nullptr},
    };
    // Accepted are http and https addresses with a host, in upper or lower case, and the listed
    // wallet schemes. User info, spaces, control characters, a backslash or another scheme rule a
    // text out, and so does an answer of type 2 or -1, even when its address would be fine with
    // type 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checkout.data.dump());
        const auto text = storeCheckoutText(c.checkout);
        const auto uri = storeCheckoutUri(c.checkout);
        if (c.want) {
            EXPECT_EQ(text, QString::fromUtf8(c.want));
            ASSERT_TRUE(uri);
        } else {
            // Text and address must be refused together; a text without an address would give the
            // caller something it can't open.
            EXPECT_FALSE(text);
            EXPECT_FALSE(uri);
        }
    }
    // Before a checkout has been answered there is nothing to open, and asking must give nothing
    // rather than fail.
    EXPECT_FALSE(storeCheckoutUri(std::nullopt));
}

PlatformPaymentMethod method(std::string icon, std::optional<int64_t> fixed = {},
                             std::optional<double> percent = {}, int64_t id = 1) {
    // The id defaults to 1, which the fee test relies on when it makes an order match this method
    // or not.
    PlatformPaymentMethod m;
    m.id = id;
    m.name = "Pay";
    m.icon = std::move(icon);
    m.fixedFeeCents = fixed;
    m.feePercent = percent;
    return m;
}

TEST(StorePaymentTexts, MethodIconsReadAsTextBuiltInPictureOrAddress) {
    const QString origin = QStringLiteral("https://www.example/base/path");
    struct Case {
        const char* icon;
        L want;
    } cases[] = {
        {"", {L::glyph, {}}},
        {"   ", {L::glyph, {}}},
        {" \u00a5 ", {L::text, QStringLiteral("\u00a5")}},
        {"PAY", {L::text, QStringLiteral("PAY")}},
        {"ABCD", {L::text, QStringLiteral("ABCD")}},
        {"alipa", {L::remote, QStringLiteral("https://www.example/alipa")}},
        {"a/b", {L::remote, QStringLiteral("https://www.example/a/b")}},
        {"/assets/payment-icons/wechat.png",
         {L::builtin, QStringLiteral("assets/images/payment-icons/wechat.png")}},
        {"assets/payment-icons/bank-card.svg",
         {L::builtin, QStringLiteral("assets/images/payment-icons/bank-card.png")}},
        {"https://cdn.example/assets/payment-icons/usdt.svg",
         {L::builtin, QStringLiteral("assets/images/payment-icons/usdt.png")}},
        {"/assets/payment-icons/WeChat.png",
         {L::remote, QStringLiteral("https://www.example/assets/payment-icons/WeChat.png")}},
        {"/assets/payment-icons/venmo.png",
         {L::remote, QStringLiteral("https://www.example/assets/payment-icons/venmo.png")}},
        {"/icons/card.png", {L::remote, QStringLiteral("https://www.example/icons/card.png")}},
        {"https://cdn.example/card.png",
         {L::remote, QStringLiteral("https://cdn.example/card.png")}},
    };
    // Blank icons fall back to the glyph. Up to four characters without a slash read as text, so
    // "ABCD" is text while the five of "alipa" and the slash in "a/b" make addresses. Known names
    // under assets/payment-icons map to a bundled png, even from another host or with an svg
    // ending; the match is case-sensitive, so "WeChat" is fetched instead.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        EXPECT_EQ(storeMethodLeading(method(c.icon), origin), c.want);
    }
}

TEST(StorePaymentTexts, FeeTextsJoinThePercentageAndTheFixedFee) {
    const AppLocalizations l10n = en();
    PlatformOrderQuote quote;
    // A total of 10000 makes percentages easy to follow: 1.5% is 150, and with a fixed 100 the fee
    // is 250, shown as 2.50.
    quote.totalCents = 10000;
    struct Case {
        PlatformPaymentMethod m;
        const char* want;
    } cases[] = {
        {method("", {}, {}), "No handling fee"},
        {method("", 0, 0.0), "No handling fee"},
        {method("", {}, 2.0), "Handling fee \u00a52.00 (2%)"},
        {method("", 100, 1.5), "Handling fee \u00a52.50 (1.5% + \u00a51.00)"},
        {method("", 30, {}), "Handling fee \u00a50.30 (\u00a50.30)"},
    };
    // Absent and zero fees read the same. A part that is missing is left out of the brackets, but
    // the sum in front is always shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(storeMethodFeeText(l10n, c.m, std::nullopt, quote), QString::fromUtf8(c.want));
    }
    // Without a quote the fee is worked out for nothing.
    EXPECT_EQ(storeMethodFeeText(l10n, method("", 100, 1.5), std::nullopt, std::nullopt),
              QStringLiteral("Handling fee \u00a51.00 (1.5% + \u00a51.00)"));
    // The order's own method shows what the service confirmed.
    PlatformOrder order;
    // The order's method matches the helper's default id, so the confirmed 42 replaces the 250
    // that would be worked out from the quote.
    order.paymentMethodId = 1;
    order.handlingCents = 42;
    EXPECT_EQ(storeMethodFeeText(l10n, method("", 100, 1.5), order, quote),
              QStringLiteral("Confirmed handling fee \u00a50.42"));
    // Now the order belongs to another method, so its 42 must not be used, and 2% of 10000 gives
    // 2.00 again.
    order.paymentMethodId = 2;
    EXPECT_EQ(storeMethodFeeText(l10n, method("", {}, 2.0), order, quote),
              QStringLiteral("Handling fee \u00a52.00 (2%)"));
}

TEST(StorePaymentTexts, TheFooterFollowsTheQuoteAndTheMethod) {
    const AppLocalizations l10n = en();
    auto quote = [](int64_t total, int64_t balance, std::string op) {
        PlatformOrderQuote q;
        q.totalCents = total;
        q.balanceCents = balance;
        q.operation = std::move(op);
        return q;
    };
    struct Case {
        std::optional<PlatformOrderQuote> quote;
        std::optional<PlatformPaymentMethod> method;
        bool loading;
        StorePaymentFooterModel want;
    } cases[] = {
        {std::nullopt, std::nullopt, false, {"Confirm order", "\u2014", "Confirm order", false}},
        {quote(0, 0, "new"),
         std::nullopt,
         false,
         {"No additional payment", "\u00a50.00", "Confirm purchase", true}},
        {quote(0, 500, "renewal"),
         std::nullopt,
         false,
         {"Balance payment", "\u00a55.00", "Confirm renewal", true}},
        {quote(1000, 0, "change"),
         std::nullopt,
         false,
         {"Still to pay", "\u00a510.00", "Confirm plan change", false}},
        {quote(1000, 0, "reset"),
         method("", 30, 2.0),
         false,
         {"Still to pay", "\u00a510.50", "Confirm purchase", true}},
        {quote(1000, 0, "new"),
         method("", 30, 2.0),
         true,
         {"Still to pay", "\u00a510.50", "Confirm purchase", false}},
    };
    // A method is needed only when something is left to pay: a total of 0 enables the button
    // without one, while 1000 doesn't. With the method the amount is 1000 plus 2% (20) plus 30, so
    // 10.50. Loading turns the button off but leaves the texts as they are, and "reset" shares its
    // button text with a new purchase.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want.label.toStdString() + " " + c.want.amount.toStdString());
        // The state is used on its own, without a mounted page, so the model may depend only on
        // the fields set here and their defaults.
        StorePaymentState state;
        state.quote = c.quote;
        state.selectedMethod = c.method;
        state.loading = c.loading;
        EXPECT_EQ(storePaymentFooterModel(l10n, state), c.want);
    }
    StorePaymentState blocked;
    blocked.loading = false;
    // This quote needs no method and gave an enabled button in the table above, so only the
    // condition added next can turn it off.
    blocked.quote = quote(0, 0, "new");
    blocked.blockingOrder = PlatformOrder{};
    EXPECT_FALSE(storePaymentFooterModel(l10n, blocked).enabled);
    // The blocking order is removed first, so that this check shows creating alone to be enough.
    // It keeps a second tap from confirming while an order is being made.
    blocked.blockingOrder.reset();
    blocked.creating = true;
    EXPECT_FALSE(storePaymentFooterModel(l10n, blocked).enabled);
}

TEST(StorePaymentTexts, EachStageHasItsStepAndNotice) {
    const AppLocalizations l10n = en();
    struct Case {
        S stage;
        bool paid;
        int step;
        const char* notice;  // nullptr: none
        // The tone defaults to note, so the rows name one only where it differs.
        StoreNoticeTone tone = StoreNoticeTone::note;
    } cases[] = {
        {S::choosing, false, 0, nullptr},
        {S::accountChanged, true, 0, "Your sign-in has expired. Verify your account and continue."},
        {S::waiting, false, 1,
         "After payment, your plan activates and syncs automatically to this account."},
        {S::cancelled, false, 1, "The order was cancelled."},
        {S::timedOut, false, 1,
         "Automatic checks are paused. You can reopen the payment page or check the order "
         "status; this does not mean the order has expired.",
         StoreNoticeTone::warning},
        {S::timedOut, true, 2,
         "Payment is confirmed, but activation is not confirmed yet. Check activation status; do "
         "not pay again.",
         StoreNoticeTone::warning},
        {S::processing, true, 2, "Payment confirmed. Activating your plan; do not pay again."},
        {S::syncFailed, true, 2,
         "Payment confirmed, but plan sync failed. Refresh your account; do not pay again.",
         StoreNoticeTone::warning},
        {S::settled, true, 3, "Velquin Pro is activated. You can connect now.",
         StoreNoticeTone::success},
        {S::discounted, false, 3,
         "This order was applied as a credit. Check your current plan in your account."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stage));
        // The step depends on the stage and on whether payment is known: a time-out stays at 1
        // while unpaid and goes to 2 once paid. A changed account goes back to 0 even when paid,
        // and a discounted order reaches 3 without a payment.
        EXPECT_EQ(storePaymentProgressStep(c.stage, c.paid), c.step);
        const auto notice =
            storePaymentStageNotice(l10n, c.stage, c.paid, QStringLiteral("Velquin Pro"));
        // The tone takes the stage alone, so both time-outs warn although their texts differ.
        EXPECT_EQ(storePaymentNoticeTone(c.stage), c.tone);
        if (c.notice) {
            EXPECT_EQ(notice, QString::fromUtf8(c.notice));
        } else {
            // Only the choosing stage has no notice; it must be absent, not an empty text.
            EXPECT_FALSE(notice);
        }
    }
}

}  // namespace
}  // namespace velquin
