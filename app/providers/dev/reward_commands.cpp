// velquin-dev invite, draw, agent and agent-calc: invitation rewards, the daily draw and the
// agent programme as the demo account of a fresh tools/fake-operator on loopback sees them
// over real HTTPS, and the agent's local checks (withdrawal estimate, TRON address, yuan
// amount, sub-domain) without any service.

#include <QString>

#include "app/common/platform_agent.h"
#include "app/common/platform_plan_records.h"
#include "app/common/util/message_exception.h"
#include "app/providers/dev/demo_operator.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_agent.h"
#include "app/providers/platform_invite.h"
#include "app/providers/platform_lottery.h"
#include "app/state.h"
#include "base/qt_executor.h"
#include "tools/velquin-dev/command.h"

namespace {

namespace fs = std::filesystem;
using namespace velquin;
using namespace velquin::dev;

// Returns the word after the first match of name. The bound i + 1 < size() means a name in last
// place counts as absent, and it can't wrap on an empty list as size() - 1 would. {"draw",
// "--times", "3"} gives "3" for "--times".
std::optional<std::string> option(const std::vector<std::string>& a, const char* name) {
    for (size_t i = 0; i + 1 < a.size(); ++i) {
        if (a[i] == name)
            return a[i + 1];
    }
    return std::nullopt;
}

bool flag(const std::vector<std::string>& a, const char* name) {
    return std::find(a.begin(), a.end(), name) != a.end();
}

// "¥123.45" for 12345 fen.
std::string yuan(int64_t fen) {
    return formatPlatformPrice(fen);
}

// "13.88" for 1388 hundredths.
std::string hundredths(int64_t v) {
    // The sign is written separately because integer division would lose it: -5 / 100 is 0, yet -5
    // has to read "-0.05". At most 17 digits stand before the point, so with sign, point, two
    // decimals and the end mark 22 characters are enough.
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", v < 0 ? "-" : "",
                  static_cast<long long>(std::llabs(v) / 100),
                  static_cast<long long>(std::llabs(v) % 100));
    return text;
}

// The service's word of an invitation reward period.
const char* periodWord(PlatformPlanPeriod p) {
    switch (p) {
        case PlatformPlanPeriod::month:
            return "monthly";
        case PlatformPlanPeriod::quarter:
            return "quarterly";
        case PlatformPlanPeriod::halfYear:
            return "half_yearly";
        case PlatformPlanPeriod::year:
            return "yearly";
        case PlatformPlanPeriod::twoYear:
            return "two_yearly";
        case PlatformPlanPeriod::threeYear:
            return "three_yearly";
        default:
            // Periods outside the list above fall back to their price key, so the function has a
            // word for them too.
            return priceKey(p);
    }
}

// The demo account signed in over real HTTPS against its own double.
class RewardSession {
public:
    // The discovery folder has a fixed name and is neither emptied nor removed here. If signing in
    // throws, the destructor does not run, but the members still go in reverse order, the
    // container before the operator it uses.
    explicit RewardSession(std::ostream& out)
        : out_(out),
          demo_(fs::temp_directory_path() / "velquin-dev-rewards" / "platform-discovery") {
        container_ = demo_.container();
        signInDemoAccount(*container_);
    }
    // The container goes first, since its notifiers work through the service that close() shuts
    // down.
    ~RewardSession() {
        container_.reset();
        demo_.close();
    }

    PlatformAccount& account() { return container_->notifier(platformAccountProvider); }
    reactive::Container& container() { return *container_; }

    // A test switch of the double.
    void control(const std::string& what, const base::Json& body) {
        net::HttpRequest r;
        r.method = "POST";
        r.url = demo_.fake().origin("api-a") + "/__control/" + what;
        r.headers = {{"Content-Type", "application/json"}};
        r.body = base::dumpCompact(body);
        // Anything but 200 is an error. Otherwise a mistyped switch would go unnoticed and the run
        // would show the double's ordinary behaviour as if it had been changed.
        if (runOnQt(demo_.http()->send(std::move(r))).statusCode != 200)
            throw std::runtime_error("the double refused the switch " + what);
    }

    // How many requests the double received for "METHOD path".
    size_t requestsTo(const std::string& call) {
        net::HttpRequest r;
        r.method = "POST";
        r.url = demo_.fake().origin("api-a") + "/__control/requests";
        r.headers = {{"Content-Type", "application/json"}};
        r.body = "{}";
        const net::HttpResponse response = runOnQt(demo_.http()->send(std::move(r)));
        size_t n = 0;
        // An unreadable answer, one without "data" and one whose "data" is no array all end in a
        // count of 0 instead of an exception.
        const auto log = base::tryParseJson(response.body);
        const base::Json* data = log ? base::findMember(*log, "data") : nullptr;
        if (data && data->is_array()) {
            for (const auto& line : *data) {
                // This is a substring test, so the call has to be specific enough: "POST /a/draw"
                // would also count a logged "POST /a/draws".
                if (line.is_string() && line.get<std::string>().find(call) != std::string::npos)
                    ++n;
            }
        }
        return n;
    }

    // Prints the overview first and then walks the invited accounts page by page. The notifiers
    // leave their failures in the state, so each state is checked for an error before its data is
    // used.
    void invite() {
        auto& notifier = container_->notifier(platformInviteProvider);
        runOnQt(notifier.refresh());
        const PlatformInviteState& s = container_->read(platformInviteProvider);
        if (s.error)
            throw MessageException(*s.error);
        if (!s.overview)
            throw std::runtime_error("no invitation overview");
        const PlatformInviteOverview& o = *s.overview;
        out_ << "invitations " << (o.enabled ? "enabled" : "disabled") << ", code " << o.code
             << ", link " << o.link << "\n";
        out_ << "invitee bonus " << o.inviteeBonusDays << " days; invited " << o.stats.invited
             << ", paid " << o.stats.paid << ", granted " << o.stats.grantedDays
             << " days, pending " << o.stats.pendingDays << " days\n";
        if (const auto top = o.topRule())
            out_ << "top rule: " << top->days << " days for " << periodWord(top->period) << "\n";
        for (const auto& r : o.rules)
            out_ << "  rule " << periodWord(r.period) << " " << r.days << " days\n";

        // The subscription has an empty callback and is there only to keep the records state in
        // use while the pages are loaded. It ends with the method.
        auto watching = container_->listen<PlatformInviteRecordsState>(
            platformInviteRecordsProvider, [](const auto&, const auto&) {});
        auto& records = container_->notifier(platformInviteRecordsProvider);
        runOnQt(records.refresh());
        int page = 1;
        size_t printed = 0;
        // The state collects the records of all pages, and printed marks how many are already out.
        // With 45 records in pages of 20 the lines read "20 records (20 of 45)", "20 records (40
        // of 45)" and "5 records (45 of 45)".
        while (true) {
            const PlatformInviteRecordsState& r = container_->read(platformInviteRecordsProvider);
            // Tested on every round, so a failed loadMore() leaves the loop as an exception
            // instead of asking for the same page again.
            if (r.error)
                throw MessageException(*r.error);
            out_ << "page " << page << ": " << r.records.size() - printed << " records ("
                 << r.records.size() << " of " << r.total << ")\n";
            for (size_t i = printed; i < r.records.size(); ++i) {
                const PlatformInviteRecord& rec = r.records[i];
                out_ << "  " << rec.email << " " << wireWord(rec.status);
                // The days are printed only together with a period, so a record without one ends
                // after its status.
                if (rec.period)
                    out_ << " " << periodWord(*rec.period) << " +" << rec.days << " days";
                out_ << "\n";
            }
            printed = r.records.size();
            if (!r.hasMore())
                break;
            runOnQt(records.loadMore());
            ++page;
        }
    }

    // Reads the state as it stands and loads nothing, so a refresh has to come first. An error
    // wins over missing data because it carries the better message.
    void printLottery() {
        const PlatformLotteryViewState& v = container_->read(platformLotteryProvider);
        if (v.error)
            throw MessageException(*v.error);
        if (!v.data)
            throw std::runtime_error("no draw state");
        const PlatformLotteryState& s = *v.data;
        out_ << "draw " << (s.enabled ? "open" : "closed") << " on " << s.day.value_or("?")
             << ", chances " << s.chances << (v.hasChance() ? "" : " (no chance)") << "\n";
        if (s.reason)
            out_ << "  reason: " << *s.reason << "\n";
        // A cell may come without a known kind and is then shown as "?", keeping its index and
        // label in the grid.
        for (const PlatformLotteryCell& c : s.cells)
            out_ << "  cell " << c.index << " " << (c.kind ? wireWord(*c.kind) : "?") << " "
                 << c.label << (c.available ? "" : " (unavailable)") << "\n";
    }

    // Prints the kind and the label and then just the details this prize has; each optional is
    // tested before use. The prefix lets the same line serve a fresh prize and an indented history
    // entry.
    void printDraw(const PlatformLotteryDraw& d, const char* prefix) {
        out_ << prefix << (d.kind ? wireWord(*d.kind) : "?") << " \"" << d.label << "\"";
        if (d.cell)
            out_ << " in cell " << *d.cell;
        // Whole mebibytes by integer division, so a remainder is dropped: 1572864 bytes, one and a
        // half, print as 1 MiB.
        if (d.trafficBytes)
            out_ << ", " << *d.trafficBytes / 1048576 << " MiB";
        if (d.appliesOn)
            out_ << " on " << *d.appliesOn;
        if (d.plan)
            out_ << ", " << d.plan->name << " for " << d.days.value_or(0) << " days";
        if (d.seconds)
            out_ << ", " << *d.seconds << " s";
        if (d.coupon)
            out_ << ", coupon " << d.coupon->code;
        out_ << "\n";
    }

    int draw(const std::vector<std::string>& a) {
        // The switches are set before the first refresh, so the grid printed below already
        // reflects them. A value that is no number makes std::stoi throw, which ends the command
        // with 1.
        if (auto lose = option(a, "--lose"))
            control("lottery", {{"lose_answers", std::stoi(*lose)}});
        if (flag(a, "--unavailable"))
            control("lottery", {{"unavailable", true}});
        if (auto chances = option(a, "--chances"))
            control("lottery", {{"chances", std::stoi(*chances)}});
        auto& lottery = container_->notifier(platformLotteryProvider);
        runOnQt(lottery.refresh());
        printLottery();
        // One draw when --times is absent. Zero or a negative number skips the loop and leaves
        // only the state and the counts.
        const int times = std::stoi(option(a, "--times").value_or("1"));
        int code = 0;
        for (int i = 0; i < times; ++i) {
            // A draw the service refuses is printed and the loop goes on, but the exit code stays
            // 1 even if later draws succeed. With --times 3 and a failure in the second, the
            // output is prize, failure, prize. Other exceptions end the whole run.
            try {
                printDraw(runOnQt(lottery.draw()), "prize: ");
            } catch (const PlatformApiException& e) {
                out_ << "draw failed: " << e.message().toStdString()
                     << (e.code() ? " (" + e.code()->toStdString() + ")" : "") << "\n";
                code = 1;
            }
        }
        // The number comes from the double's own log and not from this loop, so a request sent
        // more than once for a single draw shows up here.
        out_ << "draw requests sent " << requestsTo("POST /api/v1/user/lottery/draw") << "\n";
        // The chances are loaded again, so the figure below is the service's count after the draws
        // and not the one printed with the grid.
        runOnQt(lottery.refresh());
        out_ << "chances left " << container_->read(platformLotteryProvider).data->chances << "\n";
        if (flag(a, "--history")) {
            // As with the invitation records, an empty listener keeps the history state in use
            // until its draws have been printed.
            auto watching = container_->listen<PlatformLotteryHistoryState>(
                platformLotteryHistoryProvider, [](const auto&, const auto&) {});
            auto& history = container_->notifier(platformLotteryHistoryProvider);
            runOnQt(history.refresh());
            int page = 1;
            // The size printed is the running total, not the length of the page: two pages of 20
            // read "20 draws" and then "40 draws". The entries themselves are printed once, after
            // the last page.
            while (true) {
                const PlatformLotteryHistoryState& h =
                    container_->read(platformLotteryHistoryProvider);
                if (h.error)
                    throw MessageException(*h.error);
                out_ << "history page " << page << ": " << h.draws.size() << " draws\n";
                if (!h.hasMore)
                    break;
                runOnQt(history.loadMore());
                ++page;
            }
            for (const PlatformLotteryDraw& d :
                 container_->read(platformLotteryHistoryProvider).draws)
                printDraw(d, "  ");
        }
        return code;
    }

    // Prints the agent state the container holds at the moment and loads nothing itself. The steps
    // that change something call it afterwards to show the result.
    void printAgent() {
        const PlatformAgentState& s = container_->read(platformAgentProvider);
        if (s.error)
            throw MessageException(*s.error);
        if (!s.overview)
            throw std::runtime_error("no agent overview");
        const PlatformAgentOverview& o = *s.overview;
        out_ << "stage " << stageName(o.stage()) << " (status " << wireWord(o.status) << ")\n";
        out_ << "eligibility " << o.eligibility.paidInvitees << " of " << o.eligibility.required
             << " paid invitees, " << o.eligibility.missing() << " missing\n";
        if (o.application)
            out_ << "application " << o.application->slug
                 << (o.application->reviewNote ? ": " + *o.application->reviewNote : "") << "\n";
        // The balance is dereferenced only behind hasLedger(), so an account without a ledger
        // simply has no balance line.
        if (o.hasLedger())
            out_ << "balance " << yuan(o.balance->available) << " available, "
                 << yuan(o.balance->withdrawing) << " withdrawing, "
                 << yuan(o.balance->pendingConfirm) << " confirming, " << yuan(o.balance->month)
                 << " this month\n";
        // The progress is a fraction, and the cast cuts it to whole percent: 0.456 prints as 45 %.
        // On the top level there is no next one, so the line names the current level again.
        if (o.level)
            out_ << "level " << o.level->level << " at " << o.level->rate << " %, "
                 << static_cast<int>(o.level->progress() * 100) << " % to level "
                 << o.level->nextLevel.value_or(o.level->level) << "\n";
        // A pending change is shown beside the present host, so both the address in use and the
        // one asked for can be read from one line.
        if (o.domain)
            out_ << "domain " << o.domain->host() << " " << wireWord(o.domain->status)
                 << (o.domain->pendingChange
                         ? " (changing to " + o.domain->pendingChange->slug + ")"
                         : "")
                 << "\n";
        out_ << "first order " << o.rules.firstOrderRate << " %, settles after "
             << o.rules.confirmDays << " days\n";
        for (const PlatformAgentLevelRule& l : o.rules.levels)
            out_ << "  level " << l.level << " from " << l.minPaidInvitees
                 << " paid invitees: " << l.rate << " %\n";
        const PlatformAgentWithdrawRule& w = o.rules.withdraw;
        out_ << "withdraw from " << yuan(w.minAmount) << " at " << w.cnyPerUsdt
             << " yuan per USDT, fee " << w.feeUsdt << " USDT below " << yuan(w.freeFeeAmount)
             << ", inactive address " << w.inactiveAddressFeeUsdt << " USDT\n";
    }

    // Runs one step, whose first word names it and whose other words are its arguments. The caller
    // has to rule out an empty step, since at(0) would throw without saying which step was meant.
    int agentStep(const std::vector<std::string>& a) {
        auto& agent = container_->notifier(platformAgentProvider);
        const std::string& what = a.at(0);
        // Positions count from the step word, so arg(1) is the first argument. A missing one
        // becomes an exception naming the step before any request is sent.
        auto arg = [&](size_t i) {
            if (a.size() <= i)
                throw std::invalid_argument("agent " + what + ": an argument is missing");
            return a[i];
        };
        // Parsed before the step is chosen, so a --page that is no number fails every step,
        // including those that have no pages.
        const int page = std::stoi(option(a, "--page").value_or("1"));
        if (what == "show") {
            runOnQt(agent.refresh());
            printAgent();
        } else if (what == "check") {
            const PlatformAgentSlugCheck c = runOnQt(agent.checkSlug(arg(1)));
            out_ << c.slug << ": " << (c.available ? "available" : "not available")
                 << (c.reason ? std::string(" (") + wireWord(*c.reason) + ")" : "") << "\n";
        } else if (what == "apply") {
            // The note is the only optional part and is passed as an empty text when absent. What
            // printAgent() shows next is the state left by apply(), as no refresh comes between.
            runOnQt(agent.apply(arg(1), arg(2), a.size() > 3 ? a[3] : ""));
            printAgent();
        } else if (what == "domain") {
            runOnQt(agent.changeDomain(arg(1)));
            printAgent();
        } else if (what == "commissions") {
            std::optional<PlatformAgentCommissionStatus> status;
            if (auto s = option(a, "--status"))
                status = fromWire<PlatformAgentCommissionStatus>(base::Json(*s));
            const auto p = runOnQt(agent.commissions({}, page, status));
            out_ << "commissions page " << page << ": " << p.items.size() << " of " << p.total
                 << "\n";
            for (const auto& c : p.items)
                out_ << "  " << c.id << " " << c.emailMasked << " " << yuan(c.amount) << " "
                     << wireWord(c.status) << (c.firstOrder() ? " first order" : "") << "\n";
        } else if (what == "invitees") {
            std::optional<PlatformAgentInviteeStatus> status;
            if (auto s = option(a, "--status"))
                status = fromWire<PlatformAgentInviteeStatus>(base::Json(*s));
            // The page and the status filter go to the service, so the items are one page of the
            // filtered list, and the two numbers below are the page's size and the reported total.
            const auto p = runOnQt(agent.invitees({}, page, status));
            out_ << "invitees page " << page << ": " << p.items.size() << " of " << p.total << "\n";
            for (const auto& i : p.items)
                out_ << "  " << i.emailMasked << " " << wireWord(i.status) << " via " << i.source
                     << ", paid " << yuan(i.paidTotal) << "\n";
        } else if (what == "withdrawals") {
            const auto p = runOnQt(agent.withdrawals({}, page));
            out_ << "withdrawals page " << page << ": " << p.items.size() << " of " << p.total
                 << "\n";
            for (const auto& w : p.items)
                out_ << "  " << w.id << " " << yuan(w.amount) << " to " << w.address << " "
                     << wireWord(w.status) << ", payout " << w.payoutUsdt.value_or("-")
                     << " USDT\n";
        } else if (what == "withdraw") {
            // The amount is parsed before anything is sent, so a bad one never reaches the
            // service. Using a[2] directly in the message is fine because arg(2) has already
            // checked that it exists.
            const auto fen = parseAgentYuan(arg(2));
            if (!fen)
                throw std::invalid_argument("not a yuan amount: " + a[2]);
            const PlatformAgentWithdrawal w = runOnQt(agent.withdraw(arg(1), *fen));
            out_ << "withdrawal " << w.id << " of " << yuan(w.amount) << " " << wireWord(w.status)
                 << ", payout " << w.payoutUsdt.value_or("-") << " USDT\n";
            // Loads the overview again, so the balance printed after the withdrawal is the
            // service's present one.
            runOnQt(agent.refresh());
            printAgent();
        } else {
            throw std::invalid_argument("unknown agent step " + what);
        }
        return 0;
    }

private:
    std::ostream& out_;
    // Declared before the container, so it is destroyed after it.
    DemoOperator demo_;
    std::unique_ptr<reactive::Container> container_;
};

// Gives the commands of this file one way to fail. The body's own result is passed through as the
// exit code, so a usage error can still return 2; an exception is printed and becomes 1. Only the
// last handler adds the command name, as the other two print a message that stands alone.
template <class Body>
int reported(std::ostream& err, const char* name, Body body) {
    try {
        return body();
    } catch (const PlatformApiException& e) {
        err << e.message().toStdString() << "\n";
    } catch (const MessageException& e) {
        err << e.message().toStdString() << "\n";
    } catch (const std::exception& e) {
        err << name << ": " << e.what() << "\n";
    }
    return 1;
}

}  // namespace

VELQUIN_DEV_COMMAND(invite,
                    "invite   the demo account's invitation overview, top rule and its invited "
                    "accounts page by page, from tools/fake-operator") {
    (void)args;
    // The app and the executor are made outside the body. The session lives inside it and is torn
    // down first, also when an exception leaves the body.
    auto app = ensureApp();
    base::QtExecutor executor;
    return reported(ctx.err, "invite", [&] {
        RewardSession session(ctx.out);
        session.invite();
        return 0;
    });
}

VELQUIN_DEV_COMMAND(draw,
                    "draw [--times N] [--history] [--lose N] [--unavailable] [--chances N]   "
                    "the daily draw of the demo account: grid, chances and the prize (--lose: "
                    "the double loses N answers after drawing)") {
    auto app = ensureApp();
    base::QtExecutor executor;
    return reported(ctx.err, "draw", [&] {
        RewardSession session(ctx.out);
        // The exit code is the session's, so a single refused draw is visible to the calling
        // script.
        return session.draw(args);
    });
}

VELQUIN_DEV_COMMAND(
    agent,
    "agent [--stage WORD] [STEP [ARGS]] [--then STEP...]   the agent programme of the demo "
    "account: show | check SLUG | apply SLUG CONTACT [NOTE] | domain SLUG | commissions "
    "[--status S] [--page N] | invitees [--status S] | withdrawals | withdraw ADDRESS YUAN") {
    // Starts with one empty step, so steps.back() is valid from the first word on. "apply shop me
    // --then show" becomes {apply, shop, me} and {show}, while --stage is taken out wherever it
    // stands.
    std::vector<std::vector<std::string>> steps(1);
    std::optional<std::string> stage;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--then")
            steps.emplace_back();
        else if (args[i] == "--stage" && i + 1 < args.size())
            stage = args[++i];
        else
            steps.back().push_back(args[i]);
    }
    // Only an empty first step turns into "show", so "agent" alone or with just --stage prints the
    // overview. An empty step after a --then is reported as an error further down.
    if (steps.front().empty())
        steps.front().push_back("show");
    auto app = ensureApp();
    base::QtExecutor executor;
    return reported(ctx.err, "agent", [&] {
        RewardSession session(ctx.out);
        // The stage is switched on the double after signing in and before the first step, so every
        // step already meets it.
        if (stage)
            session.control("agent", {{"status", *stage}});
        // The steps share one session, so a later one sees what an earlier one changed. The first
        // that throws ends the run and leaves the rest undone.
        for (const auto& s : steps) {
            if (s.empty())
                throw std::invalid_argument("an empty step");
            if (session.agentStep(s) != 0)
                return 1;
        }
        return 0;
    });
}

VELQUIN_DEV_COMMAND_NAMED(agent_calc, "agent-calc",
                          "agent-calc estimate FEN --rate R --fee USDT --free FEN | tron ADDRESS | "
                          "yuan TEXT | slug TEXT   the agent's local checks") {
    // These checks need neither the app nor a session, so no double is started. The usage text
    // returns 2 through reported(), which passes it on unchanged.
    return reported(ctx.err, "agent-calc", [&] {
        if (args.size() < 2) {
            ctx.err << "usage: agent-calc estimate FEN --rate R --fee USDT --free FEN | tron "
                       "ADDRESS | yuan TEXT | slug TEXT\n";
            return 2;
        }
        const std::string& what = args[0];
        if (what == "estimate") {
            // The rule is filled from the options instead of the service. Rate and fees stay text,
            // as the rule stores them, while the free limit is a whole number of fen. The inactive
            // address fee is set to 0 and so adds nothing to the estimate.
            PlatformAgentWithdrawRule rule;
            rule.cnyPerUsdt = option(args, "--rate").value_or("7.2");
            rule.feeUsdt = option(args, "--fee").value_or("0");
            rule.freeFeeAmount = std::stoll(option(args, "--free").value_or("0"));
            rule.inactiveAddressFeeUsdt = "0";
            const auto e = estimateAgentWithdrawal(std::stoll(args[1]), rule);
            // Each figure appears twice, raw and as a decimal: a raw 1388 is repeated as "13.88
            // USDT".
            ctx.out << "usdt " << e.usdt << ", fee " << e.fee << ", payout " << e.payout << " ("
                    << hundredths(e.usdt) << " USDT converted, " << hundredths(e.fee)
                    << " USDT fee, " << hundredths(e.payout) << " USDT paid out)\n";
        } else if (what == "tron") {
            ctx.out << (isTronAddress(args[1]) ? "valid" : "invalid") << " TRON address\n";
        } else if (what == "yuan") {
            // A text that is no amount is an answer here and not a failure, so the exit code is
            // still 0, as with an invalid address. Only an unknown check word throws and gives 1.
            const auto fen = parseAgentYuan(args[1]);
            if (fen)
                ctx.out << *fen << " fen\n";
            else
                ctx.out << "not a yuan amount\n";
        } else if (what == "slug") {
            ctx.out << (isAgentSlugWellFormed(args[1]) ? "well formed" : "not well formed") << "\n";
        } else {
            throw std::invalid_argument("unknown check " + what);
        }
        return 0;
    });
}
