#pragma once
// The Store's plan list worked out from the plans on sale: tiers, the billing-period offers of
// a tier, their marks and the selected offer; and the views it is drawn with (tier selector,
// benefits panel, period choice, cycle heading, checkout).

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/common/platform_plan_records.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

class AppLocalizations;

// 1, 3, 6, 12, 24, 36; none for one-time and traffic reset.
std::optional<int> storePeriodMonths(PlatformPlanPeriod period);

struct StoreOffer {
    PlatformPlan plan;
    PlatformPlanPeriod period = PlatformPlanPeriod::month;
    std::optional<int> months() const { return storePeriodMonths(period); }
    int64_t price() const;
    bool restricted() const { return plan.restrictions.count(period) > 0; }
};

struct StoreTier {
    int64_t id = 0;
    QString name;
    std::vector<PlatformPlan> plans;
};

// The plans on sale grouped by id, in the order of first appearance.
std::vector<StoreTier> storeTiersOf(const PlatformPlanList& plans);
// Month to two years, each period over the tier's plans in order; three years, one-time and
// traffic reset are never choices.
std::vector<StoreOffer> storeOffersOf(const StoreTier& tier);

// The monthly price in cents, halves rounded up.
int64_t storeMonthlyCents(int64_t priceCents, int months);

enum class StoreOfferBadge { none, bestValue, mostPopular };

// What the user chose; the selection falls back to the first available offer.
struct StoreChoice {
    std::optional<int64_t> tierId;
    bool tierChosen = false;
    std::optional<int64_t> planId;
    std::optional<PlatformPlanPeriod> period;

    void chooseTier(int64_t id) {
        tierId = id;
        tierChosen = true;
        planId.reset();
    }
};

struct StorePlanListModel {
    std::vector<StoreTier> tiers;
    std::optional<size_t> tier;  // index into tiers; none without a tier
    std::vector<StoreOffer> offers;
    std::map<PlatformPlanPeriod, int> periodCounts;
    std::optional<size_t> longest;
    bool longerIsCheaper = true;
    std::optional<size_t> selected;  // none without offers
    bool selectedRestricted = false;
    bool sameBenefits = true;

    const StoreTier* currentTier() const { return tier ? &tiers[*tier] : nullptr; }
    const StoreOffer* selectedOffer() const { return selected ? &offers[*selected] : nullptr; }
    bool marked(size_t i) const;
    bool showPlanName(size_t i) const;
    bool recommended(size_t i) const;
    StoreOfferBadge badge(size_t i) const;
    // The note shows only with more than one offer.
    bool showLongerCheaperNote() const { return longerIsCheaper && offers.size() > 1; }
};

StorePlanListModel storePlanListOf(const PlatformPlanList& plans, const StoreChoice& choice);

// The caption of the traffic metric by the plan's reset method.
QString storeTrafficCaption(const AppLocalizations& l10n, std::optional<int64_t> resetMethod);
// "Pay monthly" for one month, else "About ¥x.yz/month".
QString storeMonthlyNote(const AppLocalizations& l10n, const StoreOffer& offer);

// One equal-width segment per tier; the selected one filled with primary.
class StoreTierSelector final : public engine::StatelessView {
public:
    struct Tier {
        int64_t id;
        QString name;
    };
    StoreTierSelector(std::vector<Tier> tiers, int64_t selected, std::function<void(int64_t)> onTap,
                      engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          tiers(std::move(tiers)),
          selected(selected),
          onTap(std::move(onTap)) {}
    std::vector<Tier> tiers;
    int64_t selected;
    std::function<void(int64_t)> onTap;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

class StorePlanBenefits final : public engine::StatelessView {
public:
    StorePlanBenefits(PlatformPlan plan, QString titleName, bool sameBenefits, bool compact,
                      engine::ViewPtr tierSelector, bool showTitle, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          plan(std::move(plan)),
          titleName(std::move(titleName)),
          sameBenefits(sameBenefits),
          compact(compact),
          tierSelector(std::move(tierSelector)),
          showTitle(showTitle) {}
    PlatformPlan plan;
    QString titleName;
    bool sameBenefits;
    bool compact;
    engine::ViewPtr tierSelector;
    bool showTitle;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

class StorePeriodChoice final : public engine::StatelessView {
public:
    struct Flags {
        bool selected = false;
        bool showPlanName = false;
        bool compact = false;
        bool recommended = false;
        bool restricted = false;
    };
    StorePeriodChoice(StoreOffer offer, Flags flags, std::function<void()> onTap,
                      engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          offer(std::move(offer)),
          flags(flags),
          onTap(std::move(onTap)) {}
    StoreOffer offer;
    Flags flags;
    std::function<void()> onTap;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

class StoreCycleHeading final : public engine::StatelessView {
public:
    explicit StoreCycleHeading(bool showNote, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), showNote(showNote) {}
    bool showNote;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The price block and "Buy now" or "Renew": a bar when compact, a summary panel when wide.
class StoreCheckout final : public reactive::ConsumerView {
public:
    StoreCheckout(StoreOffer offer, QString planName, bool compact, std::function<void()> onBuy,
                  engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)),
          offer(std::move(offer)),
          planName(std::move(planName)),
          compact(compact),
          onBuy(std::move(onBuy)) {}
    StoreOffer offer;
    QString planName;
    bool compact;
    std::function<void()> onBuy;  // none: disabled
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

// The compact checkout bar's button beside the price: as wide as its label needs, at least
// 136; none when that does not fit beside the price (the bar then stacks them).
inline constexpr double kCheckoutSpacing = 12;
inline constexpr double kCheckoutButtonSide = 16;
inline constexpr double kCheckoutButtonMinWidth = 136;
std::optional<double> storeCheckoutButtonWidth(double rowWidth, double priceWidth,
                                               double labelWidth);

// A raised panel with rounded corners that raises the surface level of its content.
engine::ViewPtr storePanel(engine::BuildContext& context, double padding, engine::ViewPtr child);

}  // namespace velquin
