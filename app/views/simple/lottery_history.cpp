/*
 * Shows the past lottery draws in a sheet and turns them into list rows. openLotteryHistory opens
 * the sheet and waits for it to close; the Store button pops it with a result, and the Store opens
 * only after that. While the sheet is up, each build reads the history provider, makes header and
 * draw rows for the chosen filter and picks a footer. Further pages go through reachedEnd, called
 * by the build when no row matches yet and by the list when it builds its last row. The rows point
 * into the draws they were made from and hold no copies.
 */
#include "app/views/simple/lottery_history.h"

#include <QVariant>

#include "app/common/util/datetime.h"
#include "app/common/util/function.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/platform_lottery.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/invite/invite_common.h"
#include "app/views/simple/lottery.h"
#include "app/views/simple/lottery_prize.h"
#include "app/views/simple/me_glyphs.h"
#include "app/views/simple/navigation.h"
#include "app/views/simple/segmented_control.h"
#include "app/views/simple/style.h"
#include "engine/navigation/navigator.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_blend.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/selectable_text.h"
#include "orlith_ui/sheets.h"
#include "orlith_ui/surface.h"

namespace velquin {

namespace {

using engine::make;
using engine::ViewPtr;

// This overload takes names put together at run time, such as a row key with its draw id. The
// other one reads literals as Latin-1, so those should stay plain ASCII.
engine::KeyPtr vkey(const QString& name) {
    return engine::valueKey(name);
}
engine::KeyPtr vkey(const char* name) {
    return engine::valueKey(QString::fromLatin1(name));
}

// Text that needs more than `lines` lines ends in an ellipsis, so a long label or error can't
// stretch the list without limit.
engine::Text::Options lineOptions(engine::TextStyle style, int lines,
                                  engine::TextAlign align = engine::TextAlign::start) {
    engine::Text::Options o;
    o.style = std::move(style);
    o.maxLines = lines;
    o.overflow = engine::TextOverflow::ellipsis;
    o.align = align;
    return o;
}

// The second line of a row; drawRow leaves the line out when this is empty. Unlike
// lotteryResultDetail, it gives a coupon's discount and end without the coupon's name, and it
// gives nothing for traffic, extra draws, lost draws and unknown kinds.
QString detailOf(const AppLocalizations& l10n, const PlatformLotteryDraw& draw) {
    if (draw.kind == PlatformLotteryKind::coupon) {
        if (!draw.coupon)
            return {};
        const QString discount = lotteryDiscount(l10n, *draw.coupon);
        const QString ends = lotteryCouponEnds(l10n, *draw.coupon);
        // The dot goes in only between two texts. A discount or an end time alone is returned as
        // it is, and with neither the result is empty.
        if (!discount.isEmpty() && !ends.isEmpty())
            return discount + QStringLiteral(" \u00b7 ") + ends;
        return discount.isEmpty() ? ends : discount;
    }
    // No day is passed, since lotteryResultDetail reads `today` for traffic prizes only, and those
    // don't reach this call.
    if (draw.kind == PlatformLotteryKind::planTrial ||
        draw.kind == PlatformLotteryKind::membershipTime)
        return lotteryResultDetail(l10n, draw, std::nullopt);
    return {};
}

// Only closes the sheet, with the store action as its result; openLotteryHistory is waiting for
// that result and opens the Store from its own context. Without a navigator the tap does nothing.
void closeWithStore(engine::BuildContext& context) {
    if (engine::NavigatorState* navigator = engine::Navigator::of(context))
        navigator->pop(lotterySheetResult(LotterySheetAction::store));
}

ViewPtr couponLine(engine::BuildContext& context, const PlatformLotteryCoupon& coupon) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    // Judged by the clock at build time, so a coupon that ends while its row is on screen keeps
    // the old state until the row is built again.
    const LotteryCouponState state = lotteryCouponState(coupon, now().toQDateTime());
    const bool usable = state == LotteryCouponState::usable;
    const QString code = QString::fromStdString(coupon.code);
    engine::TextStyle codeStyle = simpleTextStyleOf(context, SimpleTextStyle::body, !usable, true);
    codeStyle.letterSpacing = 1.5;
    std::vector<ViewPtr> parts{make<engine::Expanded>(
        make<orlith::SelectableText>(code, codeStyle, vkey("lottery-history-code")))};
    // Two labels are enough, because a coupon that is neither usable nor used must have expired.
    if (!usable)
        parts.push_back(engine::text(state == LotteryCouponState::used
                                         ? l10n.lotteryCouponUsed()
                                         : l10n.lotteryCouponExpired(),
                                     simpleTextStyleOf(context, SimpleTextStyle::caption, true),
                                     vkey("lottery-history-coupon-state")));
    orlith::IconButton::Options copy;
    copy.icon = inviteGlyph(MeGlyphs::copy(), 18);
    copy.tooltip = l10n.copy();
    // The handler holds its own copy of the code, as it runs after this function's locals are
    // gone.
    copy.onPressed = [code] { copyLotteryCode(code); };
    parts.push_back(make<orlith::IconButton>(copy, vkey("lottery-history-copy")));
    if (usable) {
        engine::BuildContext* c = &context;
        orlith::LabelButtonOptions store;
        store.onTap = [c] { closeWithStore(*c); };
        parts.push_back(make<orlith::TextButton>(store, make<engine::Text>(l10n.lotteryGoStore()),
                                                 vkey("lottery-history-store")));
    }
    return inviteRaisedBox(context, 16, engine::EdgeInsets{12, 4, 4, 4},
                           inviteRow(std::move(parts), 6));
}

ViewPtr drawRow(engine::BuildContext& context, const PlatformLotteryDraw& draw) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    // The badge sits on the row's card, so it takes the level above the card's own.
    const orlith::SurfaceLevel cardLevel = orlith::SurfaceContext::raisedSurfaceLevel(context);
    const orlith::Color cardColor = orlith::SurfaceLevelExt::colorOf(cardLevel, scheme);
    orlith::Color badgeColor =
        orlith::SurfaceLevelExt::colorOf(orlith::SurfaceLevelExt::raised(cardLevel), scheme);
    // Where the level above the card has the card's own colour, the circle would be invisible, so
    // the primary colour at 12% is blended over the card instead.
    if (badgeColor == cardColor) {
        badgeColor = orlith::alphaBlend(scheme.primary.withAlpha(0.12f), cardColor);
    }
    engine::BoxDecoration circle;
    circle.color = orlith::toEngineColor(badgeColor);
    circle.shape = engine::BoxShape::circle;
    ViewPtr badge = make<engine::SizedBox>(
        40.0, 40.0,
        make<engine::DecoratedBox>(
            circle, make<engine::Center>(inviteGlyph(lotteryGlyph(draw.kind), 20, scheme.primary))),
        vkey("lottery-history-badge"));
    std::vector<ViewPtr> texts{make<engine::Text>(
        QString::fromStdString(draw.label),
        lineOptions(simpleTextStyleOf(context, SimpleTextStyle::body, false, true), 1))};
    const QString detail = detailOf(l10n, draw);
    if (!detail.isEmpty())
        texts.push_back(make<engine::Text>(
            detail, lineOptions(simpleTextStyleOf(context, SimpleTextStyle::caption, true), 2)));
    std::vector<ViewPtr> column{
        inviteRow({badge, make<engine::Expanded>(inviteColumn(std::move(texts), 2)),
                   engine::text(lotteryClock(draw.drawnTime),
                                simpleTextStyleOf(context, SimpleTextStyle::caption, true))},
                  12)};
    // A coupon draw can come without its coupon data. detailOf is empty then too, and the row
    // shows just badge, label and time.
    if (draw.kind == PlatformLotteryKind::coupon && draw.coupon)
        column.push_back(couponLine(context, *draw.coupon));
    orlith::Card::Options card;
    card.passive = true;
    card.radius = 24;
    card.padding = engine::EdgeInsets::all(14);
    // The draw id in the key ties this card to its draw as pages are added, so ids must differ
    // between the draws of the list.
    return make<orlith::Card>(card, inviteColumn(std::move(column), 10),
                              vkey(QStringLiteral("lottery-history-%1").arg(draw.id)));
}

// Holds only the filter and whether a page request is queued. The draws live in the provider, so
// switching the filter picks anew from what is loaded and drops nothing.
class LotteryHistoryState final : public reactive::ConsumerState<LotteryHistorySheet> {
public:
    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const PlatformLotteryHistoryState& state = ref.watch(platformLotteryHistoryProvider);
        // Takes just the service's current day from the lottery state, for the "Today" header; it
        // is empty while that state has no data.
        const std::optional<std::string> today = ref.watch(
            platformLotteryProvider,
            [](const PlatformLotteryViewState& s) { return s.data ? s.data->day : std::nullopt; });
        std::vector<LotteryHistoryRow> rows = lotteryHistoryRows(state.draws, filter_);
        // Nothing of this filter yet: fetch on until a match, the end or a failure.
        const bool seeking = rows.empty() && state.hasMore && !state.error;
        // With 20 loaded draws and no coupon among them, the coupon filter leaves no last row that
        // could ask for more, so the build has to ask. While a page is loading nothing is queued;
        // a later build checks again.
        if (seeking && !state.loading)
            reachedEnd();

        std::vector<std::pair<LotteryHistoryFilter, QString>> segments{
            {LotteryHistoryFilter::all, l10n.lotteryHistoryAll()},
            {LotteryHistoryFilter::coupons, l10n.lotteryHistoryCoupons()},
        };
        ViewPtr header = make<SimpleSegmentedControl<LotteryHistoryFilter>>(
            std::move(segments), filter_,
            [this](LotteryHistoryFilter f) {
                // A tap on the segment already chosen changes nothing, so it causes no rebuild.
                if (mounted() && f != filter_)
                    setState([&] { filter_ = f; });
            },
            false, vkey("lottery-history-filter"));

        orlith::SliverOrlithList::Options list;
        list.itemCount = static_cast<int>(rows.size());
        list.spacing = 8;
        list.estimatedItemExtent = 64;
        const bool pageOnEnd = state.hasMore;
        const QString todayText = today ? QString::fromStdString(*today) : QString();
        const bool hasToday = today.has_value();
        const QString todayLabel = l10n.lotteryToday();
        // The list calls this after build() has returned, so everything it uses is captured by
        // value.
        list.itemBuilder = [this, rows, pageOnEnd, todayText, hasToday, todayLabel](
                               engine::BuildContext& c, int index) -> ViewPtr {
            // Building the last row, index 11 of 12, means the list has come to its end, so the
            // next page is asked for while there is one.
            if (pageOnEnd && index + 1 == static_cast<int>(rows.size()))
                reachedEnd();
            const LotteryHistoryRow& row = rows[static_cast<std::size_t>(index)];
            if (row.draw)
                return drawRow(c, *row.draw);
            // The hasToday test matters for draws without a known day: their header is empty, and
            // so is todayText while the day is unknown, so the two would match and be shown as
            // today.
            const QString text = hasToday && row.header == todayText ? todayLabel : row.header;
            return make<engine::Padding>(
                engine::EdgeInsets{4, 8, 4, 0},
                make<engine::Text>(
                    text, lineOptions(simpleTextStyleOf(c, SimpleTextStyle::caption, true), 1)));
        };

        std::vector<ViewPtr> footer;
        PlatformLotteryHistory* history = &ref.notifier(platformLotteryHistoryProvider);
        // This case comes first so that seeking shows the spinner even before its request has gone
        // out; otherwise the list would have no footer for that moment.
        if (state.loading || seeking) {
            footer.push_back(make<engine::Center>(make<orlith::ActivityIndicator>(),
                                                  vkey("lottery-history-loading")));
        } else if (state.error) {
            // Asks about the loaded draws, not the visible rows. If draws are loaded but none is a
            // coupon, a retry under the coupon filter goes on with the next page and doesn't start
            // over.
            const bool none = state.draws.empty();
            orlith::LabelButtonOptions retry;
            retry.onTap = [history, none] {
                (none ? history->refresh() : history->loadMore()).detach();
            };
            footer.push_back(make<engine::Text>(
                *state.error,
                lineOptions(simpleTextStyleOf(context, SimpleTextStyle::caption, true), 4,
                            engine::TextAlign::center),
                vkey("lottery-history-error")));
            footer.push_back(make<engine::Center>(make<orlith::TextButton>(
                retry, make<engine::Text>(l10n.retry()), vkey("lottery-history-retry"))));
        } else if (rows.empty()) {
            // Reached only when no pages are left: an empty list with more to fetch counts as
            // seeking, or shows the error above. So the text never claims there is nothing while a
            // match could still come.
            footer.push_back(make<engine::Text>(
                filter_ == LotteryHistoryFilter::coupons ? l10n.lotteryHistoryCouponsEmpty()
                                                         : l10n.lotteryHistoryEmpty(),
                lineOptions(simpleTextStyleOf(context, SimpleTextStyle::body, true), 3,
                            engine::TextAlign::center),
                vkey("lottery-history-empty")));
        }

        const double top = orlith::BuildContextExtension::contentTopPadding(context);
        const double bottom = orlith::BuildContextExtension::bottomInset(context);
        // The content of wide sheets stays 480 wide, centred.
        return make<Scaffold>(
            make<engine::LayoutBuilder>([header, list, footer, top, bottom](
                                            engine::BuildContext&,
                                            const engine::BoxConstraints& c) -> ViewPtr {
                // A sheet 800 wide gets (800 - 480) / 2 = 160 on each side. At 400 the formula
                // gives -40, so the minimum of 18 holds and the content is 364 wide.
                const double side = std::max(18.0, (c.maxWidth - 480) / 2);
                engine::ScrollViewOptions scroll;
                // Lets the list be dragged even when its few rows don't fill the sheet.
                scroll.physics = std::make_shared<const engine::AlwaysScrollableScrollPhysics>();
                std::vector<ViewPtr> slivers{
                    make<engine::SliverPadding>(engine::EdgeInsets{side, top, side, 14},
                                                make<engine::SliverToBoxAdapter>(header)),
                    make<engine::SliverPadding>(engine::EdgeInsets{side, 0, side, 0},
                                                make<orlith::SliverOrlithList>(list)),
                    make<engine::SliverPadding>(
                        engine::EdgeInsets{side, 14, side, bottom + 32},
                        make<engine::SliverToBoxAdapter>(inviteColumn(footer, 14))),
                };
                return make<engine::CustomScrollView>(std::move(slivers), scroll,
                                                      vkey("lottery-history-list"));
            }),
            l10n.lotteryHistory());
    }

private:
    // After the frame: never asks for a page while building.
    void reachedEnd() {
        // The build and the last row may both call this before the frame ends; the flag turns such
        // calls into one request.
        if (scheduled_)
            return;
        scheduled_ = true;
        // The sheet can close before the callback runs. The weak reference neither keeps the state
        // alive nor lets the callback touch one that is gone.
        auto self = weak(this);
        runAfterFrame([self] {
            if (!self || !self->mounted())
                return;
            // Cleared before loadMore, so a build caused by the new page can queue the one after
            // it.
            self->scheduled_ = false;
            self->ref().notifier(platformLotteryHistoryProvider).loadMore().detach();
        });
    }

    LotteryHistoryFilter filter_ = LotteryHistoryFilter::all;
    bool scheduled_ = false;
};

}  // namespace

// The service's day is used as it came. The list finds today's header by comparing this text with
// the service's current day, so the fallback has to keep the same form for "Today" to show.
QString lotteryDayOf(const PlatformLotteryDraw& draw) {
    if (draw.day)
        return QString::fromStdString(*draw.day);
    if (!draw.drawnTime || !draw.drawnTime->isValid())
        return {};
    // Converted to local time before the date is taken: a draw at 23:30 UTC on the 5th belongs to
    // the 6th in UTC+8.
    const QDate d = draw.drawnTime->toLocalTime().date();
    return QStringLiteral("%1-%2-%3")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString lotteryClock(const std::optional<QDateTime>& time) {
    if (!time || !time->isValid())
        return {};
    const QTime t = time->toLocalTime().time();
    // Both parts are padded to two digits, so hour 9 and minute 5 give "09:05".
    return QStringLiteral("%1:%2")
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

// Used is tested first, so a used coupon whose end has passed still reads as used. A missing flag
// counts as not used, and a coupon without an end time never expires.
LotteryCouponState lotteryCouponState(const PlatformLotteryCoupon& coupon, const QDateTime& now) {
    if (coupon.used.value_or(false))
        return LotteryCouponState::used;
    if (!coupon.endTime)
        return LotteryCouponState::usable;
    // The comparison is strict: at the very moment of its end a coupon is still usable.
    return *coupon.endTime < now ? LotteryCouponState::expired : LotteryCouponState::usable;
}

// Each draw row points into `draws`, so the rows are good only while that vector lives and isn't
// changed.
std::vector<LotteryHistoryRow> lotteryHistoryRows(const std::vector<PlatformLotteryDraw>& draws,
                                                  LotteryHistoryFilter filter) {
    std::vector<LotteryHistoryRow> rows;
    // Unset rather than empty at the start, so a first draw whose day is unknown, and therefore
    // empty, still gets a header row.
    std::optional<QString> previous;
    for (const PlatformLotteryDraw& draw : draws) {
        // Skipped before the day is looked at, so a day without coupons leaves no lone header
        // under the coupon filter.
        if (filter == LotteryHistoryFilter::coupons && draw.kind != PlatformLotteryKind::coupon)
            continue;
        const QString day = lotteryDayOf(draw);
        // Only neighbours are compared: draws of the 5th, 5th and 4th give header, draw, draw,
        // header, draw. A day that came back later in the list would get a second header.
        if (!previous || *previous != day)
            rows.push_back({day, nullptr});
        previous = day;
        rows.push_back({{}, &draw});
    }
    return rows;
}

base::Task<void> openLotteryHistory(engine::BuildContext& context, reactive::ViewRef& ref) {
    // The screen that opened the sheet may be gone by the time it closes, so its element is held
    // weakly across the wait and checked before use.
    engine::WeakRef<engine::Element> alive = context.weak();
    base::Task<QVariant> closed = orlith::showFormSheet(
        context, [](engine::BuildContext&) { return make<LotteryHistorySheet>(); });
    const QVariant result = co_await std::move(closed);
    if (!alive || !alive->mounted())
        co_return;
    // Any other result, such as that of a sheet that was simply dismissed, opens nothing.
    if (lotterySheetActionOf(result) == LotterySheetAction::store)
        openSimpleStore(*alive.get(), ref);
}

std::shared_ptr<engine::StateBase> LotteryHistorySheet::createState() const {
    return std::make_shared<LotteryHistoryState>();
}

}  // namespace velquin
