// velquin-dev store: the plan catalogue, quotes, orders, checkout and payment methods of the
// operator account, against a fresh tools/fake-operator on loopback, signed in with its demo
// account. "--then STEP" runs further steps in the same run (the double keeps its orders only
// for the run); a TRADE of "-" is the trade number of the last order bought in the run.

#include <QString>

#include "app/common/util/message_exception.h"
#include "app/providers/dev/demo_operator.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_plans.h"
#include "app/providers/platform_purchase.h"
#include "app/state.h"
#include "base/qt_executor.h"
#include "tools/velquin-dev/command.h"

namespace {

namespace fs = std::filesystem;
using namespace velquin;
using namespace velquin::dev;

// Accepts both the full price key and its short form: "month" is looked up as it is and, if that
// finds nothing, as "month_price". Empty when neither is known.
std::optional<PlatformPlanPeriod> periodOf(const std::string& word) {
    if (auto p = periodOfPriceKey(word))
        return p;
    return periodOfPriceKey(word + "_price");
}

// Returns string literals, so the pointer stays valid; a status outside 0 to 4 gives "unknown".
const char* statusWord(int64_t status) {
    switch (status) {
        case 0:
            return "unpaid";
        case 1:
            return "activating";
        case 2:
            return "cancelled";
        case 3:
            return "completed";
        case 4:
            return "credited";
    }
    return "unknown";
}

// The demo account signed in over real HTTPS against its own double.
class StoreSession {
public:
    explicit StoreSession(std::ostream& out)
        : out_(out), demo_(fs::temp_directory_path() / "velquin-dev-store" / "platform-discovery") {
        container_ = demo_.container();
        // The callback does nothing. The subscription is kept in plans_ so that the plans provider
        // has a listener from before sign-in until the session ends.
        plans_ = container_->listen<reactive::AsyncValue<PlatformPlanList>>(
            platformPlansProvider, [](const auto&, const auto&) {});
        signInDemoAccount(*container_);
    }
    // Order matters: the subscription belongs to the container, and the container's providers use
    // the demo operator, so each is released before what it depends on.
    ~StoreSession() {
        plans_ = {};
        container_.reset();
        demo_.close();
    }

    PlatformAccount& account() { return container_->notifier(platformAccountProvider); }
    PlatformPurchase& purchase() { return container_->notifier(platformPurchaseProvider); }

    // One step: its words without the command's name. Returns the exit code.
    int step(const std::vector<std::string>& a) {
        const std::string& what = a.at(0);
        // Returns a copy of the word, or the last trade number for "-". That number is empty until
        // a buy step has succeeded in this session.
        auto trade = [&](size_t i) {
            if (a.size() <= i)
                throw std::invalid_argument("a trade number is needed");
            return a[i] == "-" ? lastTrade_ : a[i];
        };
        auto option = [&](const char* name) -> std::optional<std::string> {
            // Stops one short of the end, so an option given as the last word, without a value,
            // counts as absent. With duplicates the first one wins.
            for (size_t i = 0; i + 1 < a.size(); ++i) {
                if (a[i] == name)
                    return a[i + 1];
            }
            return std::nullopt;
        };
        auto planAndPeriod = [&]() -> std::pair<int64_t, PlatformPlanPeriod> {
            // The size check covers a[1] as well, which is read only once a period has been found.
            // An id that is not a number makes stoll throw.
            const auto period = a.size() > 2 ? periodOf(a[2]) : std::nullopt;
            if (!period)
                throw std::invalid_argument("usage: " + what + " PLAN_ID PERIOD (month, year…)");
            return {std::stoll(a[1]), *period};
        };
        if (what == "plans") {
            runOnQt(container_->notifier(platformPlansProvider).reload());
            const auto& value = container_->read(platformPlansProvider);
            // The provider stores a failed load as a value, so it is rethrown here to reach the
            // same error printing as the other steps.
            if (value.hasError())
                std::rethrow_exception(value.errorOrNull());
            // value_or() returns a list by value, which the loop keeps alive; with no value the
            // step prints nothing.
            for (const PlatformPlan& p : value.valueOrNull().value_or(PlatformPlanList{})) {
                out_ << "plan " << p.id << " " << p.name << (p.onSale ? "" : " (not for sale)")
                     << "\n";
                for (const auto& [period, cents] : p.prices)
                    out_ << "  " << priceKey(period) << " " << formatPlatformPrice(cents) << "\n";
                for (const auto& line : p.benefits)
                    out_ << "  - " << line << "\n";
            }
        } else if (what == "preview") {
            const auto [id, period] = planAndPeriod();
            const PlatformOrderQuote q =
                runOnQt(purchase().preview(id, period, option("--coupon").value_or("")));
            out_ << "total " << formatPlatformPrice(q.totalCents) << ", discount "
                 << formatPlatformPrice(q.discountCents) << ", original "
                 << formatPlatformPrice(q.original()) << ", operation " << q.operation << "\n";
        } else if (what == "buy") {
            const auto [id, period] = planAndPeriod();
            const std::string coupon = option("--coupon").value_or("");
            // The order is created from a fresh quote for the same plan, period and coupon, and
            // the total printed is the one from that quote.
            const PlatformOrderQuote q = runOnQt(purchase().preview(id, period, coupon));
            // Assigned only once create() has succeeded, so after a failure "-" would still mean
            // the earlier order.
            lastTrade_ = runOnQt(purchase().create(id, period, coupon, q));
            out_ << "order " << lastTrade_ << " " << formatPlatformPrice(q.totalCents) << "\n";
        } else if (what == "checkout") {
            const std::string t = trade(1);
            // Without --method the id passed on is 0.
            const int64_t method = std::stoll(option("--method").value_or("0"));
            const PlatformCheckout c = runOnQt(purchase().resume(t, method));
            if (c.settled())
                out_ << "settled from the balance\n";
            else
                out_ << "payment (type " << c.type << "): " << c.data.dump() << "\n";
        } else if (what == "status") {
            out_ << "status " << statusWord(runOnQt(purchase().status(trade(1)))) << "\n";
        } else if (what == "orders") {
            for (const PlatformOrder& o : runOnQt(purchase().orders())) {
                out_ << o.tradeNumber << " " << statusWord(o.status) << " " << o.plan.name << " "
                     << priceKey(o.period) << " " << formatPlatformPrice(o.quote.totalCents);
                // Printed only when the order reports a remaining time.
                if (const auto left = o.paymentSecondsRemaining())
                    out_ << ", " << *left << " s left to pay";
                out_ << "\n";
            }
        } else if (what == "cancel") {
            runOnQt(purchase().cancel(trade(1)));
            out_ << "cancelled\n";
        } else if (what == "methods") {
            // The fee depends on the amount, in cents; without --amount the fees and totals are
            // worked out for 0.
            const int64_t amount = std::stoll(option("--amount").value_or("0"));
            for (const PlatformPaymentMethod& m : runOnQt(purchase().paymentMethods())) {
                out_ << "method " << m.id << " " << m.name << ": fee "
                     << formatPlatformPrice(m.handlingFeeInCents(amount)) << ", total "
                     << formatPlatformPrice(m.totalInCents(amount)) << "\n";
            }
        } else {
            throw std::invalid_argument("unknown store step " + what);
        }
        // Failures leave as exceptions, so a step that returns at all returns 0.
        return 0;
    }

private:
    std::ostream& out_;
    // Declared ahead of container_ and plans_. If sign-in throws in the constructor, the
    // destructor does not run, and the members are destroyed in reverse order: subscription,
    // container, then operator.
    DemoOperator demo_;
    std::unique_ptr<reactive::Container> container_;
    reactive::Subscription plans_;
    std::string lastTrade_;
};

// Returns the body's own code, or 1 after printing an exception. Messages meant for the user are
// printed bare, others with a "store: " prefix. Objects local to the body, such as the session,
// are already destroyed when the text is printed.
template <class Body>
int reported(std::ostream& err, Body body) {
    try {
        return body();
    } catch (const PlatformApiException& e) {
        err << e.message().toStdString() << "\n";
    } catch (const MessageException& e) {
        err << e.message().toStdString() << "\n";
    } catch (const std::exception& e) {
        err << "store: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace

VELQUIN_DEV_COMMAND(
    store,
    "store plans | preview ID PERIOD [--coupon C] | buy ID PERIOD [--coupon C] | "
    "checkout TRADE [--method ID] | status TRADE | orders | cancel TRADE | "
    "methods [--amount CENTS] | price CENTS... [--then STEP...]   the store's "
    "calls as the demo account of tools/fake-operator (TRADE - : the last bought)") {
    // Starts with one empty step, so the words before the first --then have a place to go. "buy 1
    // month --then status -" becomes {buy, 1, month} and {status, -}.
    std::vector<std::vector<std::string>> steps(1);
    for (const auto& word : args) {
        if (word == "--then")
            steps.emplace_back();
        else
            steps.back().push_back(word);
    }
    if (steps.front().empty()) {
        ctx.err << "usage: store STEP [ARGS] [--then STEP [ARGS]]...\n";
        return 2;
    }
    // Formatting prices needs no account, so this is handled before the application and the
    // operator are started.
    if (steps.front().front() == "price") {
        return reported(ctx.err, [&] {
            const auto& words = steps.front();
            for (size_t i = 1; i < words.size(); ++i)
                ctx.out << (i > 1 ? " " : "") << formatPlatformPrice(std::stoll(words[i]));
            ctx.out << "\n";
            return 0;
        });
    }
    auto app = ensureApp();
    base::QtExecutor executor;
    return reported(ctx.err, [&] {
        // One session serves all steps; this is what lets "-" in a later step refer to an order
        // bought in an earlier one.
        StoreSession session(ctx.out);
        for (const auto& s : steps) {
            // Checked when the step's turn comes, so the steps before it have already run.
            if (s.empty())
                throw std::invalid_argument("an empty step");
            if (session.step(s) != 0)
                return 1;
        }
        return 0;
    });
}
