// GCC 12 reports the optional<vector> of reactive::AsyncValue as maybe-uninitialized (goes with
// GCC 12).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "app/views/store/dev/store_shots.h"

#include <algorithm>
#include <map>

#include "app/common/dev/dev_support.h"
#include "app/common/platform_api_exception.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_plans.h"
#include "app/providers/platform_purchase.h"
#include "app/views/simple/store.h"
#include "app/views/store/coupons.h"
#include "app/views/store/order_details.h"
#include "app/views/store/orders.h"
#include "app/views/store/payment_layout.h"
#include "engine/views/basic.h"
#include "reactive/views/consumer.h"

namespace velquin::dev {

namespace {

using engine::make;
using engine::ViewPtr;

// Walks the element tree depth first from `root` and returns the first view of type V whose key
// equals `key`, or null when there is none. The result points at a view the tree holds, so use it
// before the tree rebuilds.
template <class V>
const V* findKeyed(engine::Element& root, const engine::KeyPtr& key) {
    const V* found = nullptr;
    // A std::function, not a plain lambda, because the visitor has to name itself to go down into
    // the children.
    std::function<void(engine::Element&)> visit = [&](engine::Element& e) {
        // visitChildren goes on to the siblings after a match, so this check keeps the first hit
        // from being replaced by a later one.
        if (found) {
            return;
        }
        if (const auto* v = dynamic_cast<const V*>(&e.view());
            v && engine::keysEqual(v->key(), key)) {
            found = v;
            return;
        }
        e.visitChildren(visit);
    };
    visit(root);
    return found;
}

// Signs `email` in, making room when the account is at its device limit.
bool signIn(reactive::Container& c, const std::string& email, std::string& error) {
    PlatformAccount& account = c.notifier(platformAccountProvider);
    auto login = account.login(email, "demo-password");
    if (!pump(login, 20000)) {
        error = "the sign-in did not finish";
        return false;
    }
    // A login can finish and still leave no token: at the device limit the state lists the devices
    // instead. The first listed one is replaced, and the outcome of that pump is not looked at,
    // because the token check below decides either way.
    const PlatformAccountState& state = c.read(platformAccountProvider);
    if (state.loginLimit && !state.loginLimit->devices.empty()) {
        auto replace = account.replaceDevices({state.loginLimit->devices.front().id});
        pump(replace, 20000);
    }
    if (!account.token()) {
        error = "the account did not sign in";
        return false;
    }
    return true;
}

// The trade numbers the details states open, found in the double's order scenario.
std::map<std::string, std::string>& detailTrades() {
    // Filled by prepareStoreShot and read by storeShotPage under the same state name. It is static
    // because the two calls share no other object that could carry the trade number.
    static std::map<std::string, std::string> trades;
    return trades;
}

// A fixed plan built in code, so the coupons page gets its plan without a plan list having been
// loaded.
PlatformPlan couponPlan() {
    PlatformPlan plan;
    plan.id = 7;
    plan.name = "Velquin Pro";
    plan.onSale = true;
    plan.prices = {{PlatformPlanPeriod::month, 1990}, {PlatformPlanPeriod::year, 19900}};
    return plan;
}

// Three states are made by overriding providers around the page. The other states return the bare
// page and depend on what prepareStoreShot set up.
ViewPtr storePage(const std::string& state) {
    ViewPtr page = make<SimpleStoreView>();
    std::vector<reactive::Override> overrides;
    if (state == "not-configured") {
        overrides.push_back(platformConfiguredProvider.overrideWithValue(false));
    } else if (state == "loading") {
        // A list still on its way: the page does not start a second load.
        overrides.push_back(platformPlansProvider.overrideWithValue(
            reactive::AsyncValue<PlatformPlanList>::loading()));
    } else if (state == "error") {
        // A first load that failed; the double keeps failing, so the page's reload keeps it.
        PlatformApiException::Fields f;
        f.message = QStringLiteral("Service unavailable");
        f.code = QStringLiteral("UNAVAILABLE");
        f.statusCode = 503;
        overrides.push_back(
            platformPlansProvider.overrideWithValue(reactive::AsyncValue<PlatformPlanList>::error(
                std::make_exception_ptr(PlatformApiException(std::move(f))))));
    }
    if (overrides.empty()) {
        return page;
    }
    // The overrides apply below this scope only, so the app around the page keeps its real
    // providers.
    return make<reactive::ProviderScope>(std::move(overrides), page);
}

}  // namespace

// The state names are matched as plain strings in prepareStoreShot, storePage, storeShotPage and
// finishStoreShot. A name changed here but not there falls into their default branches without an
// error.
const std::vector<StoreShot>& storeShots() {
    static const std::vector<StoreShot> shots = {
        {"store",
         {"guest", "signed-in", "renew", "tiers", "restricted", "no-plans", "error", "loading",
          "not-configured"}},
        {"store-orders", {"list", "empty", "session-expired"}},
        {"store-order-details", {"completed", "unpaid"}},
        {"store-coupons", {"none", "applied", "refused"}},
    };
    return shots;
}

// Returns null for an unknown screen. The pointer goes into the static table above, so it stays
// valid while the program runs.
const StoreShot* findStoreShot(const std::string& screen) {
    for (const StoreShot& s : storeShots()) {
        if (s.screen == screen) {
            return &s;
        }
    }
    return nullptr;
}

bool prepareStoreShot(const StoreShot& shot, const std::string& state, reactive::Container& c,
                      const ShotPost& post, std::string& error) {
    // An empty `post` counts as a refusal too, so a shot that needs a switch fails with a message
    // instead of showing the wrong data.
    auto control = [&](const std::string& path, base::Json body) {
        if (!post || !post(path, std::move(body))) {
            error = "the double refused " + path;
            return false;
        }
        return true;
    };
    if (shot.screen == "store") {
        // Maps a state to the double's scenario name, which can differ: "no-plans" posts "none"
        // and "error" posts "fail". States missing here, such as "loading", leave the switch
        // alone.
        const std::map<std::string, std::string> scenarios = {{"tiers", "tiers"},
                                                              {"restricted", "restricted"},
                                                              {"no-plans", "none"},
                                                              {"error", "fail"}};
        if (auto it = scenarios.find(state);
            it != scenarios.end() && !control("/__control/plans", {{"scenario", it->second}})) {
            return false;
        }
        // A plan of its own for "signed-in", so the checkout says "Buy now"; the demo account's
        // plan is on sale, so "renew" says "Renew".
        if (state == "signed-in") {
            return signIn(c, "free@velquin.test", error);
        }
        if (state == "renew") {
            return signIn(c, "demo@velquin.test", error);
        }
        return true;
    }
    // The remaining screens belong to an account, so the sign-in comes first; the order request
    // further down also runs under it.
    if (!signIn(c, "demo@velquin.test", error)) {
        return false;
    }
    if (shot.screen == "store-orders") {
        // "session-expired" starts from the same filled list as "list"; finishStoreShot signs out
        // once the page is open.
        return control("/__control/orders", {{"scenario", state == "empty" ? "none" : "statuses"}});
    }
    if (shot.screen == "store-order-details") {
        if (!control("/__control/orders", {{"scenario", "statuses"}})) {
            return false;
        }
        auto orders = c.notifier(platformPurchaseProvider).orders();
        std::vector<PlatformOrder> list;
        try {
            // When the pump times out the list stays empty, and the search below ends in "no such
            // order". A request that failed throws from result() and is reported with its own
            // text.
            if (pump(orders, 20000)) {
                list = std::move(orders).result();
            }
        } catch (const std::exception& e) {
            error = std::string("the orders did not load: ") + e.what();
            return false;
        }
        // "completed" looks for status 3 and "unpaid" for status 0; the first order with that
        // status is taken.
        const int64_t wanted = state == "completed" ? 3 : 0;
        for (const PlatformOrder& o : list) {
            if (o.status == wanted) {
                detailTrades()[state] = o.tradeNumber;
                return true;
            }
        }
        error = "the double has no such order";
        return false;
    }
    return true;
}

// For "store-order-details" prepareStoreShot must have run with the same state. Without it the
// lookup adds an empty trade number and the page opens with that.
ViewPtr storeShotPage(const StoreShot& shot, const std::string& state) {
    if (shot.screen == "store") {
        return storePage(state);
    }
    if (shot.screen == "store-orders") {
        return make<StoreOrdersPage>();
    }
    if (shot.screen == "store-order-details") {
        return make<StoreOrderDetailsPage>(detailTrades()[state]);
    }
    // "none" leaves the code unset, so the page opens without a coupon.
    std::optional<std::string> code;
    if (state == "applied") {
        code = "WELCOME10";
    } else if (state == "refused") {
        code = "SPRING99";
    }
    return make<StoreCouponsPage>(couponPlan(), PlatformPlanPeriod::month, code);
}

// Needs the page already built under `root`. Two states act here; for the others it returns true
// at once.
bool finishStoreShot(const StoreShot& shot, const std::string& state, engine::Element& root,
                     reactive::Container& c, std::string& error) {
    if (shot.screen == "store-coupons" && state == "refused") {
        // The tap is made by calling the button's callback, so no pointer position is needed. A
        // button that is absent or has no callback fails the shot.
        const auto* apply =
            findKeyed<StorePaymentButton>(root, engine::valueKey("store-coupon-apply"));
        if (!apply || !apply->onPressed) {
            error = "the coupon's apply button did not show";
            return false;
        }
        apply->onPressed();
    } else if (shot.screen == "store-orders" && state == "session-expired") {
        // The sign-out has to come after the page has opened, since the page compares the session
        // with the one it noted at that time.
        auto logout = c.notifier(platformAccountProvider).logout();
        if (!pump(logout, 20000)) {
            error = "the sign-out did not finish";
            return false;
        }
        // The sign-out's own notices fade before the shot.
        pumpFor(6000);
    }
    return true;
}

}  // namespace velquin::dev
