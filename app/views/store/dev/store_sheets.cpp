// The Store's screens for the shot: the live Store, orders and coupon picker over the shot's
// account, and the plan list and order details over fixed records (two tiers with a repeated
// plan, a restricted period and a reset price; a completed and an unpaid order).

#include "app/view_pieces/dev/sheets.h"
#include "app/views/simple/store.h"
#include "app/views/store/coupons.h"
#include "app/views/store/order_details.h"
#include "app/views/store/orders.h"
#include "app/views/store/payment_layout.h"
#include "base/executor.h"
#include "engine/views/basic.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;
using P = PlatformPlanPeriod;

// Fills in the values the samples share; callers then change single fields to get their special
// cases.
PlatformPlan plan(int64_t id, std::string name, std::map<P, int64_t> prices) {
    PlatformPlan p;
    p.id = id;
    p.name = std::move(name);
    p.onSale = true;
    p.prices = std::move(prices);
    p.trafficGb = 200;
    p.maxDevices = 5;
    p.trafficReset = 1;
    return p;
}

// The order matters: store-restricted removes the first and last entries to be left with the
// middle one.
PlatformPlanList tierPlans() {
    PlatformPlan basic = plan(1, "Basic", {{P::month, 1500}, {P::quarter, 3900}, {P::year, 12900}});
    basic.maxDevices = 0;
    PlatformPlan pro = plan(2, "Pro",
                            {{P::month, 3000},
                             {P::quarter, 8400},
                             {P::halfYear, 15000},
                             {P::year, 28000},
                             {P::twoYear, 50000},
                             {P::resetTraffic, 990}});
    pro.speedMbps = 300;
    // The month keeps its price and is restricted as well, so the list has to show a priced period
    // that cannot be chosen freely.
    pro.restrictions[P::month] = "downgrade";
    // Repeats id 2 with another name and period, so an id alone does not identify an entry of this
    // list.
    PlatformPlan proMax = plan(2, "Pro Max", {{P::quarter, 9900}});
    // No traffic amount at all, unlike the 200 that plan() sets.
    proMax.trafficGb.reset();
    proMax.benefits = {"Every line, every region", "Ten devices at once", "Priority support"};
    return {basic, pro, proMax};
}

PlatformOrder order(int64_t status) {
    PlatformOrder o;
    o.tradeNumber = "202612190001";
    o.status = status;
    o.plan = plan(2, "Pro", {{P::quarter, 8400}});
    o.period = P::quarter;
    o.quote.operation = "change";
    o.quote.totalCents = 500;
    o.quote.surplusCents = 3000;
    o.quote.surplusCreditCents = 1000;
    // A fixed time, unlike the creation time below. It falls on midnight UTC, so
    // formatStoreOrderDate() writes it as 08:00.
    o.quote.newExpiry = 1798675200;
    // Two minutes ago by the clock. No expiry is set, so storeOrderDeadline() falls back to
    // creation plus 900 s, which leaves 780 s, or "13:00".
    o.createdSec = base::Executor::current().clock().wallMillis() / 1000 - 120;
    o.handlingCents = 0;
    // Paid one minute after creation, hence a minute ago; createdSec must already be set, as it is
    // read here.
    if (status == 3) {
        o.paidSec = *o.createdSec + 60;
        o.paymentMethodName = "Alipay";
    }
    return o;
}

// Both callbacks are empty, so choosing a plan in the shot leads nowhere.
ViewPtr plans(PlatformPlanList list) {
    return make<StorePlanList>(
        std::move(list), [](const PlatformPlan&, P) {}, std::nullopt, [] {});
}

// The initializer runs at program start and adds the sheets as a side effect. The constant exists
// only to trigger it, which is why it is marked as possibly unused.
[[maybe_unused]] const bool registered = [] {
    const dev::AppSheet sheets[] = {
        {"store", [](engine::BuildContext&) -> ViewPtr { return make<SimpleStoreView>(); }},
        {"store-tiers", [](engine::BuildContext&) -> ViewPtr { return plans(tierPlans()); }},
        {"store-restricted",
         [](engine::BuildContext&) -> ViewPtr {
             PlatformPlanList list = tierPlans();
             // Has to come before the loop: only with Basic gone is Pro at the front.
             list.erase(list.begin());
             // Restricts each period that has a price, the traffic reset included. The loop reads
             // one map and writes another, so the additions do not disturb it.
             for (auto& [period, price] : list.front().prices) {
                 list.front().restrictions[period] = "downgrade";
             }
             // Drops Pro Max, whose quarter is unrestricted, and leaves a single plan with nothing
             // open.
             list.pop_back();
             return plans(list);
         }},
        {"store-no-plans",
         [](engine::BuildContext&) -> ViewPtr {
             // The list is not empty: it holds one plan whose only price is for the onetime
             // period.
             return plans({plan(3, "One-off", {{P::onetime, 1000}})});
         }},
        {"store-orders", [](engine::BuildContext&) -> ViewPtr { return make<StoreOrdersPage>(); }},
        {"store-order-details",
         [](engine::BuildContext&) -> ViewPtr {
             return make<StorePaymentBody>(std::vector<ViewPtr>{make<StoreOrderDetails>(order(3))});
         }},
        {"store-order-unpaid",
         [](engine::BuildContext&) -> ViewPtr {
             return make<StorePaymentBody>(std::vector<ViewPtr>{make<StoreOrderDetails>(order(0))});
         }},
        {"store-coupons",
         [](engine::BuildContext&) -> ViewPtr {
             return make<StoreCouponsPage>(plan(2, "Pro", {{P::quarter, 8400}}), P::quarter,
                                           std::nullopt);
         }},
        {"store-coupons-applied",
         [](engine::BuildContext&) -> ViewPtr {
             // The given code fills the text field from the start, and the no-coupon button loses
             // the check mark it has in store-coupons.
             return make<StoreCouponsPage>(plan(2, "Pro", {{P::quarter, 8400}}), P::quarter,
                                           std::string("WELCOME10"));
         }},
    };
    for (const dev::AppSheet& sheet : sheets) {
        // Stores a copy, since the local array ends with the initializer.
        dev::appSheets().push_back(sheet);
    }
    return true;
}();

}  // namespace
