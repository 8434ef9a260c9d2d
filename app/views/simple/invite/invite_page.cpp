/*
 * Shows the invitation page from the watched provider state and opens the rules, records and
 * poster from it. After the first frame it asks the notifier for a refresh; a build then shows the
 * cards, a notice that invitations are unavailable, an error with a retry button, or a loading
 * mark. Callbacks that open another view carry their own copy of the overview, so they use the
 * data their button was built from. Such work runs detached and may outlast the page, so later
 * steps check a shared flag, cleared on dispose, before they use the page's context. The card
 * builders are free functions without state.
 */
#include "app/views/simple/invite/invite_page.h"

#include "app/common/util/function.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/providers/platform_invite.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/common.h"
#include "app/views/simple/invite/invite_common.h"
#include "app/views/simple/invite/invite_poster.h"
#include "app/views/simple/invite/invite_records.h"
#include "app/views/simple/invite/invite_rules.h"
#include "app/views/simple/me_glyphs.h"
#include "app/views/simple/style.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/selectable_text.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/typography.h"

namespace velquin {

// Takes the overview by value because it is moved into the poster page. The context is used only
// for the push, and nothing after the await touches it. Whatever value the push yields is dropped,
// so awaiting this only tells the caller that the push has finished.
base::Task<void> openInvitePoster(engine::BuildContext& context, PlatformInviteOverview overview) {
    engine::ViewPtr page = engine::make<InvitePosterPage>(std::move(overview));
    base::Task<QVariant> closed = orlith::BaseNavigator::push(context, std::move(page));
    co_await std::move(closed);
}

namespace {

using engine::make;
using engine::ViewPtr;

engine::KeyPtr vkey(const QString& name) {
    return engine::valueKey(name);
}

// Limits the width but sets no minimum: in a space 900 wide the child gets at most 560 with 170
// left on each side, while in one 400 wide it may use all 400.
ViewPtr centered(ViewPtr child) {
    return make<engine::Align>(
        engine::Alignment::topCenter(),
        make<engine::ConstrainedBox>(
            engine::BoxConstraints(0, kInvitePageMaxWidth, 0, engine::kInfinity),
            std::move(child)));
}

ViewPtr textButton(QString label, std::function<void()> onTap, engine::KeyPtr k,
                   ViewPtr icon = nullptr) {
    orlith::LabelButtonOptions o;
    o.onTap = std::move(onTap);
    o.icon = std::move(icon);
    return make<orlith::TextButton>(o, make<engine::Text>(std::move(label)), std::move(k));
}

// Enabled only with something to copy.
std::function<void()> copying(const std::string& text) {
    if (text.empty())
        return {};
    // The closure owns a converted copy of the text, so it can outlive the overview that the
    // string was taken from.
    return [t = QString::fromStdString(text)] { copyInviteText(t); };
}

// An empty retry function means there is nothing to try again, and the button is left out. The
// column is not stretched, so the button keeps its own width under the centred message.
ViewPtr notice(engine::BuildContext& context, const QString& message, std::function<void()> retry) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    engine::Text::Options o;
    o.style = simpleTextStyleOf(context, SimpleTextStyle::body, true);
    o.align = engine::TextAlign::center;
    std::vector<ViewPtr> children{make<engine::Text>(message, o)};
    if (retry)
        children.push_back(textButton(l10n.retry(), std::move(retry), vkey("invite-retry")));
    return make<engine::Center>(make<engine::Padding>(
        engine::EdgeInsets::all(24), inviteColumn(std::move(children), 12, false)));
}

ViewPtr cardHeader(engine::BuildContext& context, const QString& title, const QString& action,
                   std::function<void()> onTap, engine::KeyPtr k) {
    ViewPtr chevron = inviteGlyph(AppGlyphs::chevronForward(), 14);
    orlith::LabelButtonOptions o;
    o.onTap = std::move(onTap);
    // The minimal row keeps the chevron next to its label. The Expanded title below takes the
    // remaining width, which pushes the button to the far edge of the card.
    ViewPtr button = make<orlith::TextButton>(
        o,
        engine::row(
            {make<engine::Text>(action), make<engine::SizedBox>(4.0, 0.0), chevron},
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center,
                              engine::MainAxisSize::min)),
        std::move(k));
    return inviteRow({make<engine::Expanded>(engine::text(
                          title, simpleTextStyleOf(context, SimpleTextStyle::title, false, true))),
                      button},
                     8);
}

ViewPtr hero(engine::BuildContext& context) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    // The column stretches its children, which would pull the pill out to the full width. Align
    // takes that width instead and lets the pill keep its own size at the left.
    ViewPtr texts = inviteColumn(
        {make<engine::Align>(engine::Alignment::centerLeft(),
                             make<InviteTag>(l10n.inviteHeroBadge())),
         engine::text(l10n.inviteHeroTitle(),
                      orlith::textStyleOf(context, orlith::AppTextStyle::title1, true)),
         engine::text(l10n.inviteHeroSubtitle(),
                      simpleTextStyleOf(context, SimpleTextStyle::body, true))},
        8);
    // Built directly and not through inviteRow, which centres its children: here the picture lines
    // up with the bottom edge of the texts.
    return engine::row(
        {make<engine::Expanded>(texts), inviteArtwork(kInviteMascotAsset, 112, 120)},
        engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::end,
                          engine::MainAxisSize::max, 8));
}

// Must be given a definite height, because the column fills its height and holds an Expanded
// child. rewardsCard provides that with a stretched row inside InviteIntrinsicHeight; placed
// straight into the scrolling column, the tile would have no height to divide.
ViewPtr tier(engine::BuildContext& context, const PlatformInviteRule& rule, bool highlighted) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    // The highlighted tile is filled with the primary colour, so both of its text colours switch
    // to onPrimary. Its tag is inverted for the same reason, or it would vanish into the fill.
    const orlith::Color caption = highlighted ? scheme.onPrimary : scheme.onSurfaceVariant;
    const orlith::Color value = highlighted ? scheme.onPrimary : scheme.onSurface;
    std::vector<ViewPtr> children;
    if (highlighted)
        children.push_back(make<InviteTag>(l10n.inviteTopTier(), true));
    engine::Text::Options buys;
    buys.style = withColor(simpleTextStyleOf(context, SimpleTextStyle::caption), caption);
    buys.align = engine::TextAlign::center;
    buys.maxLines = 2;
    buys.overflow = engine::TextOverflow::ellipsis;
    // The caption takes the room the row's tallest tile leaves, sitting on the figure, so a
    // caption that wraps in one tile leaves every tile's figure on one line.
    children.push_back(make<engine::Expanded>(make<engine::Align>(
        engine::Alignment::bottomCenter(),
        make<engine::Text>(
            l10n.inviteFriendBuys(PlatformPlanPeriodInviteL10n::inviteLabel(rule.period)), buys))));
    children.push_back(make<InviteDurationText>(
        rule.days,
        withColor(simpleTextStyleOf(context, SimpleTextStyle::speed, false, true), value),
        withColor(simpleTextStyleOf(context, SimpleTextStyle::body, false, true), value),
        engine::TextAlign::center));
    children.push_back(
        engine::text(l10n.inviteYouGet(),
                     withColor(simpleTextStyleOf(context, SimpleTextStyle::caption), caption)));
    engine::BoxDecoration d;
    d.color = orlith::toEngineColor(scheme.primary);
    d.borderRadius = engine::Radius::circular(16);
    ViewPtr content = make<engine::Padding>(
        engine::EdgeInsets::symmetric(8, 12),
        engine::column(std::move(children), engine::columnConfig(engine::MainAxisAlignment::center,
                                                                 engine::CrossAxisAlignment::center,
                                                                 engine::MainAxisSize::max, 4)));
    // The key names the period and not the position, so a tier keeps its key when the order of the
    // rules changes.
    engine::KeyPtr key = vkey(QStringLiteral("invite-tier-") + invitePeriodName(rule.period));
    if (!highlighted)
        return make<orlith::RaisedBox>(d, std::move(content), std::move(key));
    return make<engine::DecoratedBox>(
        d, std::move(content), engine::RenderDecoratedBox::Position::background, std::move(key));
}

ViewPtr rewardsCard(engine::BuildContext& context, const PlatformInviteOverview& overview,
                    std::function<void()> openRules) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    std::vector<ViewPtr> children{cardHeader(context, l10n.inviteRewardsTitle(),
                                             l10n.inviteRulesDetail(), std::move(openRules),
                                             vkey("invite-rules-detail"))};
    // This is a position in the flat list of rules, not within a row, which is why the index below
    // runs on across rows. With five rules and best at 4, the second tile of the second row is
    // highlighted. An empty optional equals no index, so then no tile is.
    const std::optional<std::size_t> best = inviteHighlightedTier(overview);
    std::size_t index = 0;
    for (const auto& rules : inviteTierRows(overview.rules)) {
        std::vector<ViewPtr> tiers;
        for (const PlatformInviteRule& rule : rules) {
            // Each tile takes an equal share of its own row, so a shorter last row has wider
            // tiles: with four rules the fourth fills the whole width.
            tiers.push_back(make<engine::Expanded>(tier(context, rule, best == index)));
            ++index;
        }
        engine::FlexConfig row =
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                              engine::MainAxisSize::max, 8);
        // The row stretches its tiles to its own height, but the scrolling page offers no limit on
        // height. The wrapper supplies one, taken from the tallest tile.
        children.push_back(make<InviteIntrinsicHeight>(engine::row(std::move(tiers), row)));
    }
    if (overview.inviteeBonusDays > 0) {
        const engine::TextStyle caption = simpleTextStyleOf(context, SimpleTextStyle::caption);
        // The caption style on the outer span is the base for both pieces. The label overrides it
        // with the strong form, and the gift text leaves its own style empty to inherit it.
        engine::TextSpan span{{}, caption, {}};
        span.children.push_back({l10n.inviteInviteeGiftLabel(),
                                 simpleTextStyleOf(context, SimpleTextStyle::caption, false, true),
                                 {}});
        span.children.push_back(
            {l10n.inviteInviteeGift(inviteDuration(l10n, overview.inviteeBonusDays)), {}, {}});
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        children.push_back(inviteRaisedBox(
            context, 8, engine::EdgeInsets::symmetric(12, 10),
            inviteRow(
                {inviteGlyph(MeGlyphs::gift(), 20, orlith::ColorSchemeExtension::success(scheme)),
                 make<engine::Expanded>(make<engine::Text>(span, engine::Text::Options{}))},
                10)));
    }
    return inviteCard(inviteColumn(std::move(children), 12), vkey("invite-rewards"));
}

ViewPtr codeCard(engine::BuildContext& context, const PlatformInviteOverview& overview) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    engine::TextStyle codeStyle = simpleTextStyleOf(context, SimpleTextStyle::value, false, true);
    codeStyle.letterSpacing = 4;
    SimpleActionButton::Options copy;
    // An empty code yields an empty function here, so the button has no action to run. The link
    // button below gets its action the same way.
    copy.onPressed = copying(overview.code);
    copy.glyph = MeGlyphs::copy();
    copy.prominent = true;
    // The link is cut to one line on screen, but the button beside it copies the full
    // overview.link, so a shortened display never shortens what is copied.
    engine::Text::Options link;
    link.style = simpleTextStyleOf(context, SimpleTextStyle::body, true);
    link.maxLines = 1;
    link.overflow = engine::TextOverflow::ellipsis;
    return inviteCard(inviteColumn(
        {engine::text(l10n.inviteMyCode(),
                      simpleTextStyleOf(context, SimpleTextStyle::title, false, true)),
         inviteRaisedBox(
             context, 16, engine::EdgeInsets::symmetric(16, 12),
             inviteRow({make<engine::Expanded>(make<orlith::SelectableText>(
                            QString::fromStdString(overview.code), codeStyle, vkey("invite-code"))),
                        make<SimpleActionButton>(l10n.copy(), copy, vkey("invite-copy-code"))},
                       12)),
         inviteRow({inviteGlyph(MeGlyphs::link(), 18, scheme.onSurfaceVariant),
                    make<engine::Expanded>(
                        make<engine::Text>(QString::fromStdString(overview.link), link)),
                    textButton(l10n.inviteCopyLink(), copying(overview.link),
                               vkey("invite-copy-link-inline"))},
                   10)},
        12));
}

// The column stretches its children, so each needs centring in its own way: the value through
// Center and the label through its text alignment, which also centres each line when it wraps.
ViewPtr stat(engine::BuildContext& context, ViewPtr value, const QString& label) {
    engine::Text::Options o;
    o.style = simpleTextStyleOf(context, SimpleTextStyle::caption, true);
    o.align = engine::TextAlign::center;
    return inviteColumn({make<engine::Center>(std::move(value)), make<engine::Text>(label, o)}, 2);
}

ViewPtr statsCard(engine::BuildContext& context, const PlatformInviteOverview& overview,
                  std::function<void()> openRecords) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    // Granted days follow the shared duration rule: 90 is shown as 3 with the month unit, while 0
    // stays a 0 with the day unit. The two other figures are plain counts.
    const PlatformInviteStats& s = overview.stats;
    const engine::TextStyle count = simpleTextStyleOf(context, SimpleTextStyle::title, false, true);
    std::vector<ViewPtr> children{
        cardHeader(context, l10n.inviteMyStats(), l10n.inviteRecords(), std::move(openRecords),
                   vkey("invite-open-records")),
        inviteRow(
            {make<engine::Expanded>(stat(context, engine::text(QString::number(s.invited), count),
                                         l10n.inviteStatInvited())),
             make<engine::Expanded>(stat(context, engine::text(QString::number(s.paid), count),
                                         l10n.inviteStatPaid())),
             make<engine::Expanded>(
                 stat(context,
                      make<InviteDurationText>(
                          s.grantedDays, count,
                          simpleTextStyleOf(context, SimpleTextStyle::caption, false, true)),
                      l10n.inviteStatGranted()))},
            0)};
    // Nothing is added when no days are pending, so the card has neither a note about 0 days nor
    // an empty gap for one.
    if (s.pendingDays > 0) {
        engine::Text::Options o;
        o.style = simpleTextStyleOf(context, SimpleTextStyle::caption, true);
        o.align = engine::TextAlign::center;
        children.push_back(
            make<engine::Text>(l10n.invitePendingNote(inviteDuration(l10n, s.pendingDays)), o,
                               vkey("invite-pending-note")));
    }
    return inviteCard(inviteColumn(std::move(children), 12), vkey("invite-stats"));
}

ViewPtr stepsCard(engine::BuildContext& context) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    SimpleTextOptions titleOptions;
    titleOptions.weight = 600;
    SimpleTextOptions bodyOptions;
    bodyOptions.muted = true;
    bodyOptions.weight = 400;
    // The order here is the numbering: the marks are counted up in the loop below, so moving a
    // pair renumbers the steps and a new pair needs no other change.
    const std::pair<QString, QString> steps[] = {
        {l10n.inviteStep1Title(), l10n.inviteStep1Body()},
        {l10n.inviteStep2Title(), l10n.inviteStep2Body()},
        {l10n.inviteStep3Title(), l10n.inviteStep3Body()},
    };
    std::vector<ViewPtr> rows{engine::text(
        l10n.inviteStepsTitle(), simpleTextStyleOf(context, SimpleTextStyle::title, false, true))};
    int number = 1;
    for (const auto& [title, body] : steps) {
        // Aligned at the top so that the number stays beside the title when the body wraps over
        // several lines.
        rows.push_back(engine::row(
            {make<InviteNumberMark>(number++, 28),
             make<engine::Expanded>(inviteColumn(
                 {engine::text(title,
                               simpleTextStyleOf(context, SimpleTextStyle::body, titleOptions)),
                  engine::text(body,
                               simpleTextStyleOf(context, SimpleTextStyle::caption, bodyOptions))},
                 2))},
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start,
                              engine::MainAxisSize::max, 12)));
    }
    return inviteCard(inviteColumn(std::move(rows), 14));
}

// Callbacks queued or handed on by this state may run after it has gone. Those hold a copy of
// alive_ and test it first; they must not reach for the state or its context before that test.
class InvitePageState final : public reactive::ConsumerState<InvitePage> {
public:
    void initState() override {
        // The refresh waits until the first frame is done, so that a change of provider state
        // cannot arrive while this page is still being set up. The flag is tested before
        // mounted(), because mounted() reads this object and the flag's copy can be read even
        // after the object is gone.
        runAfterFrame([alive = alive_, this] {
            if (*alive && mounted())
                ref().notifier(platformInviteProvider).refresh().detach();
        });
    }
    // The flag is cleared before the base class tears down, so a callback that runs from here on
    // already finds it false.
    void dispose() override {
        *alive_ = false;
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const PlatformInviteState& state = ref.watch(platformInviteProvider);
        Scaffold::Options options;
        ViewPtr body;
        // The order of the cases matters. An overview wins over an error, so if the state holds
        // both, the cards stay and the error is not shown. The loading mark is left for a state
        // with neither.
        if (state.overview && state.overview->enabled) {
            // Copied out of the watched state, because the callbacks made here run later, when the
            // provider may already hold a newer state.
            const PlatformInviteOverview overview = *state.overview;
            // The rules action is added only in this branch, so the app bar offers no rules while
            // loading, after an error or when invitations are disabled.
            options.extraActions.push_back(textButton(
                l10n.inviteRules(), [this, overview] { openRules(overview); },
                vkey("invite-rules")));
            body = content(context, overview);
        } else if (state.overview) {
            body = notice(context, l10n.inviteUnavailable(), {});
        } else if (state.error) {
            // The ref is a parameter of this build, so the retry closure keeps the notifier's
            // address instead. The notifier must therefore live as long as the button can be
            // tapped.
            PlatformInvite* invite = &ref.notifier(platformInviteProvider);
            body = notice(context, *state.error, [invite] { invite->refresh().detach(); });
        } else {
            body = make<engine::Center>(make<orlith::ActivityIndicator>(), vkey("invite-loading"));
        }
        return make<Scaffold>(std::move(body), l10n.inviteFriends(), std::move(options));
    }

private:
    void openRules(const PlatformInviteOverview& overview) {
        rulesThenPoster(&context(), alive_, overview).detach();
    }
    // Static, so that the coroutine cannot touch the state through an implicit this after the
    // sheet closes. The flag and the overview are passed by value and live in the coroutine's
    // frame. The context is a bare pointer, valid after the await only while the flag is still
    // true.
    static base::Task<void> rulesThenPoster(engine::BuildContext* context,
                                            std::shared_ptr<bool> alive,
                                            PlatformInviteOverview overview) {
        base::Task<std::optional<bool>> sheet = showInviteRules(*context, overview);
        const std::optional<bool> confirmed = co_await std::move(sheet);
        // Only an explicit true goes on to the poster. A sheet that ends without an answer gives
        // an empty optional, which compares unequal to true just as false does.
        if (confirmed == true && *alive) {
            base::Task<void> poster = openInvitePoster(*context, std::move(overview));
            co_await std::move(poster);
        }
    }
    void openPoster(const PlatformInviteOverview& overview) {
        openInvitePoster(context(), overview).detach();
    }
    void openRecords(const PlatformInviteOverview& overview) {
        // The records page gets a callback that may be called long after this method returns. It
        // therefore captures the context pointer, the flag and a copy of the overview, but not
        // this; if the invitation page has been disposed, calling it does nothing.
        engine::BuildContext* c = &context();
        std::shared_ptr<bool> alive = alive_;
        auto remind = [c, alive, overview] {
            if (*alive)
                openInvitePoster(*c, overview).detach();
        };
        orlith::BaseNavigator::push(
            context(), make<InviteRecordsPage>(overview.stats, overview.inviteeBonusDays, remind))
            .detach();
    }

    // Puts the cards in a scroll view and keeps the two main buttons in a bar below it, so they
    // remain reachable at any scroll position. Takes an overview that build has already found to
    // be enabled.
    ViewPtr content(engine::BuildContext& context, const PlatformInviteOverview& overview) {
        const AppLocalizations l10n = AppLocalizations::of(context);
        // The page's content starts under the app bar, so its inset is added to the first card's
        // distance from the top: an inset of 56 gives 62. As this is padding inside the scroll
        // view, cards can still pass beneath the bar when scrolled.
        const double top = orlith::BuildContextExtension::appBarInset(context) + 6;
        const double bottom = orlith::BuildContextExtension::bottomInset(context);
        ViewPtr cards = centered(
            inviteColumn({hero(context),
                          rewardsCard(context, overview, [this, overview] { openRules(overview); }),
                          codeCard(context, overview),
                          statsCard(context, overview, [this, overview] { openRecords(overview); }),
                          stepsCard(context)},
                         14));
        ViewPtr scroll =
            make<engine::CustomScrollView>(std::vector<ViewPtr>{make<engine::SliverPadding>(
                engine::EdgeInsets{18, top, 18, 20}, make<engine::SliverToBoxAdapter>(cards))});
        SimpleActionButton::Options copy;
        copy.onPressed = copying(overview.link);
        copy.glyph = MeGlyphs::link();
        SimpleActionButton::Options poster;
        // Without a link onPressed stays empty, in line with what copying returns for the button
        // beside it, so both bar buttons lose their action together.
        if (!overview.link.empty())
            poster.onPressed = [this, overview] { openPoster(overview); };
        poster.glyph = InviteGlyphs::qrCode();
        poster.prominent = true;
        // The bottom inset is added inside the bar, which lifts the buttons clear of the screen's
        // edge: an inset of 34 leaves 46 below them.
        ViewPtr bar = centered(make<engine::Padding>(
            engine::EdgeInsets{18, 8, 18, bottom + 12},
            inviteRow({make<engine::Expanded>(make<SimpleActionButton>(l10n.inviteCopyLink(), copy,
                                                                       vkey("invite-copy-link"))),
                       make<engine::Expanded>(make<SimpleActionButton>(
                           l10n.inviteMakePoster(), poster, vkey("invite-poster")))},
                      12)));
        // The bar takes the height it needs and the Expanded scroll view gets the rest, which
        // gives the scroll view the bounded height it needs inside a column.
        return engine::column({make<engine::Expanded>(scroll), bar},
                              engine::columnConfig(engine::MainAxisAlignment::start,
                                                   engine::CrossAxisAlignment::stretch));
    }

    // Held through a shared pointer because a plain member would be destroyed with the state, just
    // when late callbacks need to read it. It starts true, turns false once in dispose and is
    // never set back.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::shared_ptr<engine::StateBase> InvitePage::createState() const {
    return std::make_shared<InvitePageState>();
}

}  // namespace velquin
