/*
 * Turns a plan list and the user's earlier choice into the list model of the store, and builds the
 * views that draw it. Plans on sale are grouped into tiers, one tier is expanded into offers (a
 * plan paired with a period), and storePlanListOf settles the current tier, the selected offer and
 * the notes shown beside them. The views keep no selection of their own: they draw the values
 * handed to them and report taps through callbacks. The checkout also reads the account state,
 * which decides between renewing and buying and which notice is shown.
 */
#include "app/views/simple/store_layout.h"

#include <algorithm>
#include <cmath>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/views/simple/account.h"
#include "app/views/simple/store_text.h"
#include "app/views/simple/style.h"
#include "app/views/store/countdown.h"
#include "engine/painting/paragraph.h"
#include "engine/views/basic.h"
#include "engine/views/fitted_box.h"
#include "orlith_ui/button_theme.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/color_blend.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/dialog.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/press_surface.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tooltip.h"

namespace velquin {

// Length of a period in whole months, or nothing for the two kinds that cover no span of months.
// Callers use the empty result to leave out monthly prices and month counts, so a new period needs
// a case here to take part in them.
std::optional<int> storePeriodMonths(PlatformPlanPeriod period) {
    switch (period) {
        case PlatformPlanPeriod::month:
            return 1;
        case PlatformPlanPeriod::quarter:
            return 3;
        case PlatformPlanPeriod::halfYear:
            return 6;
        case PlatformPlanPeriod::year:
            return 12;
        case PlatformPlanPeriod::twoYear:
            return 24;
        case PlatformPlanPeriod::threeYear:
            return 36;
        case PlatformPlanPeriod::onetime:
        case PlatformPlanPeriod::resetTraffic:
            return std::nullopt;
    }
    // Reached only by a value outside the enumerators, for instance one cast from a number.
    return std::nullopt;
}

// Gives 0 when the plan has no price for the period. Offers built by storeOffersOf always have
// one, so there a 0 is a real price of zero.
int64_t StoreOffer::price() const {
    auto it = plan.prices.find(period);
    return it == plan.prices.end() ? 0 : it->second;
}

// Groups the plans on sale by id. Tiers keep the order in which their ids first appear, and a tier
// takes its name from the first plan on sale with that id; later plans with the same id only add
// to its plans.
std::vector<StoreTier> storeTiersOf(const PlatformPlanList& plans) {
    std::vector<StoreTier> tiers;
    for (const PlatformPlan& plan : plans) {
        if (!plan.onSale) {
            continue;
        }
        auto it = std::find_if(tiers.begin(), tiers.end(),
                               [&](const StoreTier& t) { return t.id == plan.id; });
        if (it == tiers.end()) {
            tiers.push_back({plan.id, QString::fromStdString(plan.name), {}});
            // push_back may have moved the storage and left the old iterator invalid, so it is
            // taken again before use.
            it = tiers.end() - 1;
        }
        it->plans.push_back(plan);
    }
    return tiers;
}

// The period is the outer loop, so offers run from the shortest period to the longest, and plans
// keep their list order within a period. Plans A (month, year) and B (month) give A month, B
// month, A year. storePlanListOf depends on this order when it compares neighbours. A tier priced
// only for periods not listed here yields no offers.
std::vector<StoreOffer> storeOffersOf(const StoreTier& tier) {
    static constexpr PlatformPlanPeriod kChoices[] = {
        PlatformPlanPeriod::month, PlatformPlanPeriod::quarter, PlatformPlanPeriod::halfYear,
        PlatformPlanPeriod::year, PlatformPlanPeriod::twoYear};
    std::vector<StoreOffer> offers;
    for (PlatformPlanPeriod period : kChoices) {
        for (const PlatformPlan& plan : tier.plans) {
            if (plan.prices.count(period)) {
                offers.push_back({plan, period});
            }
        }
    }
    return offers;
}

// Monthly share of a price, rounded to the nearest unit. 2000 over 3 months is 666 with remainder
// 2, and 2 * 2 >= 3 adds one: 667. 1000 over 3 leaves remainder 1, and 2 < 3 keeps 333. With no
// months to divide by, the price comes back whole.
int64_t storeMonthlyCents(int64_t priceCents, int months) {
    if (months <= 0) {
        return priceCents;
    }
    const int64_t m = months;
    // Halves up, on integers: (2p + m) / 2m for a price that is not negative.
    if (priceCents >= 0) {
        // Working from the remainder avoids doubling the whole price, which could overflow for a
        // large one.
        return priceCents / m + ((priceCents % m) * 2 >= m ? 1 : 0);
    }
    // A negative price is rounded as its positive mirror, so halves move away from zero: -1998
    // over 12 gives -167, as 1998 gives 167.
    return -storeMonthlyCents(-priceCents, months);
}

// A selection that fell on a restricted offer is kept in the model but is not shown as marked. An
// index past the offers is simply not marked.
bool StorePlanListModel::marked(size_t i) const {
    return selected && *selected == i && !selectedRestricted;
}

// The plan name is needed only where two or more offers share a period and would otherwise carry
// the same label. The index must be within offers.
bool StorePlanListModel::showPlanName(size_t i) const {
    auto it = periodCounts.find(offers[i].period);
    return it != periodCounts.end() && it->second > 1;
}

// Needs at least two offers, since a single one has nothing to be better than, and a period above
// one month. When several offers share the longest period, only the first is recommended, because
// longest holds a single index.
bool StorePlanListModel::recommended(size_t i) const {
    return offers.size() >= 2 && longest && *longest == i && offers[i].months().value_or(0) > 1;
}

// The recommendation is tested first, so a quarter that is also the longest period gets bestValue
// and not mostPopular. StorePeriodChoice keeps the same precedence when it draws the badge.
StoreOfferBadge StorePlanListModel::badge(size_t i) const {
    if (recommended(i)) {
        return StoreOfferBadge::bestValue;
    }
    return offers[i].period == PlatformPlanPeriod::quarter ? StoreOfferBadge::mostPopular
                                                           : StoreOfferBadge::none;
}

namespace {

// Compares what the buyer receives and leaves out name and prices. A field that changes the
// benefits has to be added here, or plans that differ in it would still count as the same.
bool sameBenefitsOf(const PlatformPlan& a, const PlatformPlan& b) {
    return a.benefits == b.benefits && a.trafficGb == b.trafficGb && a.maxDevices == b.maxDevices &&
           a.speedMbps == b.speedMbps && a.trafficReset == b.trafficReset;
}

// a / am > b / bm, exactly while the cross products fit.
bool dearerPerMonth(int64_t a, int64_t am, int64_t b, int64_t bm) {
    // Both month counts must be above zero, or cross multiplying could turn the comparison round;
    // the caller skips offers without months. 2700 for 3 months against 1000 for 1 compares 2700 *
    // 1 with 1000 * 3, so it is not dearer.
    int64_t left = 0;
    int64_t right = 0;
    if (__builtin_mul_overflow(a, bm, &left) || __builtin_mul_overflow(b, am, &right)) {
        // Only when a product does not fit in 64 bits are the two quotients compared in floating
        // point, which may round.
        return static_cast<long double>(a) / am > static_cast<long double>(b) / bm;
    }
    return left > right;
}

}  // namespace

// Builds the model in dependent steps: tiers, current tier, its offers, the price facts, the
// selection, then the benefit check. With no plan on sale it returns early, leaving the tier and
// the selection as the model starts them.
StorePlanListModel storePlanListOf(const PlatformPlanList& plans, const StoreChoice& choice) {
    StorePlanListModel m;
    m.tiers = storeTiersOf(plans);
    if (m.tiers.empty()) {
        return m;
    }
    m.tier = 0;
    // The first tier stands unless the user chose one that is still in the list. A tier that has
    // gone from sale matches nothing, so the view falls back to the first. Ids are unique among
    // tiers, so at most one matches.
    if (choice.tierChosen && choice.tierId) {
        for (size_t i = 0; i < m.tiers.size(); ++i) {
            if (m.tiers[i].id == *choice.tierId) {
                m.tier = i;
            }
        }
    }
    // This reference and the offer pointer below point into the model's own vectors, so neither
    // vector may grow or be reordered while they are in use.
    const StoreTier& tier = m.tiers[*m.tier];
    m.offers = storeOffersOf(tier);
    // The monthly prices compared as fractions, so no rounding decides the note.
    const StoreOffer* previous = nullptr;
    int longestMonths = 0;
    for (size_t i = 0; i < m.offers.size(); ++i) {
        const StoreOffer& offer = m.offers[i];
        // Counted before the month check, so that showPlanName sees the offers of every period.
        ++m.periodCounts[offer.period];
        const int months = offer.months().value_or(0);
        if (months <= 0) {
            continue;
        }
        // Each offer is held against the one before it, and one dearer step is enough to drop the
        // note. Month 1000, quarter 2700, year 12000: the quarter passes, but the year compares
        // 12000 * 3 = 36000 with 2700 * 12 = 32400 and clears the flag. Equal monthly prices do
        // not clear it.
        if (previous) {
            if (dearerPerMonth(offer.price(), months, previous->price(), *previous->months())) {
                m.longerIsCheaper = false;
            }
        }
        previous = &offer;
        // The strict comparison keeps the first offer among those of equal length.
        if (months > longestMonths) {
            longestMonths = months;
            m.longest = i;
        }
    }
    std::vector<size_t> available;
    for (size_t i = 0; i < m.offers.size(); ++i) {
        if (!m.offers[i].restricted()) {
            available.push_back(i);
        }
    }
    if (!m.offers.empty()) {
        // Restricted offers are considered only when there is nothing else, so a tier whose offers
        // are all restricted still has a selection for the views to show.
        std::vector<size_t> pool = available;
        if (pool.empty()) {
            for (size_t i = 0; i < m.offers.size(); ++i) {
                pool.push_back(i);
            }
        }
        for (size_t i : pool) {
            // Plan and period must both match. If the remembered offer is now restricted while
            // others are available, it is not in the pool. With offers A month (restricted), A
            // quarter and B quarter, a choice of A month finds no match and the selection becomes
            // index 1, A quarter.
            if (choice.planId && m.offers[i].plan.id == *choice.planId &&
                m.offers[i].period == choice.period) {
                m.selected = i;
                break;
            }
        }
        if (!m.selected) {
            m.selected = available.empty() ? 0 : available.front();
        }
        // True only when no offer of the tier is available, since otherwise the pool held none
        // that is restricted.
        m.selectedRestricted = m.offers[*m.selected].restricted();
    }
    // Comparing with the first plan is enough, as equality with it makes all of them equal to each
    // other. A tier of one plan compares with itself and leaves the flag alone.
    for (const PlatformPlan& plan : tier.plans) {
        if (!sameBenefitsOf(plan, tier.plans.front())) {
            m.sameBenefits = false;
        }
    }
    return m;
}

QString storeTrafficCaption(const AppLocalizations& l10n, std::optional<int64_t> resetMethod) {
    // A missing method becomes -1 and so shares the neutral quota caption with codes that have no
    // case.
    switch (resetMethod.value_or(-1)) {
        case 0:
            return l10n.storeTrafficFirstDayMonth();
        case 1:
            return l10n.storeTrafficMonthly();
        case 2:
            return l10n.storeTrafficNever();
        case 3:
            return l10n.storeTrafficFirstDayYear();
        case 4:
            return l10n.storeTrafficYearly();
        case 5:
            return l10n.storeTrafficDaily();
        default:
            return l10n.storeTrafficQuota();
    }
}

// One month, or a period without months, has no separate monthly figure to show and gets the
// pay-monthly text. Longer periods show the rounded share: 2000 for a quarter is passed on as 667.
QString storeMonthlyNote(const AppLocalizations& l10n, const StoreOffer& offer) {
    const int months = offer.months().value_or(1);
    if (months <= 1) {
        return l10n.storePayMonthly();
    }
    return l10n.storeMonthlyEquivalent(
        formatStoreOrderPrice(storeMonthlyCents(offer.price(), months)));
}

// Width for the button beside the price, or nothing when the two do not fit in one row. The button
// wants its label plus both side paddings, but at least its minimum width; an exact fit is
// accepted. On an empty result the compact checkout puts the button below the price.
std::optional<double> storeCheckoutButtonWidth(double rowWidth, double priceWidth,
                                               double labelWidth) {
    const double room = rowWidth - kCheckoutSpacing - priceWidth;
    const double wanted = std::max(kCheckoutButtonMinWidth, labelWidth + 2 * kCheckoutButtonSide);
    if (wanted > room) {
        return std::nullopt;
    }
    return wanted;
}

// ---- views ----

namespace {

constexpr double kRestrictedOpacity = 0.45;

// Lays the text out as a paragraph and takes its natural one-line width. The style must be
// complete, with the inherited defaults merged in, or the result will not match the text as drawn.
double textWidth(const QString& text, const engine::TextStyle& style) {
    engine::Paragraph p(engine::TextSpan{text, {}, {}}, style, engine::ParagraphStyle{});
    // Rounded up: a fraction short of its width would ellipsize the label.
    return std::ceil(p.maxIntrinsicWidth());
}

using engine::make;
using engine::ViewPtr;
using T = StoreText;

const orlith::ColorScheme& schemeOf(engine::BuildContext& context) {
    return orlith::BuildContextExtension::colorScheme(context);
}

orlith::Color lineColor(engine::BuildContext& context) {
    return schemeOf(context).onSurface.withAlpha(0.12f);
}

// Falls back to 1 for a scale that is zero or negative, because callers divide widths by it.
double textScale(engine::BuildContext& context) {
    const double s = orlith::MediaQuery::textScaleOf(context);
    return s > 0 ? s : 1.0;
}

// Children are stretched to the column's full width, while its height stays that of its content.
engine::FlexConfig stretchColumn(double spacing) {
    engine::FlexConfig c =
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min, spacing);
    return c;
}

orlith::GlyphPtr infoGlyph() {
    // Built on the first call and shared by later ones. The shapes are a circle of radius 8.8
    // around (12, 12), the stem of the letter i from 11 down to 16.5, and its dot at 7.8.
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphCircle>(orlith::GlyphRole::body, false, 12, 12,
                                                        8.8),
            std::make_shared<const orlith::GlyphPolyline>(
                orlith::GlyphRole::detail, false,
                std::vector<orlith::GlyphVertex>{{12, 11, 0}, {12, 16.5, 0}}, false),
            std::make_shared<const orlith::GlyphCircle>(orlith::GlyphRole::detail, true, 12, 7.8,
                                                        0.9),
        });
    return g;
}

// One figure with its caption below. The unit is optional because a word such as the unlimited
// label stands without one.
ViewPtr metric(engine::BuildContext& context, QString value, std::optional<QString> unit,
               QString caption, bool compact) {
    std::vector<engine::TextSpan> spans;
    engine::TextStyle valueStyle = storeTextStyle(context, compact ? T::mobileMetric : T::metric,
                                                  {.muted = false, .strong = true});
    engine::TextSpan span{std::move(value), valueStyle, {}};
    if (unit) {
        // The unit is a child of the value's span and not a text of its own, so both stay on one
        // line and shrink together.
        span.children.push_back(
            engine::TextSpan{QStringLiteral(" ") + *unit, storeTextStyle(context, T::caption), {}});
    }
    engine::Text::Options o;
    o.maxLines = 1;
    // A word ("Без ограничений") shrinks to its column rather than losing its end.
    ViewPtr figure =
        make<engine::Align>(engine::Alignment::centerLeft(),
                            engine::scaleDownToFit(make<engine::Text>(std::move(span), o),
                                                   engine::Alignment::centerLeft()));
    return engine::column(
        {figure, simpleText(std::move(caption),
                            storeTextStyle(context, compact ? T::periodNote : T::caption,
                                           {.muted = true}))},
        stretchColumn(2));
}

}  // namespace

// The child is wrapped in a scope with the panel's level, so surfaces inside it take their colour
// relative to the panel and not to the page behind it.
ViewPtr storePanel(engine::BuildContext& context, double padding, ViewPtr child) {
    const orlith::SurfaceLevel level = orlith::SurfaceContext::raisedSurfaceLevel(context);
    orlith::Surface::Options o;
    o.color = orlith::SurfaceLevelExt::colorOf(level, schemeOf(context));
    o.shape = orlith::RoundedSuperellipseBorder{orlith::BorderSide::none(),
                                                orlith::BorderRadius::all(20)};
    return make<orlith::Surface>(
        o, make<orlith::SurfaceScope>(
               level, make<engine::Padding>(engine::EdgeInsets::all(padding), std::move(child))));
}

// With fewer than two tiers there is nothing to choose, and an empty box takes the selector's
// place. Otherwise the segments share the width equally.
ViewPtr StoreTierSelector::build(engine::BuildContext& context) const {
    if (tiers.size() < 2) {
        return make<engine::SizedBox>(0.0, 0.0);
    }
    const orlith::ColorScheme& scheme = schemeOf(context);
    std::vector<ViewPtr> segments;
    for (const Tier& tier : tiers) {
        const bool on = tier.id == selected;
        engine::TextStyle style = storeTextStyle(context, T::body, {.strong = on});
        style.color = orlith::toEngineColor(on ? scheme.onPrimary : scheme.onSurfaceVariant);
        orlith::PressSurfaceOptions o;
        o.color = on ? scheme.primary : orlith::colors::transparent;
        o.shape = orlith::AppShape::pill();
        o.minimum = engine::BoxConstraints(0, engine::kInfinity, 42, engine::kInfinity);
        o.padding = engine::EdgeInsets::symmetric(10, 8);
        o.selected = on;
        const int64_t id = tier.id;
        // The callback and the id are copied into the closure, which may run long after this build
        // has ended. A tap on the tier already selected is reported too, so the receiver must cope
        // with an unchanged id.
        o.onPressed = [onTap = onTap, id] {
            if (onTap) {
                onTap(id);
            }
        };
        segments.push_back(make<engine::Expanded>(make<orlith::PressSurface>(
            o, make<engine::Center>(simpleText(tier.name, style, 1, engine::TextAlign::center)),
            engine::valueKey(QStringLiteral("store-tier-") + QString::number(tier.id)))));
    }
    orlith::Surface::Options back;
    // One level above the surroundings, so the track of the pill stands out from the panel or page
    // it lies on.
    back.color = orlith::SurfaceLevelExt::colorOf(
        orlith::SurfaceLevelExt::raised(orlith::SurfaceContext::surfaceLevel(context)), scheme);
    back.shape = orlith::AppShape::pill();
    return make<orlith::Surface>(
        back,
        make<engine::Padding>(
            engine::EdgeInsets::all(3),
            engine::row(std::move(segments), engine::rowConfig(engine::MainAxisAlignment::start,
                                                               engine::CrossAxisAlignment::center,
                                                               engine::MainAxisSize::max, 4))));
}

// Stacks the optional tier selector, the optional title and the benefits in one panel. The compact
// form leaves the title out even when showTitle is set.
ViewPtr StorePlanBenefits::build(engine::BuildContext& context) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    std::vector<ViewPtr> rows;
    if (tierSelector) {
        rows.push_back(tierSelector);
    }
    if (showTitle && !compact) {
        std::vector<ViewPtr> title{
            simpleText(l10n.storeBenefitsTitle(titleName),
                       storeTextStyle(context, T::section, {.strong = true}))};
        if (sameBenefits) {
            title.push_back(simpleText(l10n.storeSameBenefits(),
                                       storeTextStyle(context, T::caption, {.muted = true})));
        }
        rows.push_back(engine::column(std::move(title), stretchColumn(2)));
    }
    // The three figures need both a traffic amount and a device count. If either is missing, the
    // plan's own benefit lines are listed instead. Speed is not required, as its absence has a
    // meaning of its own.
    if (plan.trafficGb && plan.maxDevices) {
        // Any count below 1 means no limit, and the figure is then a word without a unit. For
        // speed a missing value means the same.
        const bool unlimitedDevices = *plan.maxDevices < 1;
        const bool unlimitedSpeed = !plan.speedMbps || *plan.speedMbps < 1;
        std::vector<ViewPtr> metrics{
            metric(context, QString::number(*plan.trafficGb), QStringLiteral("GB"),
                   storeTrafficCaption(l10n, plan.trafficReset), compact),
            metric(context,
                   unlimitedDevices ? l10n.platformDeviceUnlimited()
                                    : QString::number(*plan.maxDevices),
                   unlimitedDevices ? std::nullopt : std::optional(l10n.storeDeviceUnit()),
                   l10n.storeDevicesCaption(), compact),
            metric(context,
                   unlimitedSpeed ? l10n.storeUnlimitedSpeed() : QString::number(*plan.speedMbps),
                   unlimitedSpeed ? std::nullopt : std::optional(QStringLiteral("Mbps")),
                   l10n.storeSpeedCaption(), compact),
        };
        const orlith::Color line = lineColor(context);
        // The choice between row and column needs the real width, known only at layout. The
        // closure holds its own copies of the figures because it runs after this build has
        // returned.
        rows.push_back(make<engine::LayoutBuilder>(
            [metrics, line](engine::BuildContext& c, const engine::BoxConstraints& box) -> ViewPtr {
                // Dividing by the text scale makes larger text reach the stacked form sooner: a
                // box 300 wide is a row at scale 1, but at scale 1.5 it counts as 200 and becomes
                // a column.
                if (box.maxWidth / textScale(c) < 240) {
                    return engine::column(metrics, stretchColumn(12));
                }
                std::vector<ViewPtr> cells;
                for (size_t i = 0; i < metrics.size(); ++i) {
                    if (i > 0) {
                        cells.push_back(make<engine::SizedBox>(
                            1.0, 44.0, make<engine::ColoredBox>(orlith::toEngineColor(line))));
                    }
                    // The first cell has no left inset, so its text lines up with the title above;
                    // the others keep 14 clear of their divider.
                    cells.push_back(make<engine::Expanded>(make<engine::Padding>(
                        engine::EdgeInsets{i == 0 ? 0.0 : 14.0, 0, 6, 0}, metrics[i])));
                }
                return engine::row(std::move(cells),
                                   engine::rowConfig(engine::MainAxisAlignment::start,
                                                     engine::CrossAxisAlignment::center));
            }));
    } else {
        std::vector<ViewPtr> lines;
        for (const std::string& b : plan.benefits) {
            lines.push_back(
                simpleText(QString::fromStdString(b), storeTextStyle(context, T::body)));
        }
        rows.push_back(engine::column(std::move(lines), stretchColumn(5)));
    }
    return storePanel(context, compact ? 14 : 18,
                      engine::column(std::move(rows), stretchColumn(14)));
}

// Draws one offer as a pressable row: radio mark, period with badge, an info button when
// restricted, and the price at the end.
ViewPtr StorePeriodChoice::build(engine::BuildContext& context) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = schemeOf(context);
    // Same rule as StorePlanListModel::marked, so a restricted offer is never drawn as chosen,
    // even if the flags call it selected.
    const bool marked = flags.selected && !flags.restricted;
    const orlith::Color raised = orlith::SurfaceLevelExt::colorOf(
        orlith::SurfaceContext::raisedSurfaceLevel(context), scheme);

    // The radio mark.
    engine::BoxDecoration ring;
    ring.shape = engine::BoxShape::circle;
    ring.border = engine::BorderSide{
        orlith::toEngineColor(marked ? scheme.primary : scheme.onSurfaceVariant), 1.6};
    // Stays null for an unmarked offer, which leaves the ring empty.
    ViewPtr dot;
    if (marked) {
        engine::BoxDecoration fill;
        fill.shape = engine::BoxShape::circle;
        fill.color = orlith::toEngineColor(scheme.primary);
        dot = make<engine::Center>(
            make<engine::SizedBox>(8.0, 8.0, make<engine::DecoratedBox>(fill)));
    }
    ViewPtr mark = make<engine::SizedBox>(17.0, 17.0, make<engine::DecoratedBox>(ring, dot),
                                          engine::valueKey("store-radio-mark"));

    std::vector<ViewPtr> title{
        make<engine::Flexible>(simpleText(PlatformPlanPeriodL10n::label(offer.period),
                                          storeTextStyle(context, T::body, {.strong = true}), 1))};
    std::optional<QString> badgeText;
    if (flags.recommended) {
        badgeText = l10n.storeBestValue();
    } else if (offer.period == PlatformPlanPeriod::quarter) {
        badgeText = l10n.storeMostPopular();
    }
    if (badgeText) {
        engine::TextStyle s = storeTextStyle(context, T::tag, {.strong = true});
        s.color = orlith::toEngineColor(flags.recommended ? scheme.onPrimary : scheme.primary);
        orlith::Surface::Options pill;
        pill.color = flags.recommended ? scheme.primary : scheme.primary.withAlpha(0.12f);
        pill.shape = orlith::AppShape::pill();
        title.push_back(
            make<orlith::Surface>(pill, make<engine::Padding>(engine::EdgeInsets::symmetric(7, 1),
                                                              simpleText(*badgeText, s, 1))));
    }
    std::vector<ViewPtr> name{engine::row(
        std::move(title),
        engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center,
                          engine::MainAxisSize::max, 6))};
    if (flags.showPlanName) {
        name.push_back(simpleText(QString::fromStdString(offer.plan.name),
                                  storeTextStyle(context, T::caption, {.muted = true}), 1));
    }
    // A restricted period reads as out of reach; its info button stays at full strength.
    auto dimmed = [restricted = flags.restricted](ViewPtr v) -> ViewPtr {
        // Applied to the mark, the name and the price one by one. A single wrapper round the row
        // would fade the info button as well.
        return restricted ? make<engine::Opacity>(kRestrictedOpacity, std::move(v)) : v;
    };
    std::vector<ViewPtr> items{
        dimmed(mark),
        make<engine::Expanded>(dimmed(engine::column(std::move(name), stretchColumn(1))))};
    if (flags.restricted) {
        orlith::GlyphIcon::Options g;
        g.size = 18;
        g.color = scheme.onSurfaceVariant;
        orlith::IconButton::Options b;
        b.icon = make<orlith::GlyphIcon>(infoGlyph(), g);
        b.tooltip = l10n.storeRestricted();
        b.onPressed = [&context] {
            const AppLocalizations t = AppLocalizations::of(context);
            // An optional that holds an empty list, which is not the same argument as no list at
            // all.
            const std::optional<std::vector<ViewPtr>> actions(std::in_place);
            orlith::showFloatingDialog(
                make<orlith::AlertDialog>(
                    t.storeSelectPeriod(),
                    simpleText(t.storeRestricted(), storeTextStyle(context, T::body)), actions),
                context)
                .detach();
        };
        items.push_back(make<orlith::IconButton>(b, engine::valueKey("store-restricted-info")));
    }
    engine::FlexConfig priceColumn =
        engine::columnConfig(engine::MainAxisAlignment::center, engine::CrossAxisAlignment::end,
                             engine::MainAxisSize::min, 0);
    items.push_back(dimmed(
        engine::column({simpleText(QString::fromStdString(formatPlatformPrice(offer.price())),
                                   storeTextStyle(context, T::price, {.strong = true}), 1),
                        simpleText(storeMonthlyNote(l10n, offer),
                                   storeTextStyle(context, T::periodNote, {.muted = true}), 1)},
                       priceColumn)));

    orlith::PressSurfaceOptions o;
    // The tint is blended onto the raised colour to give one fill, so the row does not depend on
    // what lies behind it.
    o.color = marked ? orlith::alphaBlend(scheme.primary.withAlpha(0.07f), raised) : raised;
    // The press surface draws its own side; one in the shape would be dropped.
    o.shape = orlith::RoundedSuperellipseBorder{orlith::BorderSide::none(),
                                                orlith::BorderRadius::all(16)};
    o.side = orlith::BorderSide{marked ? scheme.primary : lineColor(context), marked ? 1.5 : 1.0};
    o.minimum =
        engine::BoxConstraints(0, engine::kInfinity, flags.compact ? 67 : 73, engine::kInfinity);
    o.padding = engine::EdgeInsets::symmetric(14, 10);
    o.selected = marked;
    // Beside being disabled, a restricted row gets no press handler; its info button has its own
    // and explains the restriction.
    o.disabled = flags.restricted;
    if (!flags.restricted) {
        o.onPressed = onTap;
    }
    return make<orlith::PressSurface>(
        o, engine::row(std::move(items), engine::rowConfig(engine::MainAxisAlignment::start,
                                                           engine::CrossAxisAlignment::center,
                                                           engine::MainAxisSize::max, 12)));
}

ViewPtr StoreCycleHeading::build(engine::BuildContext& context) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    std::vector<ViewPtr> rows{
        simpleText(l10n.storeChooseCycle(), storeTextStyle(context, T::section, {.strong = true}))};
    if (showNote) {
        rows.push_back(simpleText(l10n.storeLongerCheaper(),
                                  storeTextStyle(context, T::caption, {.muted = true})));
    }
    return engine::column(std::move(rows), stretchColumn(2));
}

// Has two forms over the same price block and button: a bar with just those two when compact,
// otherwise a summary panel that also names plan and period and ends with the purchase notice.
ViewPtr StoreCheckout::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    const SimpleAccountPresentation account = watchSimpleAccount(ref);
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = schemeOf(context);
    const QString periodName = PlatformPlanPeriodL10n::label(offer.period);
    const auto& sub = account.state().subscription;
    const SimpleAccountStatus status = account.status();
    // Renewing needs a subscription to this very plan that is paid or expired. A paid subscription
    // to another plan still reads as buying. Only the label depends on this: the button calls
    // onBuy either way.
    const bool renew =
        sub && sub->planId == offer.plan.id &&
        (status == SimpleAccountStatus::paid || status == SimpleAccountStatus::expired);

    engine::TextStyle total =
        storeTextStyle(context, compact ? T::mobileTotal : T::total, {.strong = true});
    total.letterSpacing = -1;
    engine::SemanticsConfiguration live;
    // Caption and amount are joined into one semantics node, so they are announced together and
    // not as two separate items.
    live.mergesDescendants = true;
    ViewPtr priceBlock = make<engine::Semantics>(
        live,
        engine::column(
            {simpleText(l10n.storePlanTotal() + QStringLiteral(" · ") + periodName,
                        storeTextStyle(context, compact ? T::small : T::caption, {.muted = true}),
                        1),
             simpleText(QString::fromStdString(formatPlatformPrice(offer.price())), total, 1)},
            stretchColumn(0)));

    // The button's foreground colours the label, also while disabled.
    engine::TextStyle buttonText = storeTextStyle(context, T::body, {.strong = true});
    buttonText.color.reset();
    orlith::LabelButtonOptions b;
    // Passed on as it is; when buying is not allowed the button gets the empty callback.
    b.onTap = onBuy;
    orlith::ButtonStyle::From bs;
    bs.minimumSize = engine::Size(0, 45);
    bs.backgroundColor = scheme.primary;
    bs.foregroundColor = scheme.onPrimary;
    bs.padding = engine::EdgeInsets::symmetric(kCheckoutButtonSide, 0);
    b.style = orlith::ButtonStyle::from(bs);
    const QString buttonLabel = renew ? l10n.simpleStoreRenew() : l10n.storeBuyNow();
    ViewPtr button = make<orlith::FilledButton>(
        b, simpleText(buttonLabel, buttonText, 1, engine::TextAlign::center),
        engine::valueKey("store-checkout"));

    if (compact) {
        const engine::Color barColor = orlith::toEngineColor(
            orlith::SurfaceLevelExt::colorOf(orlith::SurfaceLevel::page, scheme));
        const engine::Color hairline = orlith::toEngineColor(lineColor(context));
        const double bottom = orlith::BuildContextExtension::bottomInset(context);
        const QString price = QString::fromStdString(formatPlatformPrice(offer.price()));
        // The bottom inset is added to the padding inside the coloured box, so the bar's colour
        // reaches the screen edge while its content stays above the inset.
        ViewPtr barContent = make<engine::Padding>(
            engine::EdgeInsets{18, 10, 18, 10 + bottom},
            make<engine::LayoutBuilder>([priceBlock, button, price, total, buttonLabel, buttonText](
                                            engine::BuildContext& c,
                                            const engine::BoxConstraints& box) -> ViewPtr {
                // Both texts are measured in the inherited style merged with their own, as they
                // are drawn. The total style already carries its letter spacing of -1, so the
                // measured amount is as tight as the visible one.
                const engine::TextStyle base = engine::DefaultTextStyle::of(c);
                const std::optional<double> width =
                    box.maxWidth / textScale(c) >= 260
                        ? storeCheckoutButtonWidth(box.maxWidth,
                                                   textWidth(price, base.merge(total)),
                                                   textWidth(buttonLabel, base.merge(buttonText)))
                        : std::nullopt;
                // Side by side needs two things: at least 260 of width after dividing by the text
                // scale, and room for the measured price and button. At scale 1.5 the first asks
                // for 390. Failing either, the button goes below and takes the full width.
                if (width) {
                    return engine::row(
                        {make<engine::Expanded>(priceBlock),
                         make<engine::SizedBox>(*width, std::nullopt, button)},
                        engine::rowConfig(engine::MainAxisAlignment::start,
                                          engine::CrossAxisAlignment::center,
                                          engine::MainAxisSize::max, kCheckoutSpacing));
                }
                return engine::column({priceBlock, button}, stretchColumn(8));
            }));
        return make<engine::ColoredBox>(
            barColor, engine::column({make<engine::SizedBox>(std::nullopt, 1.0,
                                                             make<engine::ColoredBox>(hairline)),
                                      std::move(barContent)},
                                     stretchColumn(0)));
    }

    std::vector<ViewPtr> rows{simpleText(l10n.storeOrderSummary(),
                                         storeTextStyle(context, T::section, {.strong = true}))};
    // A period without months shows its name alone, and the line with the number of subscription
    // months is left out below.
    const std::optional<int> months = offer.months();
    const QString periodText = months ? l10n.storePeriodMonths(periodName, *months) : periodName;
    rows.push_back(engine::row(
        {make<engine::Flexible>(
             simpleText(planName, storeTextStyle(context, T::caption, {.muted = true}), 1)),
         make<engine::Flexible>(simpleText(periodText, storeTextStyle(context, T::caption), 1,
                                           engine::TextAlign::end))},
        engine::rowConfig(engine::MainAxisAlignment::spaceBetween,
                          engine::CrossAxisAlignment::center, engine::MainAxisSize::max, 8)));
    rows.push_back(priceBlock);
    if (months) {
        rows.push_back(simpleText(l10n.storeSubscriptionMonths(*months),
                                  storeTextStyle(context, T::caption, {.muted = true})));
    }
    rows.push_back(button);
    rows.push_back(simpleText(
        account.signedIn() ? l10n.platformPurchaseSyncNotice() : l10n.simpleGuestPurchaseNotice(),
        storeTextStyle(context, T::small, {.muted = true}), {}, engine::TextAlign::center));
    return storePanel(context, 18, engine::column(std::move(rows), stretchColumn(10)));
}

}  // namespace velquin
