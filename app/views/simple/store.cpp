/*
 * Runs the plan shop, from loading the plans to opening the payment page. StoreState reloads the
 * plans on entry and turns their state into a message, a spinner or a StorePlanList. PlanListState
 * combines those plans with the user's choice into a fresh model on each build and lays it out for
 * narrow or wide windows. A purchase goes back up through onBuy to StoreState::buy and on to
 * buyRoad, which asks for a login before it pushes the payment page. Work that finishes later
 * checks a shared alive flag before touching a state that may be gone.
 */
#include "app/views/simple/store.h"

#include <memory>

#include "app/common/util/function.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/app.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_plans.h"
#include "app/providers/platform_purchase.h"
#include "app/providers/platform_session.h"
#include "app/ui/inline_message.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/platform_login.h"
#include "app/views/simple/store_layout.h"
#include "app/views/simple/store_text.h"
#include "app/views/simple/style.h"
#include "app/views/store/orders.h"
#include "app/views/store/payment.h"
#include "app/views/store/payment_layout.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/icons/glyph.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/page_transition.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

namespace {

// Callers divide by the result, so a scale of zero or less is replaced by 1.
double textScale(engine::BuildContext& context) {
    const double s = orlith::MediaQuery::textScaleOf(context);
    return s > 0 ? s : 1.0;
}

engine::FlexConfig stretchColumn(double spacing) {
    return engine::columnConfig(engine::MainAxisAlignment::start,
                                engine::CrossAxisAlignment::stretch, engine::MainAxisSize::min,
                                spacing);
}

// The insets are placed inside the scroll view, so they scroll away with the content and don't
// shrink the viewport.
ViewPtr scrolling(engine::EdgeInsets insets, ViewPtr content) {
    return make<engine::CustomScrollView>(std::vector<ViewPtr>{
        make<engine::SliverPadding>(insets, make<engine::SliverToBoxAdapter>(std::move(content)))});
}

// maxWidth is only an upper limit: a narrower window gives the child what it has, a wider one
// centres it. The height is left unbounded.
ViewPtr topCentre(double maxWidth, ViewPtr child) {
    return make<engine::Align>(
        engine::Alignment::topCenter(),
        make<engine::ConstrainedBox>(engine::BoxConstraints(0, maxWidth, 0, engine::kInfinity),
                                     std::move(child)));
}

// The app bar's inset is added to the top because content scrolls beneath the bar. With an inset
// of 56, a compact page gets 64 above, 16 at the sides and 20 below; a wide one gets 74, 32 and
// 32.
engine::EdgeInsets pageInsets(engine::BuildContext& context, bool compact) {
    const double top = orlith::BuildContextExtension::appBarInset(context);
    const double side = compact ? 16 : 32;
    return {side, top + (compact ? 8.0 : 18.0), side, compact ? 20.0 : 32.0};
}

// Both hands meet at the circle's centre, (12, 12), so the three points and the circle have to be
// moved together.
const orlith::GlyphPtr& clockGlyph() {
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphCircle>(orlith::GlyphRole::body, false, 12, 12,
                                                        8.8),
            std::make_shared<const orlith::GlyphPolyline>(
                orlith::GlyphRole::detail, false,
                std::vector<orlith::GlyphVertex>{{12, 7.2, 0}, {12, 12, 0.6}, {15.4, 14, 0}},
                false),
        });
    return g;
}

// A message, spinner or error in the page's scrolling frame.
ViewPtr placeholder(ViewPtr child) {
    // The child is captured by value because the builder runs after this function has returned,
    // and again when the constraints change. The compact flag picks nothing but the insets here.
    return make<engine::LayoutBuilder>(
        [child](engine::BuildContext& c, const engine::BoxConstraints& box) -> ViewPtr {
            const bool compact = box.maxWidth < StorePlanList::kCompactWidth;
            return scrolling(pageInsets(c, compact), topCentre(StorePlanList::kMaxWidth, child));
        });
}

// Signs a guest in first; goes on only while the Store is shown and a session exists.
base::Task<void> buyRoad(engine::BuildContext* context, reactive::ViewRef* ref,
                         std::shared_ptr<bool> alive, PlatformPlan plan,
                         PlatformPlanPeriod period) {
    // The page may be closed while the login is pending, so alive is tested after the wait and
    // before context is used again. The flag, the plan and the period are held by value in the
    // coroutine and last across the wait.
    const bool signedIn = co_await ensurePlatformLogin(*context, *ref);
    if (!signedIn || !*alive) {
        co_return;
    }
    co_await orlith::BaseNavigator::push(*context, make<StorePaymentPage>(std::move(plan), period));
}

// Makes no login check itself; StoreState hands it to runPlatformLoginAction for that.
base::Task<void> pushOrders(engine::BuildContext* context) {
    co_await orlith::BaseNavigator::push(*context, make<StoreOrdersPage>());
}

}  // namespace

// ---- plan list ----

namespace {

// Holds what the user picked and derives the rest. Neither the model nor the views built from it
// are stored, so a reloaded plan list is matched against the same choice on the next build.
class PlanListState final : public engine::State<StorePlanList> {
public:
    // A request can be there when the list first appears or arrive while it is on screen, so both
    // hooks look for one. Each runs ahead of the build, so no setState is needed.
    void initState() override { takeRequest(); }
    void didUpdateView(const StorePlanList&) override { takeRequest(); }
    void dispose() override { *alive_ = false; }

    ViewPtr build(engine::BuildContext&) override {
        return make<engine::LayoutBuilder>(
            [this](engine::BuildContext& c, const engine::BoxConstraints& box) -> ViewPtr {
                // The width is measured in units of the text size: 900 at a text scale of 1.5
                // counts as 600, so large text switches to the compact layout earlier.
                return content(c, box.maxWidth / textScale(c) < StorePlanList::kCompactWidth);
            });
    }

private:
    void takeRequest() {
        if (!view().requestedPlanId) {
            return;
        }
        choice_.chooseTier(*view().requestedPlanId);
        // Clearing sets the provider that StoreState::body watches, so it waits for the end of the
        // frame instead of changing it during a build. It is needed because a request left in
        // place would be applied again on the next update and override a tier the user has since
        // tapped. The callback holds its own copies of the flag and the function.
        runAfterFrame([alive = alive_, clear = view().clearRequest] {
            if (*alive && clear) {
                clear();
            }
        });
    }

    ViewPtr content(engine::BuildContext& context, bool compact) {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const StorePlanListModel m = storePlanListOf(view().plans, choice_);
        const StoreTier* tier = m.currentTier();
        if (!tier) {
            return placeholder(
                make<InlineMessage>(l10n.storeNoPlans(), orlith::BannerLevel::error));
        }
        ViewPtr selector;
        // With a single tier there is nothing to choose, and selector stays null; the layouts
        // below allow for that.
        if (m.tiers.size() >= 2) {
            std::vector<StoreTierSelector::Tier> tiers;
            for (const StoreTier& t : m.tiers) {
                tiers.push_back({t.id, t.name});
            }
            selector = make<StoreTierSelector>(std::move(tiers), tier->id, [this](int64_t id) {
                choice_.chooseTier(id);
                setState();
            });
        }
        const StoreOffer* selected = m.selectedOffer();
        // The selector is kept above the message so that the user can still leave a tier without
        // offers.
        if (!selected) {
            std::vector<ViewPtr> rows;
            if (selector) {
                rows.push_back(selector);
            }
            rows.push_back(make<InlineMessage>(l10n.storeNoPlans(), orlith::BannerLevel::error));
            return placeholder(engine::column(std::move(rows), stretchColumn(14)));
        }

        // buy stays empty when there is no handler or the selected offer is restricted, and is
        // passed to StoreCheckout that way. The closure copies plan and period because the model
        // ends with this call.
        std::function<void()> buy;
        if (view().onBuy && !m.selectedRestricted) {
            buy = [onBuy = view().onBuy, plan = selected->plan, period = selected->period] {
                onBuy(plan, period);
            };
        }
        ViewPtr resetButton;
        // A traffic reset is sold through its own button, not as one of the period choices. It
        // appears when the selected plan has a price for it, and goes straight to onBuy without
        // changing choice_.
        if (selected->plan.prices.count(PlatformPlanPeriod::resetTraffic) && view().onBuy) {
            orlith::LabelButtonOptions o;
            o.onTap = [onBuy = view().onBuy, plan = selected->plan] {
                onBuy(plan, PlatformPlanPeriod::resetTraffic);
            };
            resetButton = make<engine::Align>(
                engine::Alignment::centerLeft(),
                make<orlith::TextButton>(o, make<engine::Text>(l10n.storePeriodResetTraffic()),
                                         engine::valueKey("store-reset-traffic")));
        }

        std::vector<ViewPtr> choices;
        for (size_t i = 0; i < m.offers.size(); ++i) {
            const StoreOffer& offer = m.offers[i];
            StorePeriodChoice::Flags f;
            f.selected = m.selected == i;
            f.showPlanName = m.showPlanName(i);
            f.compact = compact;
            f.recommended = m.recommended(i);
            f.restricted = offer.restricted();
            // Copied out because offer refers into the local model, which is gone by the time the
            // choice is tapped.
            const int64_t planId = offer.plan.id;
            const PlatformPlanPeriod period = offer.period;
            choices.push_back(make<StorePeriodChoice>(
                offer, f,
                [this, planId, period] {
                    // An offer is identified by plan and period together, so both are set before
                    // the rebuild; the key below combines the same two values.
                    choice_.planId = planId;
                    choice_.period = period;
                    setState();
                },
                engine::valueKey(QString::fromStdString("store-offer-" + std::to_string(planId) +
                                                        "-" + priceKey(period)))));
        }

        const QString planName = QString::fromStdString(selected->plan.name);
        if (compact) {
            std::vector<ViewPtr> rows{make<StorePlanBenefits>(
                selected->plan, tier->name, m.sameBenefits, true, selector, false)};
            if (resetButton) {
                rows.push_back(resetButton);
            }
            rows.push_back(engine::column(std::move(choices), stretchColumn(10)));
            // Only the upper part scrolls. The checkout sits outside the scroll view and so stays
            // visible at the bottom however long the list of offers is.
            return engine::column(
                {make<engine::Expanded>(
                     scrolling(pageInsets(context, true),
                               topCentre(StorePlanList::kMaxWidth,
                                         engine::column(std::move(rows), stretchColumn(14))))),
                 make<StoreCheckout>(*selected, planName, true, buy)},
                stretchColumn(0));
        }

        std::vector<ViewPtr> rows;
        if (selector) {
            rows.push_back(selector);
        }
        // The selector has its own row in this layout, so null is passed here, where the compact
        // layout hands it to the benefits view.
        rows.push_back(make<StorePlanBenefits>(selected->plan, tier->name, m.sameBenefits, false,
                                               nullptr, true));
        if (resetButton) {
            rows.push_back(resetButton);
        }
        // Inserted only after the loop, whose index i has to match m.offers; the compact layout
        // has no such heading.
        choices.insert(choices.begin(), make<StoreCycleHeading>(m.showLongerCheaperNote()));
        engine::FlexConfig r =
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start,
                              engine::MainAxisSize::max, 20);
        // The choices and the checkout share the width 100 to 73 once the gap of 20 is taken off:
        // a row of 885 leaves 865, split into 500 and 365.
        rows.push_back(engine::row(
            {make<engine::Expanded>(engine::column(std::move(choices), stretchColumn(10)), 100),
             make<engine::Expanded>(make<StoreCheckout>(*selected, planName, false, buy), 73)},
            r));
        return scrolling(pageInsets(context, false),
                         topCentre(StorePlanList::kMaxWidth,
                                   engine::column(std::move(rows), stretchColumn(16))));
    }

    // Survives rebuilds and new plan lists for as long as this state lives; storePlanListOf reads
    // it on each build.
    StoreChoice choice_;
    // Shared with the callback that runs after the frame, so the flag can still be read once the
    // state is destroyed.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ---- the page ----

class StoreState final : public reactive::ConsumerState<SimpleStoreView> {
public:
    void initState() override {
        reactive::ViewRef& r = ref();
        // Reloads on arrival from another page, and also when there is no earlier label, as an
        // empty optional differs from simpleStore. A repeated simpleStore does nothing.
        r.listen<PageLabel>(currentPageLabelProvider, [this](const std::optional<PageLabel>& before,
                                                             const PageLabel& now) {
            if (now == PageLabel::simpleStore && before != PageLabel::simpleStore) {
                refresh();
            }
        });
        // Covers the first showing, where the page label may not change any more. If a load is
        // already running, no second one is started.
        if (!r.read(platformPlansProvider).isLoading()) {
            runAfterFrame([alive = alive_, this] {
                // alive must be tested first: this may already be destroyed, and mounted() would
                // then be called on a dead object.
                if (*alive && mounted()) {
                    refresh();
                }
            });
        }
    }
    void dispose() override {
        *alive_ = false;
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        Scaffold::Options o;
        orlith::IconButtonData orders;
        orders.glyph = clockGlyph();
        orders.tooltip = l10n.storeOrders();
        orders.onPressed = std::make_shared<const std::function<void()>>([this] {
            engine::BuildContext* c = &this->context();
            // detach lets the login and the orders page run on after the press handler has
            // returned.
            runPlatformLoginAction(*c, this->ref(), [c] { return pushOrders(c); }).detach();
        });
        o.actions.push_back(std::move(orders));
        SimpleTextOptions title;
        title.strong = true;
        o.titleView = storeText(l10n.simpleStore(),
                                simpleTextStyleOf(context, SimpleTextStyle::pageTitle, title));
        return make<Scaffold>(body(context, ref, l10n), l10n.simpleStore(), std::move(o));
    }

private:
    // Without a configured platform no request is sent; body shows a message in that case.
    void refresh() {
        if (!ref().read(platformConfiguredProvider)) {
            return;
        }
        ref().notifier(platformPlansProvider).reload().detach();
    }

    void buy(const PlatformPlan& plan, PlatformPlanPeriod period) {
        // mounted() comes first because ref() is used right after it.
        if (!mounted() || !ref().read(platformConfiguredProvider)) {
            return;
        }
        buyRoad(&context(), &ref(), alive_, plan, period).detach();
    }

    // Checks the states in order: not configured, plans present, error, still loading. Plans come
    // before the error, so a list that is still held after a failed reload, or during a new one,
    // stays on screen.
    ViewPtr body(engine::BuildContext&, reactive::ViewRef& ref, const AppLocalizations& l10n) {
        if (!ref.watch(platformConfiguredProvider)) {
            return placeholder(
                make<InlineMessage>(l10n.platformNotConfigured(), orlith::BannerLevel::error));
        }
        const reactive::AsyncValue<PlatformPlanList>& plans = ref.watch(platformPlansProvider);
        if (plans.valueOrNull()) {
            // The plans not on sale are left out in a copy, and the provider's list stays
            // untouched. If none remain, the empty list is still passed on.
            PlatformPlanList onSale;
            for (const PlatformPlan& p : *plans.valueOrNull()) {
                if (p.onSale) {
                    onSale.push_back(p);
                }
            }
            const std::optional<int64_t> request = ref.watch(storePlanRequestProvider);
            return make<StorePlanList>(
                std::move(onSale),
                [this](const PlatformPlan& plan, PlatformPlanPeriod period) { buy(plan, period); },
                request,
                [this] {
                    if (mounted()) {
                        // Written as this->ref() because the parameter ref hides the method of
                        // that name. Setting nullopt rebuilds the list without a request.
                        this->ref().notifier(storePlanRequestProvider).setState(std::nullopt);
                    }
                },
                engine::valueKey("store-plan-list"));
        }
        if (plans.hasError()) {
            orlith::LabelButtonOptions retry;
            PlatformPlans* notifier = &ref.notifier(platformPlansProvider);
            // Reloads directly, without the check in refresh(), as this branch is reached only
            // when the platform is configured.
            retry.onTap = [notifier] { notifier->reload().detach(); };
            return placeholder(
                engine::column({make<InlineMessage>(platformErrorText(plans.errorOrNull()),
                                                    orlith::BannerLevel::error),
                                make<orlith::FilledButton>(retry, make<engine::Text>(l10n.retry()),
                                                           engine::valueKey("store-retry"))},
                               stretchColumn(12)));
        }
        return placeholder(make<engine::Center>(make<orlith::ActivityIndicator>()));
    }

    // Set to false in dispose; buyRoad and the callback from initState hold copies of the pointer
    // and test it before they go on.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

// Defined down here because make_shared needs the complete state class, which is declared above in
// the unnamed namespace.
std::shared_ptr<engine::StateBase> SimpleStoreView::createState() const {
    return std::make_shared<StoreState>();
}

std::shared_ptr<engine::StateBase> StorePlanList::createState() const {
    return std::make_shared<PlanListState>();
}

}  // namespace velquin
