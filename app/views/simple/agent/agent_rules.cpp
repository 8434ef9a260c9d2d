/*
 * Turns the agent programme's rules into titled sections of localized text and shows them in one
 * card. The section list is built as plain data from the overview, apart from any view, and the
 * page then draws each entry. The page watches the provider's overview, so it moves from the
 * loading message to the rules once there is one.
 */
#include "app/views/simple/agent/agent_rules.h"
#include "app/views/simple/common.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"

#include "app/l10n/app_localizations.h"
#include "app/providers/platform_agent.h"
#include "app/ui/inline_message.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/agent/agent_formats.h"
#include "app/views/simple/agent/agent_pages.h"
#include "app/views/simple/agent/agent_pieces.h"
#include "engine/views/basic.h"
#include "orlith_ui/page_transition.h"
#include "reactive/views/consumer.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

// The sections come out in a fixed order: becoming an agent, rates, withdrawal, notice. Rates,
// limits and fees are read from the overview, so the text follows the values the service sets;
// only the example's order amounts are fixed here.
std::vector<AgentRuleSection> agentRuleSections(const AppLocalizations& l10n,
                                                const PlatformAgentOverview& o) {
    const PlatformAgentRules& r = o.rules;
    std::vector<AgentRuleSection> out;
    out.push_back(
        {l10n.agentRulesBecome(), {l10n.agentRulesBecomeBody(o.eligibility.required)}, {}});

    // Built as a local first, because its number of lines depends on the levels and its example is
    // filled in last.
    AgentRuleSection rates{
        l10n.agentRulesRates(), {l10n.agentRulesFirstOrder(agentRate(r.firstOrderRate))}, {}};
    // A level with no invitee threshold gets the base wording, since a required count of 0 would
    // make no sense to a reader.
    for (const PlatformAgentLevelRule& level : r.levels)
        rates.lines.push_back(
            level.minPaidInvitees > 0
                ? l10n.agentRulesLevel(level.level, agentRate(level.rate), level.minPaidInvitees)
                : l10n.agentRulesLevelBase(level.level, agentRate(level.rate)));
    rates.lines.push_back(l10n.agentRulesRecurring());
    rates.lines.push_back(l10n.agentRulesSettle(r.confirmDays));
    // Without levels there is no rate to show and `back()` would be undefined, so the example
    // stays empty.
    if (!r.levels.empty()) {
        const PlatformAgentLevelRule* example = &r.levels.back();
        // Level 3 is preferred for the example; when the list has none, the last entry stays.
        // Levels 1 and 2 alone therefore give an example at level 2. The pointer refers into
        // `r.levels` and is used only within this block.
        for (const PlatformAgentLevelRule& level : r.levels)
            if (level.level == 3) {
                example = &level;
                break;
            }
        // The same amount goes into the shown order and into its share, 3000 for the first order
        // and 10000 for the later one; change both together or the sentence no longer adds up.
        rates.example = l10n.agentRulesExample(
            agentCny(3000), agentCny(agentShareFen(3000, r.firstOrderRate)), agentCny(10000),
            example->level, agentCny(agentShareFen(10000, example->rate)));
    }
    out.push_back(std::move(rates));

    const PlatformAgentWithdrawRule& w = r.withdraw;
    out.push_back(
        {l10n.agentRulesWithdraw(),
         {l10n.agentRulesWithdrawMethod(agentCny(w.minAmount)),
          l10n.agentRulesWithdrawRate(QString::fromStdString(w.cnyPerUsdt)),
          l10n.agentRulesWithdrawFee(agentCny(w.freeFeeAmount), QString::fromStdString(w.feeUsdt),
                                     QString::fromStdString(w.inactiveAddressFeeUsdt)),
          l10n.agentRulesWithdrawArrival()},
         {}});
    out.push_back({l10n.agentRulesNotice(), {l10n.agentRulesNoticeBody()}, {}});
    return out;
}

namespace {

// Draws one section. The card is given a spacing of 0, so the 18 above each section but the first
// is the only gap between them.
ViewPtr section(engine::BuildContext& c, const AgentRuleSection& s, bool first) {
    std::vector<ViewPtr> children{agentText(c, s.title, SimpleTextStyle::account, false, true)};
    for (size_t i = 0; i < s.lines.size(); ++i) {
        // Lines are numbered from 1 only when there are several. With three levels the rates
        // section runs to 6: first order 1, levels 2 to 4, recurring 5, settlement 6.
        const QString line = s.lines.size() > 1
                                 ? QString::number(i + 1) + QStringLiteral(". ") + s.lines[i]
                                 : s.lines[i];
        children.push_back(agentText(c, line, SimpleTextStyle::body));
    }
    if (s.example)
        children.push_back(make<engine::Padding>(
            engine::EdgeInsets{0, 4, 0, 0},
            agentWell(agentText(c, *s.example, SimpleTextStyle::caption, true),
                      engine::EdgeInsets::all(12))));
    return make<engine::Padding>(
        engine::EdgeInsets{0, first ? 0.0 : 18.0, 0, 0},
        engine::column(std::move(children),
                       engine::columnConfig(engine::MainAxisAlignment::start,
                                            engine::CrossAxisAlignment::stretch,
                                            engine::MainAxisSize::min, 6)));
}

class RulesBody final : public reactive::ConsumerView {
public:
    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        // Selects just the overview, so the view depends on that part of the provider's state and
        // not on the rest.
        const auto overview = ref.watch(platformAgentProvider,
                                        [](const PlatformAgentState& s) { return s.overview; });
        Scaffold::Options options;
        ViewPtr element;
        if (!overview) {
            element = make<InlineMessage>(l10n.loading(), orlith::BannerLevel::error);
        } else {
            // The link to the commissions page appears only when the overview has a ledger; while
            // loading there is no header action at all.
            if (overview->hasLedger()) {
                engine::Element* self = &context;
                options.extraActions.push_back(agentHeaderAction(l10n.agentCommissions(), [self] {
                    orlith::BaseNavigator::push(*self, make<AgentCommissionsPage>()).detach();
                }));
            }
            std::vector<ViewPtr> sections;
            const auto all = agentRuleSections(l10n, *overview);
            for (size_t i = 0; i < all.size(); ++i)
                sections.push_back(section(context, all[i], i == 0));
            element = agentCard(std::move(sections), 0, engine::valueKey("agent-rules"));
        }
        // The support button is passed as the bottom action, so it stays reachable below the
        // scrolling rules and also during loading.
        return make<Scaffold>(agentPageBody({element}, agentSupportButton(true)), l10n.agentRules(),
                              std::move(options));
    }
};

}  // namespace

ViewPtr AgentRulesPage::build(engine::BuildContext&) const {
    return make<RulesBody>();
}

}  // namespace velquin
