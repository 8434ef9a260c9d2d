#include "app/views/simple/membership_card.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/common/util/datetime.h"
#include "app/l10n/app_localizations.h"
#include "app/state.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/ui/inline_message.h"
#include "app/ui/pobbi_mascot.h"
#include "app/views/screen_links.h"
#include "app/views/simple/common.h"
#include "app/views/simple/line_order.h"
#include "app/views/simple/navigation.h"
#include "app/views/simple/style.h"
#include "engine/views/basic.h"
#include "engine/views/wrap.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/surface.h"

namespace velquin {

// Adds with an overflow check because signed overflow is undefined in C++. For two large positive
// counts the sum stays at the int64 maximum, which still reads as "everything used" once it is
// divided by the allowance. The final max turns a negative sum into 0.
int64_t MembershipTraffic::used() const {
    int64_t sum = 0;
    if (__builtin_add_overflow(upload, download, &sum)) {
        sum = std::numeric_limits<int64_t>::max();
    }
    return std::max<int64_t>(sum, 0);
}

// With 3 up, 5 down and an allowance of 10, used() is 8, usedShare is 0.8 and the tone is warning
// unless the status already makes it an error.
MembershipFigures membershipFiguresOf(const SimpleAccountPresentation& account) {
    MembershipFigures f;
    const auto& sub = account.state().subscription;
    // One negative number discards all three, so traffic and remaining stay empty together and
    // planCardParts leaves the traffic parts out of the full card.
    if (sub && sub->transferEnable >= 0 && sub->upload >= 0 && sub->download >= 0) {
        f.traffic = MembershipTraffic{sub->upload, sub->download, sub->transferEnable};
        f.remaining = account.remaining();
        // An allowance of 0 passes the check above, so traffic is set but both shares keep their 0
        // and nothing is divided by zero. Such an account gets the success tone unless its status
        // says otherwise.
        if (sub->transferEnable >= 1) {
            const double total = double(sub->transferEnable);
            // Relies on remaining holding a value whenever the three counts passed the check
            // above. Unlike usedShare, this share is not clamped here.
            f.remainingShare = double(*f.remaining) / total;
            f.usedShare = std::clamp(double(f.traffic->used()) / total, 0.0, 1.0);
        }
    }
    const SimpleAccountStatus status = account.status();
    // The status outranks the share: an expired account shows the error tone even if it used only
    // 10 % of its allowance.
    if (status == SimpleAccountStatus::expired || status == SimpleAccountStatus::exhausted) {
        f.tone = MembershipTone::error;
    } else if (f.usedShare >= 0.8) {
        f.tone = MembershipTone::warning;
    }
    return f;
}

// A share of 0.004 takes the "less than one" text, since rounding would show 0 % while something
// is left. Exactly 0 does show as 0 %, and 0.996 rounds up to 100 %.
QString remainingShareText(double share, const AppLocalizations& l10n) {
    if (share > 0 && share < 0.01) {
        return l10n.simpleRemainingLessOne();
    }
    return l10n.simpleRemainingPercent(std::llround(share * 100));
}

// The result is never empty, and emptyState or syncProgress always stands alone;
// PlatformMembershipCard::build reads front() on that promise. fullBody draws straight from this
// list, but compactBody does not read it, so a change to the compact parts has to be made in both
// places.
std::vector<PlanCardPart> planCardParts(const SimpleAccountPresentation& account, bool full) {
    using P = PlanCardPart;
    const PlatformAccountState& state = account.state();
    const SimpleAccountStatus status = account.status();
    // Tested before restoring, so the full card of a guest is the empty state even during a
    // restore. A compact card for a guest falls through and may show the progress instead.
    if (full && status == SimpleAccountStatus::guest) {
        return {P::emptyState};
    }
    if (state.restoring) {
        return {P::syncProgress};
    }
    std::vector<P> parts;
    const bool hasError = state.error().has_value();
    if (!full) {
        // A paid plan swaps the caption above the name for an expiry line below it, and drops the
        // summary with its action link.
        const bool paid = status == SimpleAccountStatus::paid;
        if (!paid) {
            parts.push_back(P::caption);
        }
        parts.push_back(P::name);
        if (paid) {
            parts.push_back(P::expiry);
        }
        parts.push_back(P::badge);
        if (!paid) {
            parts.push_back(P::summary);
        }
        if (hasError) {
            parts.push_back(P::error);
        }
        return parts;
    }
    parts.push_back(P::accountLine);
    const auto& sub = state.subscription;
    // fullBody dereferences the subscription for the e-mail without a check of its own, so this
    // condition has to stay in front of that part.
    if (sub) {
        parts.push_back(P::email);
    }
    parts.push_back(P::name);
    // Both conditions matter: an account without a plan shows no traffic even if numbers exist,
    // and usedTotalRow dereferences figures.traffic, which is set only when the counts are valid.
    // The four parts come and go as one block.
    if (account.hasPlan() && membershipFiguresOf(account).traffic) {
        parts.insert(parts.end(),
                     {P::remainingRow, P::remainingFigure, P::usageBar, P::usedTotalRow});
    }
    parts.push_back(P::divider);
    // Exactly one of the two rows shows. A free daily plan without a known reset time falls back
    // to the expiry, which keeps fullBody from dereferencing an empty nextResetAt.
    parts.push_back(account.freeDaily() && sub && sub->nextResetAt ? P::resetCountdown
                                                                   : P::expiryRow);
    if (state.lastSync) {
        parts.push_back(P::updatedRow);
    }
    if (hasError) {
        parts.push_back(P::error);
    }
    parts.push_back(P::action);
    return parts;
}

// Takes the reset in seconds but the clock in milliseconds, and drops a started second: 7,500 ms
// left reads 00:00:07. Hours are not wrapped into days, so 90,061 seconds left reads 25:01:01.
QString resetCountdownText(int64_t resetAtSeconds, int64_t nowMillis) {
    const int64_t leftMs = resetAtSeconds * 1000 - nowMillis;
    // Clamped before the split, since a passed reset would otherwise give negative parts.
    const int64_t left = std::max<int64_t>(leftMs, 0) / 1000;
    auto two = [](int64_t v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    return two(left / 3600) + QLatin1Char(':') + two(left / 60 % 60) + QLatin1Char(':') +
           two(left % 60);
}

// Meant to be asked on every tick. It answers true at most once in a row for a given reset time,
// so a caller must act on that answer at once.
bool ResetRefreshGate::due(int64_t resetAtSeconds, int64_t nowMillis) {
    // Only an equal time is blocked. When a refresh brings a new reset time, the stored one no
    // longer matches and the gate can open again without being reset.
    if (asked_ == resetAtSeconds) {
        return false;
    }
    // For a reset at 1,000 s, a clock of 1,029,999 ms gives -29,999 and is still too early;
    // 1,030,000 ms gives -30,000 and passes.
    if (resetAtSeconds * 1000 - nowMillis > -30'000) {
        return false;
    }
    // Remembered before the refresh has run, so a refresh that fails or returns the same reset
    // time is not repeated every second.
    asked_ = resetAtSeconds;
    return true;
}

// The missing token is tested first: a card built as unavailable whose session has since ended
// leads to sign-in, not to a retry.
MembershipActionKind membershipActionOf(bool hasSessionToken, SimpleAccountStatus builtStatus) {
    if (!hasSessionToken) {
        return MembershipActionKind::signIn;
    }
    if (builtStatus == SimpleAccountStatus::unavailable) {
        return MembershipActionKind::retry;
    }
    return MembershipActionKind::store;
}

// When this is false, PlatformMembershipAction leaves its tap handler empty, so the button is
// still built and keeps its label.
bool membershipActionEnabled(const SimpleAccountPresentation& account) {
    return !account.state().busy && account.status() != SimpleAccountStatus::loading;
}

namespace {

using engine::make;
using engine::ViewPtr;
using S = SimpleTextStyle;

ViewPtr gap(double height) {
    return make<engine::SizedBox>(std::nullopt, height);
}

ViewPtr syncProgress(engine::BuildContext& context) {
    return make<engine::Center>(ScreenLinks::of(context).signIn.syncProgress());
}

// The colour depends on the surface level at the given context, so the same call gives a different
// result inside a card than around it. Pass the context of the place where the colour is painted.
orlith::Color raisedColor(engine::BuildContext& context) {
    return orlith::SurfaceLevelExt::colorOf(orlith::SurfaceContext::raisedSurfaceLevel(context),
                                            orlith::BuildContextExtension::colorScheme(context));
}

// Two views at the two ends of a run, centred across; when they do not fit side by side the
// second goes under the first.
ViewPtr endsWrap(ViewPtr start, ViewPtr end, double runSpacing) {
    return make<engine::Wrap>(
        engine::WrapConfig{.alignment = engine::WrapAlignment::spaceBetween,
                           .spacing = 12,
                           .runSpacing = runSpacing,
                           .crossAxisAlignment = engine::WrapCrossAlignment::center},
        std::vector<ViewPtr>{std::move(start), std::move(end)});
}

// The label and value of the full card.
ViewPtr metaRow(ViewPtr start, ViewPtr end) {
    return endsWrap(std::move(start), std::move(end), 6);
}

ViewPtr card(ViewPtr child) {
    orlith::Card::Options o;
    o.passive = true;
    o.radius = 24;
    o.padding = engine::EdgeInsets::all(18);
    return make<orlith::Card>(o, child);
}

// Success leaves the switch and shares the return at the end, so the function has a result for
// whatever value comes in.
engine::Color toneColor(engine::BuildContext& context, MembershipTone tone) {
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    switch (tone) {
        case MembershipTone::error:
            return orlith::toEngineColor(scheme.error);
        case MembershipTone::warning:
            return orlith::toEngineColor(orlith::ColorSchemeExtension::warning(scheme));
        case MembershipTone::success:
            break;
    }
    return orlith::toEngineColor(orlith::ColorSchemeExtension::success(scheme));
}

// The used share as a rounded bar on its track.
class UsageBarPainter final : public engine::CustomPainter {
public:
    // Clamps again although membershipFiguresOf already does, so paint can rely on a bar no wider
    // than its track.
    UsageBarPainter(double share, engine::Color track, engine::Color fill)
        : share_(std::clamp(share, 0.0, 1.0)), track_(track), fill_(fill) {}
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        // Half the height as radius makes both ends full half circles.
        const engine::Radius r = engine::Radius::circular(size.height() / 2);
        canvas.drawRRect(engine::RRect::fromRectAndRadius(engine::Rect({0, 0}, size), r),
                         engine::Paint::fill(track_));
        // At 0 only the track is drawn; without this test the minimum width below would show a dot
        // for an account that has used nothing.
        if (share_ > 0) {
            // The fill is never narrower than it is high, which keeps its ends round. On a bar 200
            // wide and 8 high, a share of 0.01 would be 2 wide and is drawn 8 wide.
            const double w = std::max(size.height(), size.width() * share_);
            canvas.drawRRect(
                engine::RRect::fromRectAndRadius(engine::Rect(0, 0, w, size.height()), r),
                engine::Paint::fill(fill_));
        }
    }
    // A painter of another type fails the cast and forces a repaint; otherwise a repaint is needed
    // only when the share or one of the colours differs.
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const UsageBarPainter*>(&old);
        return !o || o->share_ != share_ || o->track_ != track_ || o->fill_ != fill_;
    }

private:
    double share_;
    engine::Color track_, fill_;
};

QString trafficText(int64_t bytes) {
    const TrafficAmount t = traffic(double(bytes));
    return t.value + QLatin1Char(' ') + t.unit;
}

// Lays out a heading beside the badge, then the optional summary and error below. The paid test
// decides the same parts as the compact branch of planCardParts, and the two must agree. A paid
// account gets no action link here.
ViewPtr compactBody(engine::BuildContext& context, const SimpleAccountPresentation& account,
                    const AppLocalizations& l10n) {
    const SimpleAccountStatus status = account.status();
    const bool paid = status == SimpleAccountStatus::paid;
    engine::FlexConfig left =
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start,
                             engine::MainAxisSize::min, 4);
    std::vector<ViewPtr> heading;
    if (!paid) {
        heading.push_back(simpleText(status == SimpleAccountStatus::guest
                                         ? l10n.simpleWelcome()
                                         : l10n.platformCurrentPlan(),
                                     simpleTextStyleOf(context, S::caption, true)));
    }
    heading.push_back(
        simpleText(account.name(l10n), simpleTextStyleOf(context, S::plan, false, true), 2));
    if (paid) {
        heading.push_back(
            simpleText(account.expiry(l10n), simpleTextStyleOf(context, S::caption, true)));
    }
    engine::FlexConfig top = engine::rowConfig(engine::MainAxisAlignment::spaceBetween,
                                               engine::CrossAxisAlignment::start);
    top.spacing = 12;
    // Heading and badge share the width 2 to 1 for a paid plan and evenly otherwise. Both sides
    // are Expanded, so a long plan name wraps within its share and cannot push the badge out.
    std::vector<ViewPtr> rows{engine::row(
        {make<engine::Expanded>(engine::column(std::move(heading), left), paid ? 2 : 1),
         make<engine::Expanded>(
             make<engine::Align>(engine::Alignment::topRight(),
                                 make<SimpleStatusBadge>(account.badge(l10n), account.active())),
             1)},
        top)};
    if (!paid) {
        rows.push_back(endsWrap(
            simpleText(account.summary(l10n), simpleTextStyleOf(context, S::caption, true)),
            make<PlatformMembershipAction>(true), 6));
    }
    if (auto error = account.state().error()) {
        rows.push_back(make<InlineMessage>(*error, orlith::BannerLevel::error));
    }
    engine::FlexConfig column =
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min, 12);
    return engine::column(std::move(rows), column);
}

// Each part adds its own gap before its content and the column itself has no spacing, so a part
// that is left out takes its gap with it. The optional values used here are dereferenced
// unchecked; planCardParts lists a part only when its value is present.
ViewPtr fullBody(engine::BuildContext& context, const SimpleAccountPresentation& account,
                 const AppLocalizations& l10n) {
    const PlatformAccountState& state = account.state();
    const MembershipFigures figures = membershipFiguresOf(account);
    std::vector<ViewPtr> rows;
    for (PlanCardPart part : planCardParts(account, true)) {
        switch (part) {
            case PlanCardPart::accountLine:
                rows.push_back(
                    metaRow(simpleText(l10n.platformAccount(),
                                       simpleTextStyleOf(context, S::caption, true)),
                            make<SimpleStatusBadge>(account.badge(l10n), account.active())));
                break;
            case PlanCardPart::email: {
                SimpleTextOptions o;
                o.weight = 500;
                rows.push_back(gap(9));
                rows.push_back(simpleText(QString::fromStdString(state.subscription->email),
                                          simpleTextStyleOf(context, S::account, o), 1));
                break;
            }
            case PlanCardPart::name:
                rows.push_back(gap(15));
                rows.push_back(simpleText(account.name(l10n),
                                          simpleTextStyleOf(context, S::title, false, true), 2));
                break;
            case PlanCardPart::remainingRow:
                rows.push_back(gap(20));
                rows.push_back(metaRow(simpleText(account.remainingLabel(l10n),
                                                  simpleTextStyleOf(context, S::caption, true)),
                                       simpleText(remainingShareText(figures.remainingShare, l10n),
                                                  simpleTextStyleOf(context, S::caption, true))));
                break;
            // Number and unit are one text with two styles, so they share a baseline and wrap as a
            // single run. The semantics node around it carries a label and the traffic text as its
            // value.
            case PlanCardPart::remainingFigure: {
                const TrafficAmount left = account.remainingTraffic();
                engine::TextStyle value = simpleTextStyleOf(context, S::value, false, true);
                value.letterSpacing = -1;
                engine::TextSpan span{
                    left.value,
                    value,
                    {engine::TextSpan{QStringLiteral(" ") + left.unit,
                                      simpleTextStyleOf(context, S::account, false, true),
                                      {}}}};
                engine::SemanticsConfiguration semantics;
                semantics.label = l10n.simpleRemainingTraffic();
                semantics.value = account.traffic();
                semantics.mergesDescendants = true;
                rows.push_back(gap(2));
                rows.push_back(make<engine::Semantics>(
                    semantics, make<engine::Text>(std::move(span), engine::Text::Options{})));
                break;
            }
            case PlanCardPart::usageBar: {
                engine::SemanticsConfiguration semantics;
                semantics.label = l10n.usedTraffic();
                semantics.mergesDescendants = true;
                rows.push_back(gap(11));
                // The bar is only paint and has no text of its own, so the label on this node is
                // what names it to assistive technology.
                rows.push_back(make<engine::Semantics>(
                    semantics,
                    make<engine::SizedBox>(
                        std::nullopt, 8.0,
                        // Inside the card, so the track is one level above the card's own.
                        make<engine::Builder>(
                            [share = figures.usedShare, fill = toneColor(context, figures.tone)](
                                engine::BuildContext& inner) -> ViewPtr {
                                return make<engine::CustomPaint>(std::make_shared<UsageBarPainter>(
                                    share, orlith::toEngineColor(raisedColor(inner)), fill));
                            }))));
                break;
            }
            case PlanCardPart::usedTotalRow:
                rows.push_back(gap(9));
                rows.push_back(metaRow(simpleText(l10n.simpleUsedTraffic() + QLatin1Char(' ') +
                                                      trafficText(figures.traffic->used()),
                                                  simpleTextStyleOf(context, S::caption, true)),
                                       simpleText(l10n.simpleTotalTraffic() + QLatin1Char(' ') +
                                                      trafficText(figures.traffic->total),
                                                  simpleTextStyleOf(context, S::caption, true))));
                break;
            case PlanCardPart::divider:
                rows.push_back(make<orlith::Divider>(24));
                break;
            case PlanCardPart::resetCountdown:
                rows.push_back(
                    metaRow(simpleText(l10n.simpleResetCountdown(),
                                       simpleTextStyleOf(context, S::caption, true)),
                            make<PlatformResetCountdown>(*state.subscription->nextResetAt)));
                break;
            case PlanCardPart::expiryRow:
                rows.push_back(metaRow(
                    simpleText(l10n.expireTime(), simpleTextStyleOf(context, S::caption, true)),
                    simpleText(account.expiry(l10n), simpleTextStyleOf(context, S::caption))));
                break;
            // The last sync is held in seconds and multiplied by 1000 for DateTime, as the reset
            // time is in resetCountdownText.
            case PlanCardPart::updatedRow: {
                orlith::GlyphIcon::Options icon;
                icon.size = 15;
                icon.color = orlith::BuildContextExtension::colorScheme(context).onSurfaceVariant;
                rows.push_back(gap(8));
                rows.push_back(
                    metaRow(simpleText(l10n.simpleUpdatedAt(simpleUpdateTime(
                                           l10n, DateTime{*state.lastSync * 1000, false})),
                                       simpleTextStyleOf(context, S::caption, true)),
                            make<orlith::GlyphIcon>(AppGlyphs::cloudSync(), icon)));
                break;
            }
            case PlanCardPart::error:
                rows.push_back(gap(12));
                rows.push_back(make<InlineMessage>(*state.error(), orlith::BannerLevel::error));
                break;
            case PlanCardPart::action:
                rows.push_back(gap(18));
                rows.push_back(make<PlatformMembershipAction>(false));
                break;
            default:
                break;
        }
    }
    engine::FlexConfig column =
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min);
    return engine::column(std::move(rows), column);
}

// Starts a sign-out or a refresh and returns at once; the detached task is not awaited. The task
// captures the notifier and not the ref, so it does not depend on the calling view's ref, but the
// notifier has to live until the task has used it.
void runAccount(reactive::ViewRef& ref, bool logout) {
    PlatformAccount* account = &ref.notifier(platformAccountProvider);
    globalState()
        .safeRunVoid(
            [account, logout]() { return logout ? account->logout() : account->refresh(); })
        .detach();
}

// Drives the countdown: each tick redraws the text and then asks the gate whether a refresh is
// due. The remaining time is worked out from the clock on each build and never counted down, so
// late or skipped ticks cause no drift.
class ResetCountdownState final : public reactive::ConsumerState<PlatformResetCountdown> {
public:
    void initState() override {
        timer_.startPeriodic(base::Millis{1000}, [this] { tick(); });
    }
    void dispose() override {
        // The timer's callback holds a bare this, so it is stopped before the base class tears the
        // state down.
        timer_.stop();
        ConsumerState::dispose();
    }
    ViewPtr build(engine::BuildContext& context, reactive::ViewRef&) override {
        // Tabular figures keep the text from jittering as it ticks.
        engine::TextStyle style = simpleTextStyleOf(context, S::caption);
        style.fontFeatures = std::vector{engine::FontFeature::tabularFigures()};
        return simpleText(resetCountdownText(view().resetAtSeconds, now().millisSinceEpoch()),
                          style);
    }

private:
    void tick() {
        // A tick that arrives when the state is not mounted must not call setState or use the ref.
        if (!mounted()) {
            return;
        }
        setState();
        // Reads the reset time from the current view each time, so a rebuilt card with a new time
        // is picked up without restarting the timer.
        if (gate_.due(view().resetAtSeconds, now().millisSinceEpoch())) {
            runAccount(ref(), false);
        }
    }
    base::Timer timer_;
    // Kept in the state because fullBody makes a new view on each build; a gate held by the view
    // would forget what it had asked and request a refresh again.
    ResetRefreshGate gate_;
};

}  // namespace

std::shared_ptr<engine::StateBase> PlatformResetCountdown::createState() const {
    return std::make_shared<ResetCountdownState>();
}

// Watching the account is what rebuilds the card when it changes. The part list is made for both
// sizes, but for the compact card only its first entry is used here.
engine::ViewPtr PlatformMembershipCard::build(engine::BuildContext& context,
                                              reactive::ViewRef& ref) const {
    const SimpleAccountPresentation account = watchSimpleAccount(ref);
    const AppLocalizations l10n = AppLocalizations::of(context);
    const std::vector<PlanCardPart> parts = planCardParts(account, full);
    if (parts.front() == PlanCardPart::emptyState) {
        // The arguments ask for the sign-in title and the plain icon in place of the mascot.
        return card(make<SimpleAccountEmptyState>(true, false));
    }
    if (parts.front() == PlanCardPart::syncProgress) {
        return card(syncProgress(context));
    }
    return card(full ? fullBody(context, account, l10n) : compactBody(context, account, l10n));
}

// Both sizes share one label and one handler and differ only in the button around them.
engine::ViewPtr PlatformMembershipAction::build(engine::BuildContext& context,
                                                reactive::ViewRef& ref) const {
    const SimpleAccountPresentation account = watchSimpleAccount(ref);
    const AppLocalizations l10n = AppLocalizations::of(context);
    const QString label = account.actionLabel(l10n);
    std::function<void()> onTap;
    if (membershipActionEnabled(account)) {
        // The status is fixed when the button is built, so a tap answers what the label offered at
        // that moment. The token is read at tap time instead, because the session may have ended
        // since.
        const SimpleAccountStatus built = account.status();
        // Context and ref are captured by reference, so the handler may run only while this view's
        // element still exists.
        onTap = [&context, &ref, built] {
            const bool token = ref.notifier(platformAccountProvider).token().has_value();
            switch (membershipActionOf(token, built)) {
                case MembershipActionKind::signIn:
                    ScreenLinks::of(context).signIn.openLogin(context);
                    break;
                case MembershipActionKind::retry:
                    runAccount(ref, false);
                    break;
                case MembershipActionKind::store:
                    openSimpleStore(context, ref);
                    break;
            }
        };
    }
    if (!compact) {
        SimpleActionButton::Options o;
        o.onPressed = std::move(onTap);
        o.prominent = true;
        return make<SimpleActionButton>(label, std::move(o));
    }
    orlith::GlyphIcon::Options icon;
    icon.size = 14;
    engine::FlexConfig row = engine::rowConfig();
    row.mainAxisSize = engine::MainAxisSize::min;
    row.spacing = 2;
    orlith::LabelButtonOptions o;
    o.onTap = std::move(onTap);
    orlith::ButtonStyle::From style;
    // A zero minimum size and a shrink-wrapped tap target reduce the link to its text plus
    // padding, so it fits in the summary line of the compact card.
    style.minimumSize = engine::Size(0, 0);
    style.padding = orlith::EdgeInsetsGeometry::of(engine::EdgeInsets::symmetric(4, 2));
    style.tapTargetSize = orlith::TapTargetSize::shrinkWrap;
    o.style = orlith::ButtonStyle::from(style);
    // The label is Flexible and limited to one line, so in a narrow space it gives way and the
    // chevron keeps its room.
    return make<orlith::TextButton>(
        o,
        engine::row(
            {make<engine::Flexible>(simpleText(label, simpleTextStyleOf(context, S::caption), 1)),
             make<orlith::GlyphIcon>(AppGlyphs::chevronForward(), icon)},
            row));
}

// Serves an account that cannot show its content as well as an active one with no lines, so title,
// caption and button are chosen separately.
engine::ViewPtr SimpleAccountEmptyState::build(engine::BuildContext& context,
                                               reactive::ViewRef& ref) const {
    const SimpleAccountPresentation account = watchSimpleAccount(ref);
    const AppLocalizations l10n = AppLocalizations::of(context);
    // Covers a load in progress, including for the full card, which can choose this view before
    // its own restoring check.
    if (account.status() == SimpleAccountStatus::loading) {
        return syncProgress(context);
    }
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    std::vector<ViewPtr> rows;
    if (mascot) {
        rows.push_back(
            make<PobbiMascot>(PobbiMascotState::idle, 132,
                              scheme.isDark() ? PobbiMascotTheme::dark : PobbiMascotTheme::light,
                              account.mascotExpression(), account.badge(l10n)));
    } else {
        orlith::GlyphIcon::Options icon;
        icon.size = 26;
        icon.color = scheme.primary;
        rows.push_back(make<engine::SizedBox>(
            52.0, 52.0,
            make<engine::ClipRSuperellipse>(
                engine::Radius::circular(16),
                make<engine::ColoredBox>(
                    orlith::toEngineColor(raisedColor(context)),
                    make<engine::Center>(make<orlith::GlyphIcon>(
                        account.status() == SimpleAccountStatus::guest ? AppGlyphs::person()
                                                                       : AppGlyphs::globe(),
                        icon))))));
    }
    // The first match wins: the caller's sign-in title, then the missing-line text for an active
    // account, then the account's own title.
    const QString title = signInTitle        ? l10n.simpleLoginPobbi()
                          : account.active() ? l10n.simpleNoAvailableLine()
                                             : account.linesTitle(l10n);
    rows.push_back(simpleText(title, simpleTextStyleOf(context, S::emptyTitle, false, true), {},
                              engine::TextAlign::center));
    // An error text replaces the usual caption, so a failed sync is explained here without a
    // separate message.
    const QString caption = account.state().error().value_or(
        account.active() ? l10n.simpleLinesSyncNotice() : account.summary(l10n));
    rows.push_back(simpleText(caption, simpleTextStyleOf(context, S::caption, true), {},
                              engine::TextAlign::center));
    // An active account is only waiting for lines and gets no button; the others can sign in,
    // retry or open the store from here.
    if (!account.active()) {
        rows.push_back(make<PlatformMembershipAction>(false));
    }
    engine::FlexConfig column =
        engine::columnConfig(engine::MainAxisAlignment::center, engine::CrossAxisAlignment::center,
                             engine::MainAxisSize::min, 10);
    return make<engine::Center>(engine::column(std::move(rows), column));
}

engine::ViewPtr PlatformLogoutButton::build(engine::BuildContext& context,
                                            reactive::ViewRef& ref) const {
    // Called only to subscribe. The token is read through the notifier, which by itself would not
    // rebuild the button after a sign-in or sign-out.
    ref.watch(platformAccountProvider);
    if (!ref.notifier(platformAccountProvider).token()) {
        // A box of zero size takes no room, so the parent can place the button without asking
        // whether a session exists.
        return make<engine::SizedBox>(0.0, 0.0);
    }
    const AppLocalizations l10n = AppLocalizations::of(context);
    engine::TextStyle style = simpleTextStyleOf(context, S::body);
    style.color = orlith::toEngineColor(orlith::BuildContextExtension::colorScheme(context).error);
    orlith::LabelButtonOptions o;
    // Signs out on the first tap.
    o.onTap = [&ref] { runAccount(ref, true); };
    orlith::ButtonStyle::From button;
    button.minimumSize = engine::Size(0, 44);
    button.backgroundColor = raisedColor(context);
    // The error colour is set on the text style above and as the button's foreground, so both have
    // to change together.
    button.foregroundColor = orlith::BuildContextExtension::colorScheme(context).error;
    o.style = orlith::ButtonStyle::from(button);
    return make<orlith::FilledButton>(o, simpleText(l10n.platformLogout(), style));
}

}  // namespace velquin
