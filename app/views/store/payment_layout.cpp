/*
 * Draws the parts of the order and payment pages from the fields they are given, keeping no state
 * beyond two glyphs that are built once and shared. Text styles come from one table of roles, and
 * the builders that need another colour set it on the returned style. The price summary works in
 * two steps: a plain function turns the quote and order data into an ordered list of rows, and the
 * card then maps those rows to views without doing any arithmetic. The scrolling body takes an
 * optional footer, and the bottom inset is left to that footer when there is one.
 */
#include "app/views/store/payment_layout.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/views/simple/style.h"
#include "app/views/store/countdown.h"
#include "engine/scrolling/scrollable.h"
#include "engine/text/editable_text.h"
#include "engine/views/basic.h"
#include "engine/views/fitted_box.h"
#include "engine/views/wrap.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/button_theme.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_blend.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/scaffold.h"
#include "orlith_ui/sheet_scope.h"
#include "orlith_ui/surface.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;
using R = StorePaymentTextRole;

namespace {

const orlith::ColorScheme& schemeOf(engine::BuildContext& context) {
    return orlith::BuildContextExtension::colorScheme(context);
}

// Layout code divides widths by this, so a reported scale of zero or less is replaced by 1 to keep
// the division valid.
double textScale(engine::BuildContext& context) {
    const double s = orlith::MediaQuery::textScaleOf(context);
    return s > 0 ? s : 1.0;
}

// Children take the full width and the column asks for no more height than they need; spacing goes
// between neighbours, not around the ends.
engine::FlexConfig stretchColumn(double spacing) {
    return engine::columnConfig(engine::MainAxisAlignment::start,
                                engine::CrossAxisAlignment::stretch, engine::MainAxisSize::min,
                                spacing);
}

// The level depends on the surface the context sits on, so the same control gets a different fill
// on the page than inside a card or sheet.
orlith::Color raisedColor(engine::BuildContext& context) {
    return orlith::SurfaceLevelExt::colorOf(orlith::SurfaceContext::raisedSurfaceLevel(context),
                                            schemeOf(context));
}

// Built on first use and returned by reference afterwards, so repeated builds share one immutable
// glyph. The closed outline is the body and the open tick is the detail.
const orlith::GlyphPtr& shieldGlyph() {
    static const orlith::GlyphPtr g = std::make_shared<
        const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
        std::make_shared<const orlith::GlyphPolyline>(
            orlith::GlyphRole::body, false,
            std::vector<orlith::GlyphVertex>{
                {12, 3.2, 1}, {19.5, 6, 1}, {19, 13, 3}, {12, 20.8, 1}, {5, 13, 3}, {4.5, 6, 1}},
            true),
        std::make_shared<const orlith::GlyphPolyline>(
            orlith::GlyphRole::detail, false,
            std::vector<orlith::GlyphVertex>{{8.8, 12.2, 0}, {11, 14.4, 0.5}, {15.4, 9.8, 0}},
            false),
    });
    return g;
}

// Same scheme as the shield: one shared instance, a circle as body and an open tick as detail.
const orlith::GlyphPtr& checkCircleGlyph() {
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphCircle>(orlith::GlyphRole::body, false, 12, 12,
                                                        8.8),
            std::make_shared<const orlith::GlyphPolyline>(
                orlith::GlyphRole::detail, false,
                std::vector<orlith::GlyphVertex>{{8.2, 12.2, 0}, {10.9, 14.9, 0.5}, {15.8, 9.6, 0}},
                false),
        });
    return g;
}

}  // namespace

// Maps a role to a font size and line height, then picks weight 600 or 400 and the normal or muted
// colour. The style is returned by value, so callers can replace its colour without affecting
// others.
engine::TextStyle StorePaymentText::of(R role, engine::BuildContext& context, bool strong,
                                       bool muted) {
    struct M {
        double size, lineHeight;
    };
    // These starting values equal those of the body role, so a role value that matches no case
    // still gives readable text.
    M m{14, 22};
    switch (role) {
        case R::small:
            m = {11, 17};
            break;
        case R::caption:
            m = {12, 19};
            break;
        case R::body:
            m = {14, 22};
            break;
        case R::plan:
            m = {19, 29};
            break;
        case R::title:
            m = {23, 36};
            break;
        case R::price:
            m = {28, 34};
            break;
    }
    engine::TextStyle style =
        orlith::customTextStyle(context, m.size, m.lineHeight, strong ? 600 : 400);
    const orlith::ColorScheme& scheme = schemeOf(context);
    style.color = orlith::toEngineColor(muted ? scheme.onSurfaceVariant : scheme.onSurface);
    return style;
}

// While busy the label gives way to a spinner and the tap handler is withheld; the minimum height
// holds the button at 48 or more in both states.
ViewPtr StorePaymentButton::build(engine::BuildContext& context) const {
    const orlith::ColorScheme& scheme = schemeOf(context);
    const orlith::Color fg = primary ? scheme.onPrimary : scheme.onSurface;
    engine::TextStyle style = StorePaymentText::of(R::body, context, primary);
    // The role style carries the onSurface colour, which is not the one meant for text on the
    // primary fill, so it is replaced in the style as well as in the button's foreground.
    style.color = orlith::toEngineColor(fg);
    orlith::ButtonStyle::From b;
    b.minimumSize = engine::Size(0, 48);
    b.backgroundColor = primary ? scheme.primary : raisedColor(context);
    b.foregroundColor = fg;
    b.shape = orlith::AppShape::pill();
    orlith::LabelButtonOptions o;
    // Leaving onTap unset is what keeps a second tap from calling onPressed while the first
    // operation runs; the spinner alone would not.
    if (!busy) {
        o.onTap = onPressed;
    }
    o.style = orlith::ButtonStyle::from(b);
    // A long label (the replace action in ru) wraps onto a second line rather than being cut.
    ViewPtr child =
        busy ? ViewPtr(make<engine::SizedBox>(18.0, 18.0, make<orlith::ActivityIndicator>(18.0)))
             : make<engine::Padding>(engine::EdgeInsets::symmetric(0, 6),
                                     simpleText(label, style, 2, engine::TextAlign::center));
    return make<orlith::FilledButton>(o, make<engine::Center>(child));
}

// A single tone colours both icon and text, and success also selects the icon and the fill, so the
// flag must be the one input that tells the two variants apart.
ViewPtr StorePaymentNotice::build(engine::BuildContext& context) const {
    const orlith::ColorScheme& scheme = schemeOf(context);
    const orlith::Color tone =
        success ? orlith::ColorSchemeExtension::success(scheme) : scheme.onSurfaceVariant;
    const orlith::Color page = orlith::SurfaceLevelExt::colorOf(orlith::SurfaceLevel::page, scheme);
    // The success tint is blended over the page colour up front, 12 percent tone on the page. The
    // neutral fill uses a different surface level in dark and light schemes.
    const orlith::Color fill =
        success ? orlith::alphaBlend(tone.withAlpha(0.12f), page)
                : orlith::SurfaceLevelExt::colorOf(
                      scheme.isDark() ? orlith::SurfaceLevel::block : orlith::SurfaceLevel::card,
                      scheme);
    orlith::GlyphIcon::Options g;
    g.size = 16;
    g.color = tone;
    engine::TextStyle style = StorePaymentText::of(R::caption, context);
    style.color = orlith::toEngineColor(tone);
    orlith::Surface::Options s;
    s.color = fill;
    s.shape = orlith::RoundedSuperellipseBorder{orlith::BorderSide::none(),
                                                orlith::BorderRadius::all(16)};
    return make<orlith::Surface>(
        s,
        make<engine::Padding>(
            engine::EdgeInsets::symmetric(14, 11),
            engine::row({make<orlith::GlyphIcon>(success ? checkCircleGlyph() : shieldGlyph(), g),
                         make<engine::Expanded>(simpleText(text, style))},
                        engine::rowConfig(engine::MainAxisAlignment::start,
                                          engine::CrossAxisAlignment::center,
                                          engine::MainAxisSize::max, 8))));
}

// The step is a zero-based index compared with three fixed labels. With step 1, the first circle
// shows a check, the second shows 2 on the primary fill and the third shows 3 muted. A step of 3
// or more marks all as done, and a negative one leaves all pending.
ViewPtr StorePaymentProgress::build(engine::BuildContext& context) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = schemeOf(context);
    const orlith::Color up = raisedColor(context);
    // Success palette tone 40 (light) or 80 (dark), approximated from the success colour.
    const orlith::Color done = orlith::ColorSchemeExtension::success(scheme);
    const QString labels[] = {l10n.storeConfirmOrder(), l10n.storePaymentStep(),
                              l10n.storeActivationStep()};
    std::vector<ViewPtr> items;
    for (int i = 0; i < 3; ++i) {
        const bool isDone = i < step;
        const bool current = i == step;
        // A label follows the state of its step: success colour when done, primary when current,
        // muted when still ahead.
        const orlith::Color tone = isDone    ? done
                                   : current ? scheme.primary
                                             : scheme.onSurfaceVariant;
        engine::BoxDecoration circle;
        circle.shape = engine::BoxShape::circle;
        // A finished step keeps the raised fill and relies on its coloured check; the primary fill
        // is reserved for the current step.
        circle.color = orlith::toEngineColor(current ? scheme.primary : up);
        ViewPtr mark;
        if (isDone) {
            orlith::GlyphIcon::Options g;
            g.size = 13;
            g.color = done;
            mark = make<orlith::GlyphIcon>(orlith::Glyphs::check(), g);
        } else {
            engine::TextStyle n = StorePaymentText::of(R::small, context, true);
            n.color = orlith::toEngineColor(current ? scheme.onPrimary : scheme.onSurfaceVariant);
            mark = simpleText(QString::number(i + 1), n, 1, engine::TextAlign::center);
        }
        engine::TextStyle ls = StorePaymentText::of(R::small, context);
        ls.color = orlith::toEngineColor(tone);
        engine::SemanticsConfiguration sem;
        // Passes the current step on to accessibility services, which cannot read it from the
        // colours.
        sem.isSelected = current;
        items.push_back(make<engine::Semantics>(
            sem, engine::row({make<engine::SizedBox>(
                                  21.0, 21.0,
                                  make<engine::DecoratedBox>(circle, make<engine::Center>(mark))),
                              simpleText(labels[i], ls, 1)},
                             engine::rowConfig(engine::MainAxisAlignment::start,
                                               engine::CrossAxisAlignment::center,
                                               engine::MainAxisSize::min, 6))));
        // Connectors go after the first two steps and not after the last, giving five items in
        // all. They are separate items of the wrap, so a line break can fall on either side of
        // one.
        if (i < 2) {
            items.push_back(make<engine::SizedBox>(20.0, 1.0,
                                                   make<engine::ColoredBox>(orlith::toEngineColor(
                                                       scheme.onSurface.withAlpha(0.14f)))));
        }
    }
    // Centred on one line when they fit, else continued on the next.
    return make<engine::Wrap>(
        engine::WrapConfig{.alignment = engine::WrapAlignment::center,
                           .spacing = 8,
                           .runSpacing = 8,
                           .crossAxisAlignment = engine::WrapCrossAlignment::center},
        std::move(items));
}

// Puts the amount beside the button when there is room and above it otherwise. The content is at
// most 480 wide and centred, while the background and hairline span the full width.
ViewPtr StorePaymentFooter::build(engine::BuildContext& context) const {
    const orlith::ColorScheme& scheme = schemeOf(context);
    ViewPtr amounts = engine::column(
        {simpleText(label, StorePaymentText::of(R::caption, context, false, true), 1),
         simpleText(amount, StorePaymentText::of(R::price, context, true), 1)},
        stretchColumn(0));
    const double bottom = orlith::BuildContextExtension::bottomInset(context);
    // The builder runs once the width is known, which can be after this method has returned, so it
    // holds its own copies of the views instead of reaching through this object.
    ViewPtr content = make<engine::LayoutBuilder>(
        [amounts, button = button](engine::BuildContext& c,
                                   const engine::BoxConstraints& box) -> ViewPtr {
            // Dividing by the text scale makes large text count as a narrower box. A width of 360
            // at scale 1 gives 360 and a row; at scale 1.2 it gives 300 and a column.
            if (box.maxWidth / textScale(c) >= 340) {
                // At 449 the button takes 136 and the gap 12, leaving 301 for the amounts; at 480
                // it takes 248 and leaves 220.
                const double width = box.maxWidth >= 450 ? 248 : 136;
                return engine::row({make<engine::Expanded>(amounts),
                                    make<engine::SizedBox>(width, std::nullopt, button)},
                                   engine::rowConfig(engine::MainAxisAlignment::start,
                                                     engine::CrossAxisAlignment::center,
                                                     engine::MainAxisSize::max, 12));
            }
            return engine::column({amounts, button}, stretchColumn(10));
        });
    // A hairline on top, as on the store's checkout bar: what scrolls beneath ends at an edge,
    // not against the bar.
    const engine::Color hairline = orlith::toEngineColor(scheme.onSurface.withAlpha(0.12f));
    // The bottom inset is added inside the coloured box, so the bar's background reaches the
    // screen edge while the button stays above the inset.
    return make<engine::ColoredBox>(
        orlith::toEngineColor(orlith::SurfaceLevelExt::colorOf(orlith::SurfaceLevel::page, scheme)),
        engine::column(
            {make<engine::SizedBox>(std::nullopt, 1.0, make<engine::ColoredBox>(hairline)),
             make<engine::Padding>(
                 engine::EdgeInsets{16, 11, 16, 12 + bottom},
                 make<engine::Align>(
                     engine::Alignment::topCenter(),
                     make<engine::ConstrainedBox>(
                         engine::BoxConstraints(0, 480, 0, engine::kInfinity), content),
                     std::nullopt, 1.0))},
            stretchColumn(0)));
}

// Also the height of the fade drawn over the body. Keep the two tied: a fade taller than the
// padding would tint the last row even when scrolled to the end.
constexpr double kFooterFade = 20;  // the body's bottom padding above a footer

// Scrolls the children in a centred column of limited width. Without a footer the scroll view is
// returned alone; with one, it fills the space the footer leaves, under a fade at its lower edge.
ViewPtr StorePaymentBody::build(engine::BuildContext& context) const {
    // The top padding includes the app bar inset, so content can pass beneath the bar yet starts
    // below it. The bottom inset is added here just when there is no footer, since otherwise it
    // would be counted twice.
    const double top = orlith::BuildContextExtension::appBarInset(context);
    const double bottom =
        footer ? kFooterFade : orlith::BuildContextExtension::bottomInset(context) + 20;
    ViewPtr column = make<engine::Align>(
        engine::Alignment::topCenter(),
        make<engine::ConstrainedBox>(engine::BoxConstraints(0, kMaxWidth, 0, engine::kInfinity),
                                     engine::column(children, stretchColumn(15))));
    // In a sheet sized by its content (the method sheet), the body is as tall as its rows.
    engine::ScrollViewOptions options;
    // All three conditions must hold: no footer, a compact surface, and a sheet that does not fill
    // its detent. With a footer the body has to take the remaining height, so shrinking to its
    // rows would be wrong.
    options.shrinkWrap = !footer && orlith::ScaffoldSurface::of(context).isCompact &&
                         !orlith::SheetOverhangScope::fillsDetentOf(context);
    ViewPtr scroll =
        make<engine::CustomScrollView>(std::vector<ViewPtr>{make<engine::SliverPadding>(
                                           engine::EdgeInsets{16, top + 12, 16, bottom},
                                           make<engine::SliverToBoxAdapter>(column))},
                                       std::move(options));
    if (!footer) {
        return scroll;
    }
    // What runs on under the footer fades out into it rather than ending in a cut line; at the
    // end of the scroll only the body's bottom padding lies beneath.
    const engine::Color bar = orlith::toEngineColor(orlith::SurfaceLevelExt::colorOf(
        orlith::SurfaceLevel::page, orlith::BuildContextExtension::colorScheme(context)));
    // The gradient starts from the bar's own colour at zero alpha, so just the opacity changes
    // along it and no other hue shows halfway.
    engine::Color clear = bar;
    clear.setAlpha(0);
    engine::BoxDecoration fade;
    fade.gradient = engine::Gradient::linear(engine::Alignment::topCenter(),
                                             engine::Alignment::bottomCenter(), {clear, bar});
    // Pinned to the left, right and bottom edges with a fixed height. It lies above the scroll
    // view, so pointer events must pass through it or drags and taps in that strip would be lost.
    ViewPtr edge =
        make<engine::Positioned>(engine::Positioned::Insets{0, {}, 0, 0, {}, kFooterFade},
                                 make<engine::IgnorePointer>(make<engine::DecoratedBox>(fade)));
    return engine::column({make<engine::Expanded>(make<engine::Stack>(
                               std::vector<ViewPtr>{scroll, edge}, engine::Alignment::topLeft(),
                               engine::StackFit::expand)),
                           footer},
                          stretchColumn(0));
}

// Passes no line limit, so long text wraps in full, unlike the calls here that set a limit of one
// or two.
ViewPtr storeText(QString text, engine::TextStyle style, engine::TextAlign align) {
    return simpleText(std::move(text), std::move(style), {}, align);
}

// The label and value share the width 2 to 3 after a gap of 12: a row of 312 gives 120 and 180.
// Both wrap and are aligned at the top, so a long value makes the row taller.
ViewPtr storePaymentDetail(engine::BuildContext& context, QString label, QString value,
                           bool selectable) {
    engine::TextStyle valueStyle = StorePaymentText::of(R::caption, context);
    // The selectable text is given no alignment of its own, so it is placed at the right by the
    // Align around it; plain text uses end alignment instead.
    ViewPtr valueView = selectable
                            ? make<engine::Align>(engine::Alignment::topRight(),
                                                  make<engine::SelectableText>(value, valueStyle))
                            : simpleText(value, valueStyle, {}, engine::TextAlign::end);
    return engine::row(
        {make<engine::Expanded>(
             simpleText(std::move(label), StorePaymentText::of(R::caption, context, false, true)),
             2),
         make<engine::Expanded>(valueView, 3)},
        engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start,
                          engine::MainAxisSize::max, 12));
}

ViewPtr storePaymentStatusBadge(engine::BuildContext& context, QString text) {
    orlith::Surface::Options s;
    s.raised = true;
    s.shape = orlith::AppShape::pill();
    return make<orlith::Surface>(
        s,
        make<engine::Padding>(
            engine::EdgeInsets::symmetric(9, 2),
            simpleText(std::move(text), StorePaymentText::of(R::small, context, false, true), 1)));
}

// Lists the rows in display order: the price breakdown or a lone balance row, then order facts and
// fee, then the divider and total, which are present for any input. Amounts are in cents and are
// formatted here, so the caller just lays the rows out.
std::vector<StorePaymentSummaryRow> storePaymentSummaryRows(const AppLocalizations& l10n,
                                                            const StorePaymentSummaryInput& in) {
    using Row = StorePaymentSummaryRow;
    std::vector<Row> rows;
    const PlatformOrderQuote& q = in.quote;
    auto price = [](int64_t cents) { return formatStoreOrderPrice(cents); };
    auto minus = [&](int64_t cents) { return QStringLiteral("-") + price(cents); };
    auto detailRow = [&](QString label, QString value) {
        rows.push_back({Row::detail, std::move(label), std::move(value), 0});
    };
    // A title drops the rows for expiry, payment method and order number.
    const bool titled = in.title.has_value();
    // The part of the surplus used up by this order. A surplus of 5000 with 2000 left over gives a
    // credit of 3000, and the 2000 gets its own row further down.
    const int64_t credit = q.surplusCents - q.surplusCreditCents;
    if (in.breakdown) {
        rows.push_back({Row::spacer, {}, {}, 15});
        // The original expiry makes sense beside a new one for renewals, so other operations skip
        // it even when the quote has the date.
        if (!titled && q.operation == "renewal" && q.currentExpiry) {
            detailRow(l10n.storeOriginalExpiry(), formatStoreOrderDate(*q.currentExpiry));
        }
        // An operation that is neither a renewal nor a change falls through to the expected-expiry
        // label.
        if (!titled && q.newExpiry) {
            detailRow(q.operation == "renewal"  ? l10n.storeRenewalExpiry()
                      : q.operation == "change" ? l10n.storeChangeExpiry()
                                                : l10n.storeExpectedExpiry(),
                      formatStoreOrderDate(*q.newExpiry));
        }
        if (in.couponEntry) {
            rows.push_back({Row::coupon, {}, {}, 0});
        }
        detailRow(l10n.storeOriginalPrice(), price(q.original()));
        if (q.discountCents > 0) {
            detailRow(l10n.storeDiscount(), minus(q.discountCents));
        }
        if (credit > 0) {
            detailRow(l10n.storeCredit(), minus(credit));
            // The balance is taken off after the credit, so it is added back here. With a total of
            // 1500 and a balance of 500, this row shows 2000 and the balance row follows it.
            detailRow(l10n.storeAfterCredit(), price(q.totalCents + q.balanceCents));
        }
        // Before an order exists the balance is shown as a subtraction with a minus sign. Once
        // there is a trade number it is a plain amount, and the paid flag chooses its label.
        if (q.balanceCents > 0) {
            if (!in.tradeNumber) {
                detailRow(l10n.storeBalanceDeduction(), minus(q.balanceCents));
            } else {
                detailRow(in.paid ? l10n.storeBalancePayment() : l10n.storeBalanceDeducted(),
                          price(q.balanceCents));
            }
        }
        if (q.surplusCreditCents > 0) {
            detailRow(l10n.storeCreditRemainder(), price(q.surplusCreditCents));
            // The note needs its own small gap because the card adds spacing just between
            // neighbouring detail or coupon rows.
            rows.push_back({Row::spacer, {}, {}, 8});
            rows.push_back(
                {Row::note,
                 in.completed ? l10n.storeCreditRemainderDone() : l10n.storeCreditRemainderHint(),
                 {},
                 0});
        }
    } else if (q.balanceCents > 0) {
        rows.push_back({Row::spacer, {}, {}, 15});
        detailRow(l10n.storeBalanceDeducted(), price(q.balanceCents));
    }
    int64_t fee = 0;
    // A fee given in the input wins, even when it is 0, so it is not recomputed from the method.
    // The estimate needs a method and at least 1 cent to pay.
    if (in.handlingCents) {
        fee = *in.handlingCents;
    } else if (q.totalCents >= 1 && in.method) {
        fee = in.method->handlingFeeInCents(q.totalCents);
    }
    // Either half of this condition ensures a row below, the order number or the fee, so the
    // spacer never stands over an empty group.
    if ((!titled && in.tradeNumber) || fee > 0) {
        rows.push_back({Row::spacer, {}, {}, 15});
        // A payment name in the input is preferred over the name of the method; with neither, the
        // row is left out.
        if (!titled && in.tradeNumber && (in.paymentName || in.method)) {
            detailRow(l10n.storePaymentMethod(),
                      QString::fromStdString(in.paymentName ? *in.paymentName : in.method->name));
        }
        if (!titled && in.tradeNumber) {
            rows.push_back({Row::selectableDetail, l10n.storeOrderNumber(),
                            QString::fromStdString(*in.tradeNumber), 0});
        }
        if (in.createdSec) {
            detailRow(l10n.storeCreatedAt(), formatStoreOrderDate(*in.createdSec));
        }
        // A time of 0 or less counts as not paid yet and would otherwise be shown as a date.
        if (in.paidSec && *in.paidSec > 0) {
            detailRow(l10n.storePaidAt(), formatStoreOrderDate(*in.paidSec));
        }
        if (fee > 0) {
            detailRow(l10n.storeHandlingFee(), price(fee));
        }
    }
    rows.push_back({Row::spacer, {}, {}, 15});
    rows.push_back({Row::divider, {}, {}, 0});
    rows.push_back({Row::spacer, {}, {}, 14});
    QString totalLabel;
    int64_t amount = 0;
    // Nothing is left for a payment channel here, so the total shows what the balance covered. A
    // total of 0 with a balance of 1200 shows 1200; with no balance it shows 0 under the
    // no-extra-payment label.
    if (q.totalCents < 1) {
        totalLabel = q.balanceCents < 1 ? l10n.storeNoExtraPayment() : l10n.storeBalancePayment();
        amount = q.balanceCents;
    } else {
        totalLabel = in.paid ? l10n.storeChannelPaid() : l10n.storeStillPay();
        // The quote's total does not contain the fee, so it is added for display: 1500 with a fee
        // of 30 gives 1530.
        amount = q.totalCents + fee;
    }
    rows.push_back({Row::total, totalLabel, price(amount), 0});
    return rows;
}

// Puts a heading above the computed rows inside a passive card. The heading is the given title, or
// else the plan name with an operation badge and the period.
ViewPtr StorePaymentSummary::build(engine::BuildContext& context) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    using Row = StorePaymentSummaryRow;
    std::vector<ViewPtr> items;
    const bool titled = input.title.has_value();
    ViewPtr name = simpleText(titled ? *input.title : QString::fromStdString(input.plan.name),
                              StorePaymentText::of(R::plan, context, true), 2);
    if (titled) {
        items.push_back(name);
    } else {
        // The badge is capped at 110 wide so a long translated label cannot squeeze out the plan
        // name, which takes the rest.
        items.push_back(engine::row(
            {make<engine::Expanded>(name),
             make<engine::ConstrainedBox>(
                 engine::BoxConstraints(0, 110, 0, engine::kInfinity),
                 storePaymentStatusBadge(context,
                                         storeOperationLabel(l10n, input.quote.operation)))},
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center,
                              engine::MainAxisSize::max, 8)));
        items.push_back(make<engine::SizedBox>(std::nullopt, 6.0));
        items.push_back(simpleText(PlatformPlanPeriodL10n::label(input.period),
                                   StorePaymentText::of(R::small, context, false, true)));
    }
    // Remembers whether the last item was a detail or coupon row. For detail, detail, spacer,
    // detail, the gap of 9 appears once, between the first two; the spacer resets the flag and
    // brings its own gap.
    bool previousRow = false;
    for (const Row& row : storePaymentSummaryRows(l10n, input)) {
        const bool isRow =
            row.kind == Row::detail || row.kind == Row::selectableDetail || row.kind == Row::coupon;
        if (isRow && previousRow) {
            items.push_back(make<engine::SizedBox>(std::nullopt, 9.0));
        }
        previousRow = isRow;
        switch (row.kind) {
            case Row::spacer:
                items.push_back(make<engine::SizedBox>(std::nullopt, row.gap));
                break;
            case Row::divider:
                items.push_back(make<orlith::Divider>(1.0));
                break;
            case Row::detail:
            case Row::selectableDetail:
                items.push_back(storePaymentDetail(context, row.label, row.value,
                                                   row.kind == Row::selectableDetail));
                break;
            case Row::coupon:
                // The view comes straight from the input, and the row list contains this kind just
                // when that view is set, so it is not null here.
                items.push_back(input.couponEntry);
                break;
            case Row::note:
                items.push_back(
                    simpleText(row.label, StorePaymentText::of(R::small, context, false, true)));
                break;
            case Row::total: {
                ViewPtr lbl =
                    simpleText(row.label, StorePaymentText::of(R::caption, context, false, true));
                // A long amount is scaled down to stay on one line at the right edge instead of
                // being cut. The height factor of 1 keeps the box as tall as the amount.
                ViewPtr amount = make<engine::Align>(
                    engine::Alignment::centerRight(),
                    make<engine::FittedBox>(
                        simpleText(row.value, StorePaymentText::of(R::price, context, true), 1,
                                   engine::TextAlign::end),
                        engine::BoxFit::scaleDown, engine::Alignment::centerRight()),
                    std::nullopt, 1.0);
                items.push_back(make<engine::LayoutBuilder>(
                    [lbl, amount](engine::BuildContext& c,
                                  const engine::BoxConstraints& box) -> ViewPtr {
                        // Large text stacks the two sooner: 300 wide at scale 1 stays a row, while
                        // at scale 1.5 it counts as 200 and the amount moves below its label.
                        if (box.maxWidth / textScale(c) >= 240) {
                            return engine::row(
                                {make<engine::Expanded>(lbl), make<engine::Flexible>(amount)},
                                engine::rowConfig(engine::MainAxisAlignment::start,
                                                  engine::CrossAxisAlignment::center,
                                                  engine::MainAxisSize::max, 12));
                        }
                        return engine::column({lbl, amount}, stretchColumn(8));
                    }));
                break;
            }
        }
    }
    orlith::Card::Options card;
    card.passive = true;
    card.padding = engine::EdgeInsets::all(18);
    // Spacing is 0 because the gaps are already in the list as items; a value here would add to
    // each of them.
    return make<orlith::Card>(card, engine::column(std::move(items), stretchColumn(0)));
}

}  // namespace velquin
