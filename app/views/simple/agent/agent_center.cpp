// GCC 12 reports the optional texts of views built here as maybe-uninitialized (a false
// positive of its inliner).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "app/views/simple/agent/agent_center.h"
#include "orlith_ui/engine_color.h"

#include <algorithm>

#include "app/l10n/app_localizations.h"
#include "app/providers/platform_agent.h"
#include "app/ui/inline_message.h"
#include "app/ui/list_item.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/agent/agent_formats.h"
#include "app/views/simple/agent/agent_pages.h"
#include "app/views/simple/agent/agent_pieces.h"
#include "app/views/simple/common.h"
#include "app/views/simple/me.h"
#include "base/executor.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/sheets.h"
#include "reactive/views/consumer.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

// Two separate things block a change: one already pending, or a `changeAvailableAt` still ahead.
// An absent time means no wait, and a time equal to `nowSeconds` already allows it. domainCard
// depends on this: a false result without a pending change proves that `changeAvailableAt` holds a
// value.
bool agentDomainChangeAllowed(const PlatformAgentDomain& domain, int64_t nowSeconds) {
    return !domain.pendingChange &&
           (!domain.changeAvailableAt || *domain.changeAvailableAt <= nowSeconds);
}

namespace {

using Open = std::function<void(std::function<ViewPtr()>)>;

// Reads the executor's clock, so the cards follow whatever clock the executor runs on. The
// division drops the milliseconds (1999 ms gives 1) to match the epoch seconds of
// `changeAvailableAt`.
int64_t nowSeconds() {
    return base::Executor::current().clock().wallMillis() / 1000;
}

// The row takes the full width (`max`), so an Expanded first child fills the room left and pushes
// a badge or count to the far end.
ViewPtr spacedRow(std::vector<ViewPtr> children, double spacing = 8) {
    return engine::row(std::move(children), engine::rowConfig(engine::MainAxisAlignment::start,
                                                              engine::CrossAxisAlignment::center,
                                                              engine::MainAxisSize::max, spacing));
}

// Depends on the programme's rules alone, so the ineligible and eligible stages show the same
// table.
ViewPtr rates(engine::BuildContext& c, const AppLocalizations& l10n,
              const PlatformAgentRules& rules) {
    return agentCard(
        {agentText(c, l10n.agentRates(), SimpleTextStyle::body, false, true), agentRateTable(rules),
         agentText(c, l10n.agentRatesHint(), SimpleTextStyle::caption, true)},
        12);
}

// `link` is already unwrapped: stageContent adds this card only when the overview has an invite
// URL.
ViewPtr inviteLink(engine::BuildContext& c, const AppLocalizations& l10n, const QString& link) {
    return agentCard({agentText(c, l10n.agentInviteLink(), SimpleTextStyle::body, false, true),
                      agentLinkBox(link, AgentGlyphs::link()), agentLinkActions(link)},
                     10);
}

ViewPtr eligibility(engine::BuildContext& c, const AppLocalizations& l10n,
                    const PlatformAgentOverview& o) {
    // A copy of the themed style, so the primary colour applies to this figure and not to other
    // text of the same style.
    engine::TextStyle figure = simpleTextStyleOf(c, SimpleTextStyle::price, false, true);
    figure.color = orlith::toEngineColor(orlith::BuildContextExtension::colorScheme(c).primary);
    engine::TextSpan span;
    // Both parts are spans of one Text, so the large figure and the muted remainder flow as a
    // single line: 3 paid invitees of 5 required read "3 / 5".
    span.children.push_back(
        engine::TextSpan{QString::number(o.eligibility.paidInvitees), figure, {}});
    span.children.push_back(
        engine::TextSpan{QStringLiteral(" / ") + QString::number(o.eligibility.required),
                         simpleTextStyleOf(c, SimpleTextStyle::plan, true),
                         {}});
    return agentCard(
        {agentText(c, l10n.agentPaidInvitees(), SimpleTextStyle::caption, true),
         make<engine::Text>(span, engine::Text::Options{}), agentProgress(o.eligibility.progress()),
         agentText(c, l10n.agentEligibilityHint(o.eligibility.missing(), o.rules.confirmDays),
                   SimpleTextStyle::caption, true)},
        12);
}

// Takes the place of the progress card once the stage is eligible; the count stays as a caption
// and the badge replaces the bar.
ViewPtr eligibleCard(engine::BuildContext& c, const AppLocalizations& l10n,
                     const PlatformAgentEligibility& e) {
    return agentCard(
        {spacedRow(
            {make<engine::Expanded>(engine::column(
                 {agentText(c, l10n.agentEligibleTitle(), SimpleTextStyle::body, false, true),
                  agentText(c, l10n.agentPaidInviteesCount(e.paidInvitees, e.required),
                            SimpleTextStyle::caption, true)},
                 engine::columnConfig(engine::MainAxisAlignment::start,
                                      engine::CrossAxisAlignment::start, engine::MainAxisSize::min,
                                      2))),
             agentBadge(l10n.agentEligibleBadge(), AgentTone::success)})},
        12);
}

// Builds the navigation rows shared by the active stage and the suspended, frozen and revoked
// ones. Only the active stage passes `withRules` as true and gets the fourth row.
ViewPtr ledgerEntries(engine::BuildContext& c, const AppLocalizations& l10n, const Open& open,
                      bool withRules) {
    // Captures by reference, which is fine only because the lambda is called within this function
    // and never stored.
    const auto entry = [&](const char* key, const orlith::GlyphPtr& glyph, const QString& title,
                           std::function<ViewPtr()> page) {
        orlith::GlyphIcon::Options chevron;
        chevron.size = 16;
        ListItem::Parts parts;
        parts.leading = make<SimpleIcon>(glyph);
        parts.trailing = make<orlith::GlyphIcon>(AgentGlyphs::chevron(), chevron);
        // The tap comes after this function has returned, so its handler holds copies of `open`
        // and `page`. The page is made at the tap, not together with the row.
        return ListItem::plain(
            agentText(c, title, SimpleTextStyle::body), parts, [open, page] { open(page); },
            engine::valueKey(key));
    };
    std::vector<ViewPtr> rows{
        entry("agent-entry-commissions", AgentGlyphs::sparkles(), l10n.agentCommissions(),
              [] { return make<AgentCommissionsPage>(); }),
        entry("agent-entry-invitees", AgentGlyphs::people(), l10n.agentInvitees(),
              [] { return make<AgentInviteesPage>(); }),
        entry("agent-entry-withdrawals", AgentGlyphs::wallet(), l10n.agentWithdrawals(),
              [] { return make<AgentWithdrawalsPage>(); }),
    };
    if (withRules)
        rows.push_back(entry("agent-entry-rules", AgentGlyphs::book(), l10n.agentRules(),
                             [] { return make<AgentRulesPage>(); }));
    return make<SimpleSection>(std::move(rows));
}

// Shows the amounts and the withdraw button. The button's handler, and the line that explains its
// absence, both hang on `can`.
ViewPtr balanceCard(engine::BuildContext& c, const AppLocalizations& l10n,
                    const PlatformAgentOverview& o, const Open& open) {
    const PlatformAgentBalance b = o.balance.value_or(PlatformAgentBalance{});
    const AgentBadgeText badge = agentStatusBadge(l10n, o);
    const int64_t minimum = o.rules.withdraw.minAmount;
    SimpleActionButton::Options withdraw;
    withdraw.prominent = true;
    // Needs the active status, a real balance and at least the minimum, all in fen: with a minimum
    // of 10000, an available 9999 leaves the button without a handler and 10000 gives it one.
    const bool can = o.status == PlatformAgentStatus::active && o.balance && b.available >= minimum;
    if (can)
        withdraw.onPressed = [open] { open([] { return make<AgentWithdrawPage>(); }); };
    std::vector<ViewPtr> children{
        spacedRow({make<engine::Expanded>(
                       agentText(c, l10n.agentAvailableBalance(), SimpleTextStyle::caption, true)),
                   agentBadge(badge.text, badge.tone)}),
        agentText(c, agentCny(b.available), SimpleTextStyle::value, false, true, std::nullopt, 1,
                  engine::valueKey("agent-available")),
        engine::row(
            {make<engine::Expanded>(
                 agentMiniStat(l10n.agentPendingConfirm(), agentCny(b.pendingConfirm))),
             make<engine::Expanded>(agentMiniStat(l10n.agentMonthCommission(), agentCny(b.month)))},
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start,
                              engine::MainAxisSize::max, 10)),
    };
    // Left out at zero, so the line appears only while some money is on its way out.
    if (b.withdrawing > 0)
        children.push_back(agentText(c, l10n.agentWithdrawingAmount(agentCny(b.withdrawing)),
                                     SimpleTextStyle::caption, true));
    children.push_back(make<SimpleActionButton>(l10n.agentWithdraw(), withdraw,
                                                engine::valueKey("agent-withdraw")));
    // The exact opposite of the handler's condition, so the button is either usable or has the
    // minimum written under it.
    if (!can) {
        engine::Text::Options t;
        t.style = simpleTextStyleOf(c, SimpleTextStyle::caption, true);
        t.align = engine::TextAlign::center;
        children.push_back(make<engine::Text>(l10n.agentWithdrawMinimum(agentCny(minimum)), t));
    }
    return agentCard(std::move(children), 10);
}

// Draws the progress to the next level, one cell for each level in the rules, and a caption that
// either names what is still needed or says the top is reached.
ViewPtr levelCard(engine::BuildContext& c, const AppLocalizations& l10n,
                  const PlatformAgentLevel& level, const PlatformAgentRules& rules) {
    // Either value missing counts as the top level. Past this test both `nextLevel` and
    // `nextLevelMin` are dereferenced, so both must be checked here.
    const bool top = !level.nextLevel || !level.nextLevelMin;
    // Below the top the count shows the goal too: 12 invitees with a next minimum of 20 give "12 /
    // " and then the localized text for 20 people. At the top there is no goal to show.
    const QString count = top ? l10n.agentPeople(level.paidInvitees)
                              : QString::number(level.paidInvitees) + QStringLiteral(" / ") +
                                    l10n.agentPeople(*level.nextLevelMin);
    std::vector<ViewPtr> cells;
    for (const PlatformAgentLevelRule& rule : rules.levels) {
        const QString label = QStringLiteral("L") + QString::number(rule.level);
        ViewPtr cell;
        // The account's own level shows its personal rate when there is an override, otherwise the
        // level's rate. The other cells keep the rates of the rules: for an account at level 2, L1
        // is success, L2 accent and L3 neutral.
        if (rule.level == level.level)
            cell = agentRateCell(level.rateOverride.value_or(level.rate), label, AgentTone::accent);
        else
            cell =
                agentRateCell(rule.rate, label,
                              rule.level < level.level ? AgentTone::success : AgentTone::neutral);
        // Expanded makes the cells share the row's width, however many levels the rules list.
        cells.push_back(make<engine::Expanded>(std::move(cell)));
    }
    const QString first = agentRate(rules.firstOrderRate);
    QString caption;
    if (top) {
        caption = l10n.agentLevelMaxed(first);
    } else {
        // A given `remaining` wins; otherwise it is the difference, 20 - 12 = 8. `value_or`
        // evaluates its argument in either case, so `nextLevelMin` must be set, which `top` being
        // false ensures. The clamp turns a count already past the minimum into 0 and caps the
        // figure at 2^30, within a 32-bit int.
        const int64_t needed = std::clamp<int64_t>(
            level.remaining.value_or(*level.nextLevelMin - level.paidInvitees), 0, 1073741824);
        caption = l10n.agentLevelNext(needed, *level.nextLevel, first);
    }
    return agentCard(
        {spacedRow({make<engine::Expanded>(agentText(c, l10n.agentLevelProgress(),
                                                     SimpleTextStyle::body, false, true)),
                    agentText(c, count, SimpleTextStyle::caption, true)}),
         agentProgress(level.progress()),
         engine::row(std::move(cells), engine::rowConfig(engine::MainAxisAlignment::start,
                                                         engine::CrossAxisAlignment::start,
                                                         engine::MainAxisSize::max, 6)),
         agentText(c, caption, SimpleTextStyle::caption, true)},
        10);
}

// Precondition: `o.domain` holds a value, since it is dereferenced at once; stageContent checks it
// before the call.
ViewPtr domainCard(engine::BuildContext& c, const AppLocalizations& l10n,
                   const PlatformAgentOverview& o, const Open& open) {
    const PlatformAgentDomain& d = *o.domain;
    // Provisioning is the starting value, so it stands for every status that is neither active nor
    // suspended.
    AgentBadgeText badge{l10n.agentDomainProvisioning(), AgentTone::accent};
    if (d.status == PlatformAgentDomainStatus::active)
        badge = {l10n.agentDomainActive(), AgentTone::success};
    else if (d.status == PlatformAgentDomainStatus::suspended)
        badge = {l10n.agentDomainSuspended(), AgentTone::warning};
    const QString url = QString::fromStdString(d.url);
    const QString host = QString::fromStdString(d.host());
    // The handlers below need an element to show a sheet or copy from, and they run after this
    // function has returned. The pointer doesn't own the element, so the handlers must not outlive
    // it.
    engine::Element* self = &c;
    std::vector<ViewPtr> children{
        spacedRow({make<engine::Expanded>(
                       agentText(c, l10n.agentDomainTitle(), SimpleTextStyle::body, false, true)),
                   agentBadge(badge.text, badge.tone)}),
        agentLinkBox(host, AgentGlyphs::bubble()),
        agentLinkActions(url,
                         [self, url, host] {
                             // The builder captures `url` and `host` by value, because it runs
                             // after the card's locals are gone. `detach` lets the sheet run
                             // without anything waiting for its result.
                             orlith::showSheet(*self, [url, host](engine::BuildContext&) {
                                 return make<AgentQrSheet>(url, host);
                             }).detach();
                         }),
    };
    // Worked out once, so the explanation and the change button below are judged at the same
    // moment and can't both appear.
    const bool allowed = agentDomainChangeAllowed(d, nowSeconds());
    // The pending change comes first and names the requested host. In the second branch nothing is
    // pending, so the block must come from the time, and dereferencing `changeAvailableAt` is
    // valid.
    if (d.pendingChange)
        children.push_back(
            agentText(c, l10n.agentDomainChangePending(agentHostOf(d.pendingChange->slug)),
                      SimpleTextStyle::caption, true));
    else if (!allowed)
        children.push_back(
            agentText(c, l10n.agentDomainChangeAvailable(agentDate(*d.changeAvailableAt)),
                      SimpleTextStyle::caption, true, false, std::nullopt, std::nullopt,
                      engine::valueKey("agent-change-later")));
    // The plain invite link serves as a backup beside the sub-domain; with no URL the whole row is
    // left out.
    if (o.inviteUrl) {
        const QString link = QString::fromStdString(*o.inviteUrl);
        orlith::LabelButtonOptions copy;
        copy.onTap = [self, link] { copyAgentText(*self, link); };
        children.push_back(
            spacedRow({make<engine::Expanded>(agentText(c, l10n.agentBackupLink(link),
                                                        SimpleTextStyle::caption, true, false,
                                                        std::nullopt, 2)),
                       make<orlith::TextButton>(copy, make<engine::Text>(l10n.copy()))}));
    }
    if (allowed) {
        orlith::LabelButtonOptions change;
        // `d` refers into the overview that build holds in a local variable, so the handler takes
        // a copy of the slug instead of a reference.
        const std::string slug = d.slug;
        // The second argument sets a domain change apart from an application: it is true here and
        // false where stageContent opens the same page.
        change.onTap = [open, slug] { open([slug] { return make<AgentApplyPage>(slug, true); }); };
        children.push_back(make<engine::Align>(
            engine::Alignment::centerLeft(),
            make<orlith::TextButton>(change, make<engine::Text>(l10n.agentDomainChange()),
                                     engine::valueKey("agent-change-domain"))));
    }
    return agentCard(std::move(children), 10);
}

// What one stage contributes to the page: its cards from top to bottom, and the view handed over
// separately as the bottom. `bottom` stays null in the ineligible and active stages.
struct StageContent {
    std::vector<ViewPtr> cards;
    ViewPtr bottom;
};

// Turns the overview's stage into views without changing any state. `o` is only borrowed, so each
// handler made here must copy what it needs from it.
StageContent stageContent(engine::BuildContext& c, const PlatformAgentOverview& o,
                          const Open& open) {
    const AppLocalizations l10n = AppLocalizations::of(c);
    StageContent s;
    // Shared by the suspended, frozen and revoked stages, which differ only in glyph, tone and
    // texts. It writes into `s` by reference and is called only from the switch below.
    const auto statusLine = [&](orlith::GlyphPtr glyph, AgentTone tone, QString title,
                                QString line) {
        s.cards.push_back(agentStatusCard(std::move(glyph), tone, title, {std::move(line)}));
        // The balance stays visible in these stages, but as a bare amount with no withdraw button.
        if (o.balance)
            s.cards.push_back(agentCard(
                {agentText(c, l10n.agentAvailableBalance(), SimpleTextStyle::caption, true),
                 agentText(c, agentCny(o.balance->available), SimpleTextStyle::value, false, false,
                           std::nullopt, 1, engine::valueKey("agent-available"))},
                4));
        // Past records stay reachable if the account has a ledger; `false` leaves out the rules
        // row.
        if (o.hasLedger())
            s.cards.push_back(ledgerEntries(c, l10n, open, false));
        s.bottom = agentSupportButton(false);
    };
    // There is no default, so the compiler can warn about a stage added to the enum and not
    // handled here; such a stage would give an empty page body.
    switch (o.stage()) {
        case PlatformAgentStage::ineligible:
        case PlatformAgentStage::eligible: {
            // The two stages share the rates and the invite link; they differ in the first card
            // and in the apply button.
            const bool eligible = o.stage() == PlatformAgentStage::eligible;
            s.cards.push_back(eligible ? eligibleCard(c, l10n, o.eligibility)
                                       : eligibility(c, l10n, o));
            s.cards.push_back(rates(c, l10n, o.rules));
            if (o.inviteUrl)
                s.cards.push_back(inviteLink(c, l10n, QString::fromStdString(*o.inviteUrl)));
            if (eligible) {
                SimpleActionButton::Options apply;
                apply.prominent = true;
                apply.onPressed = [open] {
                    open([] { return make<AgentApplyPage>(std::string(), false); });
                };
                s.bottom = make<SimpleActionButton>(l10n.agentApplyTitle(), apply,
                                                    engine::valueKey("agent-apply"));
            }
            break;
        }
        case PlatformAgentStage::pending: {
            // Holds one or two lines: the hint always, and before it the application's details if
            // there is an application.
            std::vector<QString> lines;
            if (o.application) {
                QStringList parts;
                // The time is optional. With it the line is the submission text, " · " and the
                // host; without it the join has one part and gives the host alone, with no stray
                // separator.
                if (o.application->submittedAt)
                    parts << l10n.agentSubmittedAt(agentDateTime(*o.application->submittedAt));
                parts << agentHostOf(o.application->slug);
                lines.push_back(parts.join(QStringLiteral(" · ")));
            }
            lines.push_back(l10n.agentPendingHint());
            s.cards.push_back(agentStatusCard(AgentGlyphs::clock(), AgentTone::accent,
                                              l10n.agentPendingTitle(), lines));
            s.bottom = agentSupportButton(false);
            break;
        }
        case PlatformAgentStage::rejected: {
            QString note;
            // Trimming comes before the empty test, so a note made only of spaces falls back to
            // the "unknown" text just like a missing one.
            if (o.application && o.application->reviewNote)
                note = QString::fromStdString(*o.application->reviewNote).trimmed();
            if (note.isEmpty())
                note = l10n.unknown();
            // Stays null when the account no longer meets the requirements; the rejection card is
            // then built without a reapply button.
            ViewPtr action;
            if (o.eligibility.eligible) {
                SimpleActionButton::Options again;
                again.prominent = true;
                // Hands the rejected application's slug on to the new one, copied because the
                // handler outlives `o`. Without an application the slug is empty.
                const std::string slug = o.application ? o.application->slug : std::string();
                again.onPressed = [open, slug] {
                    open([slug] { return make<AgentApplyPage>(slug, false); });
                };
                action = make<SimpleActionButton>(l10n.agentReapply(), again,
                                                  engine::valueKey("agent-reapply"));
            }
            s.cards.push_back(agentStatusCard(AgentGlyphs::alert(), AgentTone::error,
                                              l10n.agentRejectedTitle(),
                                              {l10n.agentRejectedReason(note)}, action));
            s.bottom = agentSupportButton(false);
            break;
        }
        case PlatformAgentStage::suspended:
            statusLine(AgentGlyphs::blocked(), AgentTone::warning, l10n.agentSuspendedTitle(),
                       l10n.agentSuspendedHint());
            break;
        case PlatformAgentStage::frozen:
            statusLine(AgentGlyphs::padlock(), AgentTone::error, l10n.agentFrozenTitle(),
                       l10n.agentFrozenHint());
            break;
        case PlatformAgentStage::revoked:
            statusLine(AgentGlyphs::info(), AgentTone::neutral, l10n.agentRevokedTitle(),
                       l10n.agentRevokedHint());
            break;
        case PlatformAgentStage::active:
            // The balance card and the ledger rows are unconditional here; level and domain are
            // optional, and each brings its card only when present.
            s.cards.push_back(balanceCard(c, l10n, o, open));
            if (o.level)
                s.cards.push_back(levelCard(c, l10n, *o.level, o.rules));
            if (o.domain)
                s.cards.push_back(domainCard(c, l10n, o, open));
            s.cards.push_back(ledgerEntries(c, l10n, open, true));
            break;
    }
    return s;
}

// Connects the page to the agent provider: it asks for a refresh when opened, then rebuilds from
// each state it watches. The body is the overview if there is one, an error with a retry button
// once something has been seen, or blank space before that.
class CenterState final : public reactive::ConsumerState<PlatformAgentCenterPage> {
public:
    void initState() override {
        // The refresh waits until the frame is done instead of running inside initState. The page
        // may be gone by then, so the callback owns a share of the flag and must test it first:
        // `mounted()` reads `this`, which may no longer exist.
        context().addPostFrameCallback([this, alive = alive_] {
            if (*alive && mounted())
                ref().notifier(platformAgentProvider).refresh().detach();
        });
    }
    void dispose() override {
        *alive_ = false;
        // The flag is cleared before the base class tears down, so a callback still queued finds
        // it false.
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const PlatformAgentState state = ref.watch(platformAgentProvider);
        // Set by the first overview or error and never reset. A retry that clears the error
        // therefore keeps the message area and button on screen instead of flashing back to a
        // blank page.
        if (state.overview || state.error)
            seen_ = true;
        engine::Element* self = &context;
        // The handlers copy this closure, and it holds the element, not the state. `page()` runs
        // at the push, so each tap makes a new page.
        const Open open = [self](std::function<ViewPtr()> page) {
            orlith::BaseNavigator::push(*self, page()).detach();
        };
        Scaffold::Options options;
        ViewPtr body;
        // An overview wins over an error: as long as the state holds data, the stage is shown and
        // the error is not.
        if (state.overview) {
            const PlatformAgentOverview& o = *state.overview;
            // The header has one action: commissions for an account with a ledger, otherwise the
            // rules.
            if (o.hasLedger())
                options.extraActions.push_back(agentHeaderAction(l10n.agentCommissions(), [open] {
                    open([] { return make<AgentCommissionsPage>(); });
                }));
            else
                options.extraActions.push_back(agentHeaderAction(
                    l10n.agentRules(), [open] { open([] { return make<AgentRulesPage>(); }); }));
            StageContent s = stageContent(context, o, open);
            body = agentPageBody(std::move(s.cards), std::move(s.bottom));
        } else if (seen_) {
            SimpleActionButton::Options retry;
            // While a load runs the button shows busy and has no handler, so repeated taps can't
            // start more refreshes.
            retry.busy = state.loading;
            if (!state.loading)
                retry.onPressed = [this] {
                    this->ref().notifier(platformAgentProvider).refresh().detach();
                };
            // During a retry the error may be absent, and the message then shows the loading text
            // in its place.
            body = make<SimplePageBody>(
                false,
                std::vector<ViewPtr>{make<InlineMessage>(state.error.value_or(l10n.loading()),
                                                         orlith::BannerLevel::error),
                                     make<engine::Align>(engine::Alignment::centerLeft(),
                                                         make<SimpleActionButton>(
                                                             l10n.retry(), retry,
                                                             engine::valueKey("agent-retry")))});
        } else {
            // Nothing has arrived yet, so neither an error nor an empty stage is claimed; the
            // title bar still shows.
            body = make<engine::SizedBox>(std::nullopt, std::nullopt);
        }
        return make<Scaffold>(std::move(body), l10n.agentCenter(), std::move(options));
    }

private:
    // Shared with the post-frame callback, so that it can still be read after this object is
    // destroyed; a plain member could not.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool seen_ = false;
};

}  // namespace

std::shared_ptr<engine::StateBase> PlatformAgentCenterPage::createState() const {
    return std::make_shared<CenterState>();
}

namespace {

// Shows the same badge as the balance card, since both take it from agentStatusBadge.
class MeAgentBadge final : public reactive::ConsumerView {
public:
    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override {
        // Selects the overview alone, so the badge doesn't depend on the loading and error parts
        // of the state.
        const auto overview = ref.watch(platformAgentProvider,
                                        [](const PlatformAgentState& s) { return s.overview; });
        // Takes no space until an overview exists, so callers can place the badge without checking
        // for an agent account.
        if (!overview)
            return make<engine::SizedBox>(0.0, 0.0);
        const AgentBadgeText badge = agentStatusBadge(AppLocalizations::of(context), *overview);
        return agentBadge(badge.text, badge.tone);
    }
};

}  // namespace

engine::ViewPtr meAgentBadge() {
    return make<MeAgentBadge>();
}

}  // namespace velquin
