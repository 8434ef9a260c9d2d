/*
 * Turns a lottery draw into a glyph, localized texts and a finished result card.
 * LotteryResultCard::build asks lotteryResultDetail for the sentence, which picks a wording by
 * kind and fills it from the amount, duration, discount and time helpers. Several of these return
 * an empty text when their data is missing, and the code that puts texts together tests for that
 * and leaves the part out. The only state kept here is the glyphs, each built once on first use.
 */
#include "app/views/simple/lottery_prize.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/common/platform_plan_records.h"
#include "app/common/util/datetime.h"
#include "app/common/util/num.h"
#include "app/l10n/app_localizations.h"
#include "app/views/simple/common.h"
#include "app/views/simple/invite/invite_common.h"
#include "app/views/simple/line_order.h"
#include "app/views/simple/me_glyphs.h"
#include "app/views/simple/style.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/selectable_text.h"

namespace velquin {

namespace {

using engine::make;
using engine::ViewPtr;
using orlith::GlyphRole;

engine::KeyPtr vkey(const char* name) {
    return engine::valueKey(QString::fromLatin1(name));
}

// Built on the first call and kept in a static, so the returned reference stays good for the rest
// of the run; the glyph functions below do the same. The path is a circle without its upper right
// quarter, and that quarter is drawn separately, 3 units up and to the right.
const orlith::GlyphPtr& pieChart() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body, "M10.5 4.6A8 8 0 1 0 19.4 13.5H10.5Z"},
        {GlyphRole::detail, "M13.5 2.6A8 8 0 0 1 21.4 10.5H13.5Z"},
    });
    return g;
}

// The disc is made of two half arcs, because an SVG arc that ends where it starts draws nothing.
// The eight rays are separate strokes around it.
const orlith::GlyphPtr& sun() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body, "M12 8A4 4 0 1 1 12 16A4 4 0 1 1 12 8Z"},
        {GlyphRole::line,
         "M12 2.5V4.5M12 19.5V21.5M2.5 12H4.5M19.5 12H21.5M5.3 5.3L6.7 6.7M17.3 17.3L18.7 "
         "18.7M5.3 18.7L6.7 17.3M17.3 6.7L18.7 5.3"},
    });
    return g;
}

// The arc stops short of a full circle at the upper right, and the second path sets the arrowhead
// in that gap.
const orlith::GlyphPtr& circularArrow() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::line, "M19.5 12A7.5 7.5 0 1 1 17 6.4"},
        {GlyphRole::line, "M17.5 2.8V6.9H13.4"},
    });
    return g;
}

const orlith::GlyphPtr& star() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body,
         "M12 3.2L14.6 8.7L20.5 9.4L16.1 13.5L17.3 19.4L12 16.4L6.7 19.4L7.9 13.5L3.5 9.4L9.4 "
         "8.7Z"},
    });
    return g;
}

const orlith::GlyphPtr& walletCoupon() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body,
         "M4 8.5H18.5A1.5 1.5 0 0 1 20 10V18.5A1.5 1.5 0 0 1 18.5 20H5.5A1.5 1.5 0 0 1 4 "
         "18.5Z"},
        {GlyphRole::line, "M4.5 8.5L14.8 4.3L16.4 8.5"},
        {GlyphRole::detail, "M16 14.2H17.2"},
    });
    return g;
}

const orlith::GlyphPtr& sparkles() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body, "M10 3.5L11.6 8.4L16.5 10L11.6 11.6L10 16.5L8.4 11.6L3.5 10L8.4 8.4Z"},
        {GlyphRole::detail,
         "M17.5 14.5L18.3 16.7L20.5 17.5L18.3 18.3L17.5 20.5L16.7 18.3L14.5 17.5L16.7 16.7Z"},
    });
    return g;
}

// Empty parts are skipped and the dot is written only after earlier text, so a coupon without a
// discount reads "name · end" with no doubled or leading dot.
QString joined(const std::vector<QString>& parts) {
    QString out;
    for (const QString& p : parts) {
        if (p.isEmpty())
            continue;
        if (!out.isEmpty())
            out += QStringLiteral(" \u00b7 ");
        out += p;
    }
    return out;
}

ViewPtr centredText(const QString& text, engine::TextStyle style, engine::KeyPtr key) {
    engine::Text::Options o;
    o.style = std::move(style);
    o.align = engine::TextAlign::center;
    return make<engine::Text>(text, o, std::move(key));
}

}  // namespace

// A missing kind and a draw that won nothing are different cases: the first gets the gift box,
// `none` the sparkles. The switch has no default, so a compiler can warn when a new kind has no
// glyph yet.
const orlith::GlyphPtr& lotteryGlyph(std::optional<PlatformLotteryKind> kind) {
    if (!kind)
        return MeGlyphs::gift();
    switch (*kind) {
        case PlatformLotteryKind::traffic:
            return pieChart();
        case PlatformLotteryKind::tomorrowTraffic:
            return sun();
        case PlatformLotteryKind::extraDraw:
            return circularArrow();
        case PlatformLotteryKind::planTrial:
            return star();
        case PlatformLotteryKind::coupon:
            return walletCoupon();
        case PlatformLotteryKind::membershipTime:
            return MeGlyphs::history();
        case PlatformLotteryKind::none:
            return sparkles();
    }
    // For a value outside the listed kinds, which the switch lets through.
    return MeGlyphs::gift();
}

// Days are used only when they come out even: 172,800 seconds is 2 days, but 90,000 is 25 hours,
// as "1 day" would hide the extra hour. Hours are rounded, with halves going up, so 5,400 seconds
// reads as 2 hours.
QString lotteryDuration(const AppLocalizations& l10n, int64_t seconds) {
    if (seconds >= 86'400 && seconds % 86'400 == 0)
        return l10n.lotteryPlusDays(seconds / 86'400);
    if (seconds >= 3'600)
        return l10n.lotteryPlusHours(std::llround(static_cast<double>(seconds) / 3'600.0));
    // Rounded to the nearest minute but never below one: 20 seconds would round to 0 and is shown
    // as 1 minute.
    return l10n.lotteryPlusMinutes(
        std::max<int64_t>(1, std::llround(static_cast<double>(seconds) / 60.0)));
}

// The type and its own value must both be there. A percent coupon that carries only an amount
// gives an empty text, not a discount of the wrong sort.
QString lotteryDiscount(const AppLocalizations& l10n, const PlatformLotteryCoupon& coupon) {
    if (coupon.discountType == PlatformLotteryDiscountType::percent && coupon.percentOff)
        return l10n.lotteryCouponPercentOff(*coupon.percentOff);
    if (coupon.discountType == PlatformLotteryDiscountType::amount && coupon.amountCents)
        return l10n.lotteryCouponAmountOff(
            QString::fromStdString(formatPlatformPrice(*coupon.amountCents)));
    return {};
}

// A missing count is treated as 0 bytes, so this text is never empty, unlike the discount and time
// texts.
QString lotteryAmount(std::optional<int64_t> bytes) {
    const TrafficAmount amount = traffic(static_cast<double>(bytes.value_or(0)));
    return QStringLiteral("+") + amount.value + amount.unit;
}

QString lotteryTime(const AppLocalizations& l10n, const std::optional<QDateTime>& time) {
    if (!time || !time->isValid())
        return {};
    // Qt gives milliseconds, and the factor 1000 makes them microseconds: 1,500 becomes 1,500,000.
    return simpleUpdateTime(l10n, DateTime{time->toMSecsSinceEpoch() * 1000, false});
}

QString lotteryCouponEnds(const AppLocalizations& l10n, const PlatformLotteryCoupon& coupon) {
    // Tested here as well as in lotteryTime, because an empty time would otherwise be wrapped in
    // the "valid until" sentence and the result would no longer be empty.
    if (!coupon.endTime)
        return {};
    return l10n.lotteryCouponEnds(lotteryTime(l10n, coupon.endTime));
}

// An unknown kind, or a coupon draw without its coupon, gives an empty text, and the card then
// shows no detail line.
QString lotteryResultDetail(const AppLocalizations& l10n, const PlatformLotteryDraw& draw,
                            const std::optional<std::string>& today) {
    if (!draw.kind)
        return {};
    switch (*draw.kind) {
        case PlatformLotteryKind::traffic:
            // The day is named only when both days are known and differ. If either is missing, the
            // plain sentence is used, which is also what a caller gets by passing no day.
            if (draw.appliesOn && today && *draw.appliesOn != *today)
                return l10n.lotteryResultTrafficOn(lotteryAmount(draw.trafficBytes),
                                                   QString::fromStdString(*draw.appliesOn));
            return l10n.lotteryResultTraffic(lotteryAmount(draw.trafficBytes));
        case PlatformLotteryKind::tomorrowTraffic:
            return l10n.lotteryResultTomorrow(lotteryAmount(draw.trafficBytes));
        case PlatformLotteryKind::extraDraw:
            return l10n.lotteryResultExtraDraw();
        case PlatformLotteryKind::planTrial: {
            // A missing plan or one with an empty name falls back to the draw's label, so the
            // sentence always has something to call the prize by.
            const std::string plan =
                draw.plan && !draw.plan->name.empty() ? draw.plan->name : draw.label;
            // Without an end time the sentence stops before its "ends" clause.
            if (!draw.expiryTime)
                return l10n.lotteryResultPlanTrialActive(QString::fromStdString(plan),
                                                         draw.days.value_or(0));
            return l10n.lotteryResultPlanTrial(QString::fromStdString(plan), draw.days.value_or(0),
                                               lotteryTime(l10n, draw.expiryTime));
        }
        case PlatformLotteryKind::coupon:
            if (!draw.coupon)
                return {};
            // The coupon's name is always passed, while discount and end may be empty; joined
            // drops whatever is.
            return joined({QString::fromStdString(draw.coupon->name),
                           lotteryDiscount(l10n, *draw.coupon),
                           lotteryCouponEnds(l10n, *draw.coupon)});
        case PlatformLotteryKind::membershipTime:
            // As with the plan trial, there are two wordings, so that without an end time the
            // sentence doesn't stop at an empty date.
            if (!draw.expiryTime)
                return l10n.lotteryResultMembershipAdded(
                    lotteryDuration(l10n, draw.seconds.value_or(0)));
            return l10n.lotteryResultMembership(lotteryDuration(l10n, draw.seconds.value_or(0)),
                                                lotteryTime(l10n, draw.expiryTime));
        case PlatformLotteryKind::none:
            return l10n.lotteryResultNone();
    }
    return {};
}

// The one way for a lottery code to reach the clipboard; the history rows and the result card both
// call it, so they behave alike.
void copyLotteryCode(const QString& code) {
    copyInviteText(code);
}

ViewPtr LotteryResultCard::build(engine::BuildContext& context) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    std::vector<ViewPtr> children{
        inviteGlyph(lotteryGlyph(draw.kind), 32, scheme.primary),
        centredText(QString::fromStdString(draw.label),
                    simpleTextStyleOf(context, SimpleTextStyle::title, false, true),
                    vkey("lottery-result-label")),
    };
    const QString detail = lotteryResultDetail(l10n, draw, today);
    if (!detail.isEmpty())
        children.push_back(centredText(detail,
                                       simpleTextStyleOf(context, SimpleTextStyle::body, true),
                                       vkey("lottery-result-detail")));
    // Needs the kind and the data together. A coupon draw without its coupon gets neither the code
    // box nor the Store button, since both depend on this flag.
    const bool coupon = draw.kind == PlatformLotteryKind::coupon && draw.coupon;
    if (coupon) {
        const QString code = QString::fromStdString(draw.coupon->code);
        engine::TextStyle style = simpleTextStyleOf(context, SimpleTextStyle::value, false, true);
        style.letterSpacing = 2;
        orlith::LabelButtonOptions copy;
        // The handler keeps its own copy of the code, as the tap comes after build() has returned.
        copy.onTap = [code] { copyLotteryCode(code); };
        children.push_back(inviteRaisedBox(
            context, 16, engine::EdgeInsets::symmetric(14, 8),
            engine::row({make<engine::Flexible>(make<orlith::SelectableText>(
                             code, style, vkey("lottery-coupon-code"))),
                         make<orlith::TextButton>(copy, make<engine::Text>(l10n.copy()),
                                                  vkey("lottery-coupon-copy"))},
                        engine::rowConfig(engine::MainAxisAlignment::center,
                                          engine::CrossAxisAlignment::center,
                                          engine::MainAxisSize::max, 8))));
    }
    // The row is added only if it will hold a button. Each button is Expanded, so two share the
    // width evenly and a single one fills it.
    if (coupon || primary) {
        std::vector<ViewPtr> buttons;
        if (coupon) {
            SimpleActionButton::Options store;
            store.onPressed = onStore;
            buttons.push_back(make<engine::Expanded>(make<SimpleActionButton>(
                l10n.lotteryGoStore(), store, vkey("lottery-coupon-store"))));
        }
        if (primary) {
            SimpleActionButton::Options main;
            // Only the caller's action is prominent; the Store button beside it keeps the plain
            // look, so a coupon doesn't draw attention away from the main step.
            main.prominent = true;
            main.onPressed = primary->onPressed;
            buttons.push_back(make<engine::Expanded>(
                make<SimpleActionButton>(primary->label, main, vkey("lottery-primary"))));
        }
        children.push_back(inviteRow(std::move(buttons), 10));
    }
    orlith::Card::Options card;
    card.passive = true;
    card.radius = 24;
    card.padding = engine::EdgeInsets::all(20);
    return make<orlith::Card>(card, inviteColumn(std::move(children), 10));
}

}  // namespace velquin
