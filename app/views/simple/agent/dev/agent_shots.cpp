/*
 * Lists the agent screens that can be captured, with their states, and brings the app into a
 * chosen state. A caller looks up a screen with findAgentShot(), runs prepareAgentShot() and then
 * makes the page from the entry's function. Most states live in the test double and reach the page
 * through the refreshed overview, while the apply and withdraw pages also take theirs from
 * constructor arguments.
 */
#include "app/views/simple/agent/dev/agent_shots.h"
#include "app/providers/dev/demo_operator.h"

#include <algorithm>
#include <optional>

#include "app/common/dev/dev_support.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_agent.h"
#include "app/views/simple/agent/agent_center.h"
#include "app/views/simple/agent/agent_formats.h"
#include "app/views/simple/agent/agent_pages.h"

namespace velquin::dev {

using engine::make;
using engine::ViewPtr;

namespace {

// A TRC20 address with a wrong checksum, and a correct one.
constexpr const char* kBadAddress = "TJRabPrwbZy45sbavfcjinPJC18kjpRTv9";
constexpr const char* kAddress = "TJRabPrwbZy45sbavfcjinPJC18kjpRTv8";

// The slug picks the outcome: "taken" for the state of that name and "lucky" for both "available"
// and "checking", which differ only in how fast the double answers.
ViewPtr applyPage(const std::string& state) {
    if (state == "change")
        return make<AgentApplyPage>(std::string("demo"), true);
    if (state == "apply")
        return make<AgentApplyPage>(std::string(), false);
    return make<AgentApplyPage>(state == "taken" ? std::string("taken") : std::string("lucky"),
                                false);
}

// Prefilled text is enough to bring up estimates and errors without a press. The bad address has
// the full 34 characters, so its error shows at once. The "empty" state falls through to a page
// without input.
ViewPtr withdrawPage(const std::string& state) {
    if (state == "estimate")
        return make<AgentWithdrawPage>(QStringLiteral("150.5"), QString::fromLatin1(kAddress));
    if (state == "fee-waived")
        return make<AgentWithdrawPage>(QStringLiteral("500"), QString::fromLatin1(kAddress));
    if (state == "errors")
        return make<AgentWithdrawPage>(QStringLiteral("5"), QString::fromLatin1(kBadAddress));
    return make<AgentWithdrawPage>();
}

}  // namespace

// Built on the first call and kept for the life of the process, so the pointers findAgentShot()
// hands out stay valid.
const std::vector<AgentShot>& agentShots() {
    static const std::vector<AgentShot> shots{
        {"agent",
         {"ineligible", "eligible", "pending", "rejected", "suspended", "frozen", "revoked",
          "active", "error"},
         [](const std::string&) { return make<PlatformAgentCenterPage>(); }},
        {"agent-apply", {"apply", "available", "checking", "taken", "change"}, applyPage},
        {"agent-withdraw", {"empty", "estimate", "errors", "fee-waived"}, withdrawPage},
        {"agent-commissions",
         {"active"},
         [](const std::string&) { return make<AgentCommissionsPage>(); }},
        {"agent-invitees",
         {"active"},
         [](const std::string&) { return make<AgentInviteesPage>(); }},
        {"agent-withdrawals",
         {"active"},
         [](const std::string&) { return make<AgentWithdrawalsPage>(); }},
        {"agent-rules", {"active"}, [](const std::string&) { return make<AgentRulesPage>(); }},
        {"agent-qr",
         {"active"},
         [](const std::string&) {
             // The link and the caption are made from the same host, so the code and the text
             // under it agree.
             const QString host = agentHostOf(std::string("demo"));
             return make<AgentQrSheet>(QStringLiteral("https://") + host, host);
         }},
    };
    return shots;
}

// Screen names are matched exactly, and an unknown one gives null.
const AgentShot* findAgentShot(const std::string& screen) {
    for (const AgentShot& s : agentShots())
        if (s.screen == screen)
            return &s;
    return nullptr;
}

// The order matters: the double is switched first, then the account signs in, then the overview is
// refreshed, so the refresh already reads the wanted state.
bool prepareAgentShot(const AgentShot& shot, const std::string& state, reactive::Container& c,
                      const std::function<bool(const std::string& path, base::Json body)>& post,
                      std::string& error) {
    // Checked before anything is posted, so a mistyped state leaves the double as it was.
    if (std::find(shot.states.begin(), shot.states.end(), state) == shot.states.end()) {
        error = "no state " + state + " for " + shot.screen;
        return false;
    }
    // These three switches are sent every time, so values from an earlier shot do not carry over.
    base::Json body = {{"status", "active"}, {"eligible", true}, {"fail_overview", false}};
    if (shot.screen == "agent") {
        // Three states are not statuses of their own. They are sent as "none" and told apart by
        // the two switches below, while "frozen", for example, is sent as it is.
        body["status"] = state == "ineligible" || state == "eligible" || state == "error"
                             ? std::string("none")
                             : state;
        body["eligible"] = state != "ineligible";
        body["fail_overview"] = state == "error";
    } else if (shot.screen == "agent-apply") {
        // Changing an address needs an agent who is already active; the other apply states start
        // from someone who is not an agent.
        body["status"] = state == "change" ? "active" : "none";
    } else if (shot.screen == "agent-withdrawals") {
        body["sample_withdrawals"] = true;
    }
    if (!post("/__control/agent", body)) {
        error = "the double refused the agent switch";
        return false;
    }
    if (!dev::signedInDemoAccount(c)) {
        error = "the sign-in did not finish";
        return false;
    }
    // The outcome is not checked, because in the "error" state the overview is told to fail and
    // the page is meant to show that.
    succeeded(c.notifier(platformAgentProvider).refresh());
    pumpFor(500);
    // The availability check waits on the double, so the page shows it running.
    if (shot.screen == "agent-apply" && state == "checking" &&
        !post("/__control/fault", {{"host", "api-a"},
                                   {"mode", "slow:30000"},
                                   {"path", "/api/v1/user/agent/slug/check"}})) {
        error = "the double refused the slow check";
        return false;
    }
    return true;
}

}  // namespace velquin::dev
