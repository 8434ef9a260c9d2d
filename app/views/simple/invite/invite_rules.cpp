/*
 * Gates the invitation page behind sign-in, presents the reward rules in a sheet, and builds the
 * row and the banner that lead to the page. The row and the banner both start openInvitePage from
 * a tap, and that function passes the actual push to the login helper as a deferred action. The
 * sheet works from its own copy of the overview and reports its confirm button by popping true,
 * which showInviteRules turns into an optional. The banner takes its subtitle from the invitation
 * provider and writes its dismissal into the app settings.
 */
#include "app/views/simple/invite/invite_rules.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/providers/config.h"
#include "app/providers/platform_invite.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/ui/list_item.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/platform_login.h"
#include "app/views/simple/common.h"
#include "app/views/simple/invite/invite_common.h"
#include "app/views/simple/invite/invite_page.h"
#include "app/views/simple/me.h"
#include "app/views/simple/me_glyphs.h"
#include "app/views/simple/settings_form.h"
#include "app/views/simple/style.h"
#include "engine/focus/focus_view.h"
#include "engine/navigation/navigator.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/sheets.h"

namespace velquin {

namespace {

using engine::make;
using engine::ViewPtr;

engine::KeyPtr vkey(const QString& name) {
    return engine::valueKey(name);
}

}  // namespace

// The push is wrapped in an action so that the login helper decides when it runs; for a guest that
// is after the login page. The context is only dereferenced at that moment, so it must still be
// alive then.
base::Task<void> openInvitePage(engine::BuildContext& context, reactive::ViewRef& ref) {
    engine::BuildContext* c = &context;
    std::function<base::Task<void>()> action = [c]() -> base::Task<void> {
        // The task ends when the page is popped, which keeps the whole chain pending for as long
        // as the page is open. Whatever value the page pops with is dropped.
        base::Task<QVariant> closed = orlith::BaseNavigator::push(*c, make<InvitePage>());
        co_await std::move(closed);
    };
    base::Task<void> run = runPlatformLoginAction(context, ref, std::move(action));
    co_await std::move(run);
}

// The result is either true or none, never false: a sheet closed without a value and one closed
// with false both come back as none.
base::Task<std::optional<bool>> showInviteRules(engine::BuildContext& context,
                                                PlatformInviteOverview overview) {
    // The builder holds its own copy of the overview, so building the sheet does not depend on the
    // caller's object.
    orlith::SheetBuilder builder = [overview](engine::BuildContext&) -> ViewPtr {
        return make<InviteRulesSheet>(overview);
    };
    base::Task<QVariant> sheet = orlith::showSheet(context, std::move(builder));
    const QVariant result = co_await std::move(sheet);
    // A dismissed sheet leaves an invalid QVariant, while the confirm button pops QVariant(true).
    if (result.isValid() && result.toBool())
        co_return true;
    co_return std::nullopt;
}

// Stacks the intro, the table of rewards, the numbered rules and the confirm button in one
// scrolling column.
ViewPtr InviteRulesSheet::build(engine::BuildContext& context) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const QString code = QString::fromStdString(overview.code);
    engine::Text::Options intro;
    std::vector<ViewPtr> children{make<engine::Text>(
        inviteRulesIntroSpan(l10n.inviteRulesIntro(code), code,
                             simpleTextStyleOf(context, SimpleTextStyle::body, true),
                             simpleTextStyleOf(context, SimpleTextStyle::body, false, true)),
        intro, vkey("invite-rules-intro"))};

    const engine::TextStyle heading = simpleTextStyleOf(context, SimpleTextStyle::caption, true);
    SimpleTextOptions regular;
    regular.weight = 400;
    SimpleTextOptions semibold;
    semibold.weight = 600;
    std::vector<ViewPtr> rows;
    // The column titles are a list item in the same section as the rewards, so with no rules the
    // section still shows this one row.
    ListItem::Parts head;
    head.trailing = engine::text(l10n.inviteRulesYouGet(), heading);
    rows.push_back(ListItem::plain(engine::text(l10n.inviteRulesFriendBuys(), heading), head));
    // Rows keep the order of the overview. The key is built from the period, as in
    // invite-rule-quarter, so two rules for one period would share a key.
    for (const PlatformInviteRule& rule : overview.rules) {
        ListItem::Parts parts;
        parts.trailing = engine::text(inviteDuration(l10n, rule.days),
                                      simpleTextStyleOf(context, SimpleTextStyle::body, semibold));
        rows.push_back(ListItem::plain(
            engine::text(PlatformPlanPeriodInviteL10n::inviteLabel(rule.period),
                         simpleTextStyleOf(context, SimpleTextStyle::body, regular)),
            parts, {}, vkey(QStringLiteral("invite-rule-") + invitePeriodName(rule.period))));
    }
    children.push_back(settingsSection(std::move(rows)));

    std::vector<ViewPtr> numbered;
    int number = 1;
    // The number serves both the mark and the key. A bonus of 7 days gives five texts, keyed
    // invite-rule-text-1 to invite-rule-text-5; without a bonus there are four.
    for (const QString& text : inviteRuleTexts(l10n, overview.inviteeBonusDays)) {
        numbered.push_back(engine::row(
            {make<InviteNumberMark>(number, 20),
             make<engine::Expanded>(
                 engine::text(text, simpleTextStyleOf(context, SimpleTextStyle::caption, regular),
                              vkey(QStringLiteral("invite-rule-text-%1").arg(number))))},
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start,
                              engine::MainAxisSize::max, 10)));
        ++number;
    }
    children.push_back(inviteColumn(std::move(numbered), 10));

    SimpleActionButton::Options confirm;
    confirm.prominent = true;
    // Runs on a tap while the sheet is mounted, so the captured context is still its own. The
    // popped true is the value showInviteRules waits for.
    confirm.onPressed = [&context] {
        if (engine::NavigatorState* navigator = engine::Navigator::of(context))
            navigator->pop(QVariant(true));
    };
    children.push_back(
        make<SimpleActionButton>(l10n.inviteRulesConfirm(), confirm, vkey("invite-rules-confirm")));

    // The insets go into the sliver's padding, not around the scroll view, so content can scroll
    // through those areas. A bottom inset of 34 leaves 54 below the button.
    const double top = orlith::BuildContextExtension::contentTopPadding(context);
    const double bottom = orlith::BuildContextExtension::bottomInset(context);
    ViewPtr scroll =
        make<engine::CustomScrollView>(std::vector<ViewPtr>{make<engine::SliverPadding>(
            engine::EdgeInsets{18, top, 18, bottom + 20},
            make<engine::SliverToBoxAdapter>(inviteColumn(std::move(children), 16)))});
    return make<Scaffold>(scroll, l10n.inviteRulesTitle());
}

ViewPtr InviteEntry::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    ListItem::Parts parts;
    parts.leading = inviteGlyph(MeGlyphs::gift(), 22);
    // With the minimum main-axis size the badge and chevron take only their own width and leave
    // the rest of the row to the title.
    engine::FlexConfig trailing = engine::rowConfig();
    trailing.mainAxisSize = engine::MainAxisSize::min;
    trailing.spacing = 6;
    parts.trailing = engine::row(
        {make<InviteTag>(l10n.inviteEntryBadge()),
         inviteGlyph(AppGlyphs::chevronForward(), 18,
                     orlith::BuildContextExtension::colorScheme(context).onSurfaceVariant)},
        trailing);
    // The tap comes after build has returned, so the handler copies pointers to the context and
    // ref. It is a plain void callback, hence the detached task.
    reactive::ViewRef* r = &ref;
    engine::BuildContext* c = &context;
    return ListItem::plain(
        engine::text(l10n.inviteFriends(), simpleTextStyleOf(context, SimpleTextStyle::body)),
        parts, [c, r] { openInvitePage(*c, *r).detach(); }, vkey("me-invite-entry"));
}

// This view writes the dismissed flag but does not read it; whether the banner appears is decided
// where it is placed.
ViewPtr InviteBanner::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const std::optional<PlatformInviteRule> top =
        ref.watch(platformInviteProvider, [](const PlatformInviteState& s) {
            // Both a missing overview and an overview without a top rule end as none, which
            // selects the general subtitle below.
            return s.overview ? s.overview->topRule() : std::nullopt;
        });
    const QString subtitle =
        top ? l10n.inviteBannerSubtitle(PlatformPlanPeriodInviteL10n::inviteLabel(top->period),
                                        inviteDuration(l10n, top->days))
            : l10n.inviteHeroSubtitle();
    reactive::ViewRef* r = &ref;
    engine::BuildContext* c = &context;
    // One handler serves the card and the button, so a tap on either takes the same sign-in path.
    auto open = [c, r] { openInvitePage(*c, *r).detach(); };
    engine::Text::Options sub;
    sub.style = simpleTextStyleOf(context, SimpleTextStyle::caption, true);
    sub.maxLines = 2;
    sub.overflow = engine::TextOverflow::ellipsis;
    SimpleActionButton::Options action;
    action.prominent = true;
    action.onPressed = open;
    orlith::IconButton::Options close;
    close.icon = inviteGlyph(ScaffoldGlyphs::close(), 16);
    close.tooltip = l10n.close();
    // The update receives the settings by value and returns the changed copy, so the other
    // settings stay as they were.
    close.onPressed = [r] {
        r->notifier(appSettingProvider).update([](AppSettingProps s) {
            s.inviteBannerDismissed = true;
            return s;
        });
    };
    orlith::Card::Options card;
    card.onTap = open;
    card.radius = 28;
    card.padding = engine::EdgeInsets::all(14);
    return make<orlith::Card>(
        card,
        inviteRow(
            {inviteArtwork(kInviteMascotAsset, 56, 60),
             make<engine::Expanded>(inviteColumn(
                 {engine::text(l10n.inviteBannerTitle(),
                               simpleTextStyleOf(context, SimpleTextStyle::body, false, true)),
                  make<engine::Text>(subtitle, sub)},
                 2)),
             // The card opens the same page: one Tab stop for both.
             engine::excludeFocus(make<SimpleActionButton>(l10n.inviteBannerAction(), action,
                                                           vkey("me-invite-banner-action"))),
             make<orlith::IconButton>(close, vkey("me-invite-banner-close"))},
            10),
        vkey("me-invite-banner"));
}

}  // namespace velquin
