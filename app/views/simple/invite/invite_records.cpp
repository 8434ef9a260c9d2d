/*
 * Shows what a user's invitations have brought: totals, a filter and a list of invited friends
 * that a provider loads page by page. Each build picks the records that pass the filter, and a
 * further page is asked for when the last visible row is built or when the filter leaves nothing
 * to show. Both requests go through one step scheduled after the frame. The totals come from the
 * figures the page was opened with, not from the records loaded so far, so the two need not agree
 * while pages are still to come.
 */
#include "app/views/simple/invite/invite_records.h"

#include <QDateTime>

#include "app/common/util/function.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/providers/platform_invite.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/common.h"
#include "app/views/simple/invite/invite_common.h"
#include "app/views/simple/segmented_control.h"
#include "app/views/simple/style.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/surface.h"
#include "reactive/views/consumer.h"

namespace velquin {

namespace {

using engine::make;
using engine::ViewPtr;

engine::KeyPtr vkey(const QString& name) {
    return engine::valueKey(name);
}

// Shows the granted days as one large duration, with three counts below it that share the width
// equally.
ViewPtr summary(engine::BuildContext& context, const PlatformInviteStats& stats) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const engine::TextStyle number =
        simpleTextStyleOf(context, SimpleTextStyle::title, false, true);
    engine::Text::Options label;
    label.style = simpleTextStyleOf(context, SimpleTextStyle::caption, true);
    label.maxLines = 1;
    label.overflow = engine::TextOverflow::ellipsis;
    // Captures by reference, which holds because the lambda is called only before this function
    // returns.
    auto block = [&](int64_t value, const QString& text) -> ViewPtr {
        return make<engine::Expanded>(inviteRaisedBox(
            context, 8, engine::EdgeInsets::symmetric(10, 10),
            inviteColumn(
                {engine::text(QString::number(value), number), make<engine::Text>(text, label)},
                2)));
    };
    // Held at zero if the counts disagree: 5 invited and 2 paid give 3, while 2 invited and 4 paid
    // give 0 and not -2.
    const int64_t awaiting = stats.paid < stats.invited ? stats.invited - stats.paid : 0;
    return inviteCard(
        inviteColumn(
            {engine::text(l10n.inviteRecordsTotal(),
                          simpleTextStyleOf(context, SimpleTextStyle::caption, true)),
             make<InviteDurationText>(
                 stats.grantedDays, simpleTextStyleOf(context, SimpleTextStyle::value, false, true),
                 simpleTextStyleOf(context, SimpleTextStyle::body, false, true)),
             inviteRow({block(stats.invited, l10n.inviteStatInvited()),
                        block(stats.paid, l10n.inviteStatPaid()),
                        block(awaiting, l10n.inviteStatAwaiting())},
                       8)},
            12),
        vkey("invite-records-summary"));
}

// Each status sets a label and an ink. All but registered also set a container colour, taken
// together with the ink the scheme pairs with it, so the label stays readable on its fill.
ViewPtr statusChip(engine::BuildContext& context, PlatformInviteRecordStatus status) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    QString label;
    std::optional<orlith::Color> fill;  // none: raised over the row's surface
    orlith::Color ink;
    // There is no default branch, so a compiler that checks enum switches can point here when a
    // status is added.
    switch (status) {
        case PlatformInviteRecordStatus::registered:
            label = l10n.inviteStatAwaiting();
            ink = scheme.onSurfaceVariant;
            break;
        case PlatformInviteRecordStatus::rewarded:
            label = l10n.inviteFilterRewarded();
            fill = orlith::ColorSchemeExtension::successContainer(scheme);
            ink = orlith::ColorSchemeExtension::onSuccessContainer(scheme);
            break;
        case PlatformInviteRecordStatus::pending:
            label = l10n.inviteStatusPending();
            fill = orlith::ColorSchemeExtension::warningContainer(scheme);
            ink = orlith::ColorSchemeExtension::onWarningContainer(scheme);
            break;
        case PlatformInviteRecordStatus::revoked:
            label = l10n.inviteStatusRevoked();
            fill = scheme.errorContainer;
            ink = scheme.onErrorContainer;
            break;
    }
    engine::Text::Options o;
    o.style = withColor(simpleTextStyleOf(context, SimpleTextStyle::badge, false, true), ink);
    o.maxLines = 1;
    o.overflow = engine::TextOverflow::ellipsis;
    engine::BoxDecoration d;
    // Far more than half of the chip's height, so the ends come out fully round.
    d.borderRadius = engine::Radius::circular(999);
    ViewPtr text =
        make<engine::Padding>(engine::EdgeInsets::symmetric(8, 3), make<engine::Text>(label, o));
    // With no fill, the decoration goes on without a colour and RaisedBox supplies the surface;
    // only the coloured chips set one below.
    if (!fill)
        return make<orlith::RaisedBox>(d, std::move(text));
    d.color = orlith::toEngineColor(*fill);
    return make<engine::DecoratedBox>(d, std::move(text));
}

// `now` comes from the caller so that all rows of one build describe their times against the same
// moment.
ViewPtr recordRow(engine::BuildContext& context, const PlatformInviteRecord& record,
                  const QDateTime& now) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    const QString email = QString::fromStdString(record.email);
    engine::BoxDecoration circle;
    circle.shape = engine::BoxShape::circle;
    SimpleTextOptions initial;
    initial.muted = true;
    initial.strong = true;
    ViewPtr avatar = make<engine::SizedBox>(
        40.0, 40.0,
        make<orlith::RaisedBox>(
            circle, make<engine::Center>(engine::text(
                        inviteInitial(email),
                        simpleTextStyleOf(context, SimpleTextStyle::account, initial)))));
    // Needs both a plan period and a status past registered. A registered record that has a period
    // still reads as a sign-up, while a revoked one with a period still reads as a purchase.
    const bool bought = record.period && record.status != PlatformInviteRecordStatus::registered;
    // For a purchase the time is that of the reward if there is one, and otherwise that of the
    // sign-up, so a pending record without a reward time still shows a date.
    const QString description =
        bought ? l10n.inviteRecordBought(
                     PlatformPlanPeriodInviteL10n::inviteLabel(*record.period),
                     inviteTimeText(
                         record.rewardedTime ? record.rewardedTime : record.registeredTime, now))
               : l10n.inviteRecordRegistered(inviteTimeText(record.registeredTime, now));
    // The common base for both lines: each copy adds only its own style, and a long address or
    // description ends in an ellipsis.
    engine::Text::Options line;
    line.maxLines = 1;
    line.overflow = engine::TextOverflow::ellipsis;
    engine::Text::Options mail = line;
    mail.style = simpleTextStyleOf(context, SimpleTextStyle::body, false, true);
    engine::Text::Options desc = line;
    desc.style = simpleTextStyleOf(context, SimpleTextStyle::caption, true);
    const bool rewarded = record.status == PlatformInviteRecordStatus::rewarded;
    // Muted unless the reward has been granted, in which case the success colour takes over below.
    engine::TextStyle reward = simpleTextStyleOf(context, SimpleTextStyle::body, !rewarded, true);
    if (rewarded)
        reward = withColor(reward, orlith::ColorSchemeExtension::success(scheme));
    // Under one day the amount is a dash; from 1 day up it is a plus sign and the duration. The
    // status plays no part here, so a revoked record with days keeps its amount, in the muted
    // style.
    const QString rewardText = record.days < 1
                                   ? QStringLiteral("\u2014")
                                   : QStringLiteral("+") + inviteDuration(l10n, record.days);
    ViewPtr end = engine::column(
        {engine::text(rewardText, reward), statusChip(context, record.status)},
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::end,
                             engine::MainAxisSize::min, 4));
    // Only the middle column is flexible: in a narrow row the address and description give way,
    // while the avatar, the amount and the chip keep their width.
    return inviteCard(inviteRow(
        {avatar,
         make<engine::Expanded>(inviteColumn(
             {make<engine::Text>(email, mail), make<engine::Text>(description, desc)}, 2)),
         end},
        12));
}

// `count` is the number of friends still to pay and `bonusDays` the gift they would get. The page
// builds this card only when both are above zero.
ViewPtr remindCard(engine::BuildContext& context, int64_t count, int64_t bonusDays,
                   std::function<void()> remind) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    SimpleActionButton::Options action;
    action.prominent = true;
    action.onPressed = std::move(remind);
    return inviteCard(inviteRow({inviteArtwork(kInviteMascotAsset, 52, 52),
                                 make<engine::Expanded>(engine::text(
                                     l10n.inviteRemind(count, inviteDuration(l10n, bonusDays)),
                                     simpleTextStyleOf(context, SimpleTextStyle::caption))),
                                 make<SimpleActionButton>(l10n.inviteRemindAction(), action,
                                                          vkey("invite-remind"))},
                                12),
                      vkey("invite-remind-card"));
}

// The records themselves live in the provider. This state adds the chosen filter, a flag that
// stops a page from being scheduled twice, and a flag that callbacks share.
class InviteRecordsState final : public reactive::ConsumerState<InviteRecordsPage> {
public:
    // The view gives only the opening choice; after that the filter belongs to the state, and a
    // rebuild does not reset it.
    void initState() override { filter_ = view().filter; }
    void dispose() override {
        *alive_ = false;
        // The flag is lowered before the base class tears down, so a callback still queued finds
        // it false whenever it runs.
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        // Watching makes each change of the provider's state rebuild the page, and that is what
        // drives the paging below onward.
        const PlatformInviteRecordsState& state = ref.watch(platformInviteRecordsProvider);
        // Pointers into the watched state's records, not copies, so they must be gathered anew
        // whenever that state changes.
        std::vector<const PlatformInviteRecord*> visible;
        for (const PlatformInviteRecord& r : state.records)
            if (matches(filter_, r))
                visible.push_back(&r);
        // Nothing of this filter yet: fetch on until a match, the end or a failure.
        const bool seeking = visible.empty() && state.hasMore() && !state.error;
        // While a load is running nothing is requested; the rebuild at its end decides whether
        // another page is needed.
        if (seeking && !state.loading)
            reachedEnd();

        const double top = orlith::BuildContextExtension::appBarInset(context) + 6;
        const double bottom = orlith::BuildContextExtension::bottomInset(context);
        std::vector<std::pair<PlatformInviteRecordFilter, QString>> segments{
            {PlatformInviteRecordFilter::all, l10n.inviteFilterAll()},
            {PlatformInviteRecordFilter::rewarded, l10n.inviteFilterRewarded()},
            {PlatformInviteRecordFilter::registered, l10n.inviteStatAwaiting()},
        };
        ViewPtr header = inviteColumn({summary(context, view().stats),
                                       make<SimpleSegmentedControl<PlatformInviteRecordFilter>>(
                                           std::move(segments), filter_,
                                           [this](PlatformInviteRecordFilter f) {
                                               // A tap on the segment already chosen is ignored and
                                               // costs no rebuild.
                                               if (mounted() && f != filter_)
                                                   setState([&] { filter_ = f; });
                                           },
                                           false, vkey("invite-records-filter"))},
                                      14);

        orlith::SliverOrlithList::Options list;
        list.itemCount = static_cast<int>(visible.size());
        list.spacing = 8;
        list.estimatedItemExtent = 72;
        // After an error the rows stop asking for pages. Otherwise each new build of the last row
        // would start the failing load again; the retry button takes over instead.
        const bool pageOnEnd = state.hasMore() && !state.error;
        const QDateTime now = QDateTime::currentDateTime();
        // The builder can run after build() has returned, as rows come into view, so it holds the
        // list, the flag and the time by value.
        list.itemBuilder = [this, visible, pageOnEnd, now](engine::BuildContext& c,
                                                           int index) -> ViewPtr {
            // With 20 visible rows, building index 19 asks for the next page. The count is that of
            // the filtered rows, so this works under each filter.
            if (pageOnEnd && index + 1 == static_cast<int>(visible.size()))
                reachedEnd();
            return recordRow(c, *visible[static_cast<std::size_t>(index)], now);
        };

        std::vector<ViewPtr> footer;
        PlatformInviteRecords* records = &ref.notifier(platformInviteRecordsProvider);
        // The order of the branches matters: loading wins over an error and over an empty list.
        // Seeking counts as loading too, which keeps the empty message from flashing up between
        // two pages.
        if (state.loading || seeking) {
            footer.push_back(make<engine::Center>(make<orlith::ActivityIndicator>(),
                                                  vkey("invite-records-loading")));
        } else if (state.error) {
            engine::Text::Options o;
            o.style = simpleTextStyleOf(context, SimpleTextStyle::caption, true);
            o.align = engine::TextAlign::center;
            const bool none = state.records.empty();
            orlith::LabelButtonOptions retry;
            // With nothing loaded the retry starts over with a refresh; otherwise it goes on with
            // the next page and leaves the loaded rows in place.
            retry.onTap = [records, none] {
                (none ? records->refresh() : records->loadMore()).detach();
            };
            footer.push_back(make<engine::Text>(*state.error, o, vkey("invite-records-error")));
            footer.push_back(make<engine::Center>(make<orlith::TextButton>(
                retry, make<engine::Text>(l10n.retry()), vkey("invite-records-retry"))));
        } else if (visible.empty()) {
            // Reached only when the data has ended: with no match, no error and no search under
            // way, hasMore() must be false. The message then tells a list without records from one
            // where none passes the filter.
            engine::Text::Options o;
            o.style = simpleTextStyleOf(context, SimpleTextStyle::body, true);
            o.align = engine::TextAlign::center;
            footer.push_back(make<engine::Text>(state.records.empty()
                                                    ? l10n.inviteRecordsEmpty()
                                                    : l10n.inviteRecordsFilteredEmpty(),
                                                o, vkey("invite-records-empty")));
        }
        const PlatformInviteStats& stats = view().stats;
        // Stands apart from the branches above, so the card can follow a spinner, an error or a
        // full list alike. It needs someone still to pay and a gift to mention; 5 invited and 2
        // paid pass on a count of 3.
        if (stats.paid < stats.invited && view().inviteeBonusDays > 0)
            footer.push_back(remindCard(context, stats.invited - stats.paid,
                                        view().inviteeBonusDays, view().remind));

        // The layout builder calls this after build() has returned and may call it again on a
        // resize. The closure therefore owns the list and the footer, and copies them on each call
        // instead of moving them out.
        auto page = [header, list = std::move(list), footer = std::move(footer), top, bottom](
                        engine::BuildContext&, const engine::BoxConstraints& c) -> ViewPtr {
            // Centres the content once the window is wider than the limit, with at least 18 at
            // each side. A window 200 wider than the limit gives 100 a side; one 20 wider gives
            // 18, as half would be only 10.
            const double side = std::max(18.0, (c.maxWidth - kInvitePageMaxWidth) / 2);
            engine::ScrollViewOptions scroll;
            // Lets the page be dragged even when its content is shorter than the window.
            scroll.physics = std::make_shared<const engine::AlwaysScrollableScrollPhysics>();
            std::vector<ViewPtr> slivers{
                make<engine::SliverPadding>(engine::EdgeInsets{side, top, side, 14},
                                            make<engine::SliverToBoxAdapter>(header)),
                make<engine::SliverPadding>(engine::EdgeInsets{side, 0, side, 0},
                                            make<orlith::SliverOrlithList>(list)),
            };
            // Added even when the footer is empty, as its lower padding keeps the last row clear
            // of the bottom inset.
            slivers.push_back(make<engine::SliverPadding>(
                engine::EdgeInsets{side, 14, side, bottom + 32},
                make<engine::SliverToBoxAdapter>(inviteColumn(footer, 14))));
            return make<engine::CustomScrollView>(std::move(slivers), scroll,
                                                  vkey("invite-records-list"));
        };
        return make<Scaffold>(make<engine::LayoutBuilder>(std::move(page)), l10n.inviteRecords());
    }

private:
    // After the frame: never asks for a page while building.
    void reachedEnd() {
        // Several calls can come before the frame ends, for instance when the last row is built
        // again; only the first one schedules a load.
        if (scheduled_)
            return;
        scheduled_ = true;
        // The callback owns a copy of the flag and tests it first, because `this` may be gone by
        // then; mounted() may be called only after that test.
        runAfterFrame([alive = alive_, this] {
            if (!*alive || !mounted())
                return;
            // Lowered before the load starts, so that a rebuild set off by that load can schedule
            // the next page.
            scheduled_ = false;
            ref().notifier(platformInviteRecordsProvider).loadMore().detach();
        });
    }

    PlatformInviteRecordFilter filter_ = PlatformInviteRecordFilter::all;
    bool scheduled_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::shared_ptr<engine::StateBase> InviteRecordsPage::createState() const {
    return std::make_shared<InviteRecordsState>();
}

}  // namespace velquin
