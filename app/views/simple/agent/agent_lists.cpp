/*
 * Turns the agent's commission, invitee and withdrawal records into display rows and shows each
 * ledger as a filtered, paged list. A page state builds an AgentPagedList with four parts: a fetch
 * function, a key function, a row function and an integer naming the current filter. The list's
 * state fetches pages one at a time, appends the records and rebuilds, and its footer shows what
 * can happen next. Choosing a filter rebuilds the page with a new integer, which makes the list
 * state cancel its fetch and start again at page 1. Row text is made on each item build, but the
 * row's views are memoised on a fingerprint of that text and its tones.
 */
#include "app/views/simple/agent/agent_lists.h"
#include "app/views/simple/common.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"

#include <exception>
#include <functional>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "app/providers/platform_agent.h"
#include "app/ui/inline_message.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/agent/agent_pages.h"
#include "app/views/simple/agent/agent_pieces.h"
#include "app/views/simple/segmented_control.h"
#include "base/cancellation.h"
#include "engine/foundation/listenable.h"
#include "engine/scrolling/scroll_position.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/loading.h"
#include "reactive/views/consumer.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

// Pairs the localised word for a status with the tone that colours it. The row functions below
// take both from one call, so text and colour can't drift apart.
AgentBadgeText agentLabelOf(const AppLocalizations& l10n, PlatformAgentCommissionStatus s) {
    using S = PlatformAgentCommissionStatus;
    // With no default label, a compiler that checks enum switches can report an enumerator left
    // out here. Unknown breaks out to the shared return below, as would a value outside the enum.
    switch (s) {
        case S::confirming:
            return {l10n.agentCommissionConfirming(), AgentTone::warning};
        case S::settled:
            return {l10n.agentCommissionSettled(), AgentTone::success};
        case S::reversed:
            return {l10n.agentCommissionReversed(), AgentTone::neutral};
        case S::held:
            return {l10n.agentCommissionHeld(), AgentTone::error};
        case S::unknown:
            break;
    }
    return {l10n.unknown(), AgentTone::neutral};
}

AgentBadgeText agentLabelOf(const AppLocalizations& l10n, PlatformAgentInviteeStatus s) {
    using S = PlatformAgentInviteeStatus;
    // Unpaid is neutral rather than a warning: an invitee who hasn't bought anything is a normal
    // state, while held gets the error tone.
    switch (s) {
        case S::unpaid:
            return {l10n.agentInviteeUnpaid(), AgentTone::neutral};
        case S::paid:
            return {l10n.agentInviteePaid(), AgentTone::success};
        case S::confirming:
            return {l10n.agentInviteeConfirming(), AgentTone::warning};
        case S::held:
            return {l10n.agentInviteeHeld(), AgentTone::error};
        case S::unknown:
            break;
    }
    return {l10n.unknown(), AgentTone::neutral};
}

AgentBadgeText agentLabelOf(const AppLocalizations& l10n, PlatformAgentWithdrawalStatus s) {
    using S = PlatformAgentWithdrawalStatus;
    // Approved has the accent tone and paid the success tone, so a request that was accepted looks
    // different from one that has been paid out.
    switch (s) {
        case S::pending:
            return {l10n.agentWithdrawalPending(), AgentTone::warning};
        case S::approved:
            return {l10n.agentWithdrawalApproved(), AgentTone::accent};
        case S::paid:
            return {l10n.agentWithdrawalPaid(), AgentTone::success};
        case S::rejected:
            return {l10n.agentWithdrawalRejected(), AgentTone::error};
        case S::unknown:
            break;
    }
    return {l10n.unknown(), AgentTone::neutral};
}

// Picks the glyph from two facts, reversal first and then first order, so a reversed first-order
// commission shows the return arrow and not the sparkles.
AgentRecordRow agentCommissionRow(const AppLocalizations& l10n, const PlatformAgentCommission& c) {
    // Either sign is enough: a negative amount counts as a reversal whatever its status says, and
    // a reversed status counts even when the amount is positive.
    const bool reversal = c.amount < 0 || c.status == PlatformAgentCommissionStatus::reversed;
    AgentRecordRow r;
    r.glyph = reversal         ? AgentGlyphs::returnArrow()
              : c.firstOrder() ? AgentGlyphs::sparkles()
                               : AgentGlyphs::cycle();
    // These conditions must stay in step with the glyph choice above. The fingerprint holds the
    // glyph's tone but not the glyph, so each glyph here needs a tone of its own for a change to
    // be noticed.
    r.glyphTone = reversal         ? AgentTone::error
                  : c.firstOrder() ? AgentTone::accent
                                   : AgentTone::neutral;
    r.title = QString::fromStdString(c.emailMasked);
    const QString rule = c.firstOrder() ? l10n.agentRuleFirst(agentRate(c.rate))
                                        : l10n.agentRuleLevel(agentRate(c.rate));
    r.subtitle =
        reversal ? l10n.agentRuleReversal(agentDate(c.createdAt))
                 : l10n.agentCommissionLine(rule, agentCny(c.orderAmount), agentDate(c.createdAt));
    r.amount = agentCny(c.amount, true);
    // Follows the sign alone, not the reversal flag. An amount of 5 with status reversed has a red
    // glyph but a neutral figure, while -5 is red in both places.
    r.amountTone = c.amount < 0 ? AgentTone::error : AgentTone::neutral;
    const AgentBadgeText status = agentLabelOf(l10n, c.status);
    r.status = status.text;
    r.statusTone = status.tone;
    return r;
}

// The glyph tone is left neutral, so recordRow passes no colour and the glyph well falls back to
// its own default.
AgentRecordRow agentInviteeRow(const AppLocalizations& l10n, const PlatformAgentInvitee& i) {
    AgentRecordRow r;
    r.glyph = AgentGlyphs::person();
    r.title = QString::fromStdString(i.emailMasked);
    // Two source strings are recognised, and any other value, an empty one included, is labelled
    // as the form.
    const QString source = i.source == "agent_domain" ? l10n.agentSourceDomain()
                           : i.source == "link"       ? l10n.agentSourceLink()
                                                      : l10n.agentSourceForm();
    r.subtitle = l10n.agentInviteeLine(agentDate(i.registeredAt), source);
    r.amount = agentCny(i.commissionTotal);
    const AgentBadgeText status = agentLabelOf(l10n, i.status);
    r.status = status.text;
    r.statusTone = status.tone;
    r.detail = l10n.agentInviteePaidTotal(agentCny(i.paidTotal), agentCny(i.commissionTotal));
    return r;
}

// Here the title carries the requested amount, and the amount column carries what was paid out in
// USDT. The glyph shares the status tone, so both change colour together.
AgentRecordRow agentWithdrawalRow(const AppLocalizations& l10n, const PlatformAgentWithdrawal& w) {
    AgentRecordRow r;
    const AgentBadgeText status = agentLabelOf(l10n, w.status);
    r.glyph = AgentGlyphs::wallet();
    r.glyphTone = status.tone;
    r.title = agentCny(w.amount);
    r.subtitle = l10n.agentWithdrawalLine(agentDateTime(w.createdAt),
                                          agentShortAddress(QString::fromStdString(w.address)));
    // Without a payout figure the column shows an em dash instead of staying blank. A figure of
    // "12.5" reads "12.5 USDT".
    r.amount = w.payoutUsdt ? QString::fromStdString(*w.payoutUsdt) + QStringLiteral(" USDT")
                            : QString(QChar(0x2014));
    r.status = status.text;
    r.statusTone = status.tone;
    // Collects the optional lines so that the detail is set only when there is something to show.
    // With neither a transaction id nor a reason it stays unset, and recordRow then adds no third
    // text at all.
    QStringList lines;
    if (w.txid && !w.txid->empty())
        lines << l10n.agentWithdrawalTxid(QString::fromStdString(*w.txid));
    if (w.rejectReason && !w.rejectReason->empty())
        lines << l10n.agentWithdrawalRejectReason(QString::fromStdString(*w.rejectReason));
    if (!lines.isEmpty())
        r.detail = lines.join(QLatin1Char('\n'));
    return r;
}

namespace {

// Joins what the row displays into one string, the memo key for its views. A field newly shown by
// recordRow has to be added here too, or a change to it alone would leave the old row on screen.
QString fingerprint(const AgentRecordRow& r) {
    // The 0x1f control character separates the fields, so that "ab" followed by "c" gives a
    // different key from "a" followed by "bc".
    return QStringList{r.title,
                       r.subtitle,
                       r.amount,
                       r.status,
                       r.detail.value_or(QString()),
                       QString::number(int(r.glyphTone)),
                       QString::number(int(r.amountTone)),
                       QString::number(int(r.statusTone))}
        .join(QChar(0x1f));
}

// Neutral gives no colour, which lets the text style keep its own. Calling agentToneColor for
// neutral would return onSurfaceVariant and make the amount look muted.
std::optional<orlith::Color> toneInk(engine::BuildContext& c, AgentTone tone) {
    if (tone == AgentTone::neutral)
        return std::nullopt;
    return agentToneColor(c, tone);
}

// Lays out a glyph well, the texts and a right-aligned amount and status. The middle column is the
// expanded one, so long titles give way before the figures do.
ViewPtr recordRow(engine::BuildContext& c, const AgentRecordRow& r) {
    std::vector<ViewPtr> middle{
        agentText(c, r.title, SimpleTextStyle::body, false, false, std::nullopt, 1),
        agentText(c, r.subtitle, SimpleTextStyle::caption, true)};
    // The cap of two lines leaves room for a withdrawal's two possible detail lines while keeping
    // card heights close to each other.
    if (r.detail)
        middle.push_back(
            agentText(c, *r.detail, SimpleTextStyle::caption, true, false, std::nullopt, 2));
    engine::Text::Options amount;
    amount.style = simpleTextStyleOf(c, SimpleTextStyle::body, false, true);
    if (auto ink = toneInk(c, r.amountTone))
        amount.style.color = orlith::toEngineColor(*ink);
    amount.align = engine::TextAlign::end;
    amount.maxLines = 1;
    engine::Text::Options status;
    status.style = simpleTextStyleOf(c, SimpleTextStyle::caption, true);
    if (auto ink = toneInk(c, r.statusTone))
        status.style.color = orlith::toEngineColor(*ink);
    status.align = engine::TextAlign::end;
    orlith::Card::Options card;
    card.passive = true;
    card.radius = 24;
    card.padding = engine::EdgeInsets::all(14);
    return make<orlith::Card>(
        card,
        engine::row(
            {agentGlyphWell(r.glyph, toneInk(c, r.glyphTone)),
             make<engine::Expanded>(engine::column(
                 std::move(middle), engine::columnConfig(engine::MainAxisAlignment::start,
                                                         engine::CrossAxisAlignment::start,
                                                         engine::MainAxisSize::min, 2))),
             engine::column(
                 {make<engine::Text>(r.amount, amount), make<engine::Text>(r.status, status)},
                 engine::columnConfig(engine::MainAxisAlignment::start,
                                      engine::CrossAxisAlignment::end, engine::MainAxisSize::min,
                                      2))},
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center,
                              engine::MainAxisSize::max, 12)));
}

// Needs a non-null pointer, since rethrowing a null one is undefined. Its caller meets this: the
// result is empty only if the catch block stored the failure. Anything not derived from
// std::exception gives an empty string.
QString errorText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return {};
}

// One paged list of records: pages of 20 fetched as the end comes within 320 px.
template <class T>
class AgentPagedList final : public engine::StatefulView {
public:
    using Fetch =
        std::function<base::Task<PlatformAgentPage<T>>(int page, base::CancellationToken)>;
    AgentPagedList(Fetch fetch, std::function<QString(const T&)> keyOf,
                   std::function<AgentRecordRow(const AppLocalizations&, const T&)> rowOf,
                   QString emptyText, int filter, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          fetch(std::move(fetch)),
          keyOf(std::move(keyOf)),
          rowOf(std::move(rowOf)),
          emptyText(std::move(emptyText)),
          filter(filter) {}
    // Called with page numbers that start at 1. The token is cancelled when the filter changes or
    // the list is disposed.
    Fetch fetch;
    // Must give each record a distinct and stable string, because it becomes the key that ties a
    // row's memo to its record.
    std::function<QString(const T&)> keyOf;
    std::function<AgentRecordRow(const AppLocalizations&, const T&)> rowOf;
    QString emptyText;
    // Stands for the query behind fetch. Function objects can't be compared, so this number is how
    // the state learns that the query changed: a fetch with new criteria must come with a new
    // number.
    int filter;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Holds the records loaded so far and the state of the one fetch that may be running. The flags
// loading_, error_ and loaded_, with the two counts, decide what build and footer show.
template <class T>
class AgentPagedListState final : public engine::State<AgentPagedList<T>> {
public:
    void initState() override {
        // The listener goes on before the first load, and dispose takes it off again because its
        // callback uses this object.
        scrolled_ = engine::ListenerHandle(scroll_, [this] { onScroll(); });
        load(false);
    }
    void didUpdateView(const AgentPagedList<T>& old) override {
        // A parent rebuild with the same filter keeps the loaded records and the scroll position.
        // Only a different number discards them.
        if (old.filter != this->view().filter) {
            // Cancelling comes first. The old fetch may still finish later, and its cancelled
            // token is what stops run from appending records of the old filter to the new list.
            cancel_.cancel();
            items_.clear();
            total_ = 0;
            page_ = 0;
            loaded_ = false;
            // Has to be cleared before load, which returns at once while it is true. The cancelled
            // run won't clear it, as it leaves without touching the state.
            loading_ = false;
            error_.reset();
            load(false);
        }
    }
    void dispose() override {
        // The token tells the fetch to stop, and the alive flag tells a run that still resumes
        // that this object must no longer be touched.
        cancel_.cancel();
        *alive_ = false;
        scrolled_.reset();
    }

    ViewPtr build(engine::BuildContext& context) override {
        // True until the first load ends, whether it succeeded or failed, and again after a filter
        // change.
        if (!loaded_)
            return make<engine::Center>(make<orlith::ActivityIndicator>(24.0));
        // The empty text needs a successful, finished load. If the first page fails, the list is
        // built with the footer as its one item, so the error and its retry button have a place;
        // during the retry that footer shows the spinner.
        if (items_.empty() && !error_ && !loading_)
            return make<engine::Center>(
                agentText(context, this->view().emptyText, SimpleTextStyle::body, true, false,
                          std::nullopt, std::nullopt, engine::valueKey("agent-list-empty")));
        orlith::SliverOrlithList::Options list;
        // One more than the records, for the footer. With 20 records the count is 21, and index 20
        // is the footer.
        list.itemCount = int(items_.size()) + 1;
        list.spacing = 8;
        list.estimatedItemExtent = 72;
        list.itemBuilder = [this](engine::BuildContext& c, int index) -> ViewPtr {
            if (index >= int(items_.size()))
                return footer(c);
            const T& item = items_[size_t(index)];
            // The row is formatted on each build of the item, because its text is what the memo
            // compares. Only the construction of the views is saved.
            const AgentRecordRow row = this->view().rowOf(AppLocalizations::of(c), item);
            // Centre and cap together keep rows at most 560 wide in the middle of a wide window.
            return make<engine::Center>(
                make<engine::ConstrainedBox>(engine::BoxConstraints(0, 560, 0, engine::kInfinity),
                                             make<orlith::MemoBuilder>(
                                                 std::vector<QVariant>{fingerprint(row)},
                                                 [row](engine::BuildContext& cc) {
                                                     // Counting inside the memoised builder leaves out
                                                     // rows whose fingerprint didn't change.
                                                     ++agentRecordRowBuilds();
                                                     return recordRow(cc, row);
                                                 },
                                                 engine::valueKey(this->view().keyOf(item)))));
        };
        engine::ScrollViewOptions scroll;
        scroll.controller = scroll_;
        const double bottom = orlith::BuildContextExtension::bottomInset(context) + 24;
        return make<orlith::OrlithListView>(list, engine::EdgeInsets{18, 8, 18, bottom}, scroll,
                                            engine::valueKey("agent-list"));
    }

private:
    // Checks the states in order of urgency: a running fetch, a failure, more records to get, then
    // the end. At most one of them is shown.
    ViewPtr footer(engine::BuildContext& c) {
        const AppLocalizations l10n = AppLocalizations::of(c);
        ViewPtr content;
        if (loading_) {
            content = make<orlith::ActivityIndicator>(20.0);
        } else if (error_) {
            SimpleActionButton::Options retry;
            // Goes through load, which asks for the page that failed, because page_ moves on only
            // after a success.
            retry.onPressed = [this] { load(); };
            content =
                engine::column({make<InlineMessage>(*error_, orlith::BannerLevel::error),
                                make<SimpleActionButton>(l10n.retry(), retry,
                                                         engine::valueKey("agent-list-retry"))},
                               engine::columnConfig(engine::MainAxisAlignment::start,
                                                    engine::CrossAxisAlignment::center,
                                                    engine::MainAxisSize::min, 8));
        } else if (int64_t(items_.size()) < total_) {
            orlith::LabelButtonOptions more;
            // Does by hand what onScroll does, which matters when the records don't fill the
            // window and there is nothing to scroll.
            more.onTap = [this] { load(); };
            content = make<orlith::TextButton>(more, make<engine::Text>(l10n.agentLoadMore()),
                                               engine::valueKey("agent-list-more"));
        } else {
            content = agentText(c, l10n.agentNoMore(), SimpleTextStyle::caption, true, false,
                                std::nullopt, std::nullopt, engine::valueKey("agent-list-end"));
        }
        return make<engine::Padding>(engine::EdgeInsets::symmetric(0, 12),
                                     make<engine::Center>(std::move(content)));
    }

    void onScroll() {
        engine::ScrollPosition* p = scroll_->position();
        // There is no position until the controller is attached to a scrollable.
        if (!p)
            return;
        // Overscrolling can take pixels past the maximum extent, so the distance is held at zero.
        // With an extent of 2000, pixels at 1700 leave 300 and start a load, while 1600 leaves 400
        // and doesn't.
        const double remaining = std::max(0.0, p->maxScrollExtent() - p->pixels());
        // A standing error blocks automatic loading. Otherwise each further scroll event near the
        // end would repeat the failed request; the retry button is the way on.
        if (remaining < 320 && int64_t(items_.size()) < total_ && !loading_ && !error_)
            load();
    }

    // Starts the fetch of the next page unless one is running. The two lifecycle hooks pass false,
    // while taps and scrolling need the rebuild so that the footer switches to its spinner.
    void load(bool notify = true) {
        if (loading_)
            return;
        // A cancelled source stays cancelled, so every load gets a fresh one. The earlier run
        // keeps its own token and can't be revived by this.
        cancel_ = base::CancellationSource();
        const int page = page_ + 1;
        loading_ = true;
        error_.reset();
        if (notify)
            this->setState();
        // The task is detached, so nothing waits for it. It gets its own share of the alive flag,
        // which therefore outlives this object.
        run(alive_, this, page, cancel_.token()).detach();
    }

    // Static, with the flag, page and token passed by value into the coroutine frame. After the
    // wait self may be gone, so nothing may be read through it until the flag has been checked.
    static base::Task<void> run(std::shared_ptr<bool> alive, AgentPagedListState* self, int page,
                                base::CancellationToken token) {
        std::optional<PlatformAgentPage<T>> result;
        std::exception_ptr failure;
        try {
            result = co_await self->view().fetch(page, token);
        } catch (...) {
            // Stored rather than handled here, so that the check for a disposed or superseded list
            // comes first for failures as well.
            failure = std::current_exception();
        }
        // Leaves all fields alone, loading_ included, because after a filter change they already
        // belong to a newer load.
        if (!*alive || token.isCancelled())
            co_return;
        if (result) {
            const bool empty = result->items.empty();
            for (T& item : result->items)
                self->items_.push_back(std::move(item));
            // An empty page means there is nothing more to get, whatever total was reported. With
            // 40 records held and a total of 45, an empty page 3 sets total_ to 40, so the footer
            // shows the end and scrolling stops asking.
            self->total_ = empty ? int64_t(self->items_.size()) : result->total;
            self->page_ = page;
        } else {
            // The optional is set even if the text is empty, so the retry footer still appears.
            // Records already loaded stay visible.
            self->error_ = errorText(failure);
        }
        self->loaded_ = true;
        self->loading_ = false;
        self->setState();
    }

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<engine::ScrollController> scroll_ =
        std::make_shared<engine::ScrollController>();
    engine::ListenerHandle scrolled_;
    std::vector<T> items_;
    // The count reported with the last page. More is loaded while items_ holds fewer records than
    // this.
    int64_t total_ = 0;
    // Last page received, with 0 meaning none yet.
    int page_ = 0;
    bool loading_ = false;
    bool loaded_ = false;
    std::optional<QString> error_;
    // Belongs to the latest load.
    base::CancellationSource cancel_;
};

// Defined down here because the state class has to be complete before it can be created.
template <class T>
std::shared_ptr<engine::StateBase> AgentPagedList<T>::createState() const {
    return std::make_shared<AgentPagedListState<T>>();
}

// Puts an optional filter above the list. The expansion gives the scrolling list the height left
// in the column; a null filter leaves it all of the space below the app bar.
ViewPtr listScaffold(engine::BuildContext& c, const QString& title, ViewPtr list, ViewPtr filter) {
    const double top = orlith::BuildContextExtension::appBarInset(c);
    std::vector<ViewPtr> parts;
    if (filter)
        parts.push_back(make<engine::Padding>(
            engine::EdgeInsets{18, 8, 18, 0},
            make<engine::Center>(make<engine::ConstrainedBox>(
                engine::BoxConstraints(0, 560, 0, engine::kInfinity), std::move(filter)))));
    parts.push_back(make<engine::Expanded>(std::move(list)));
    return make<Scaffold>(
        make<engine::Padding>(
            engine::EdgeInsets{0, top, 0, 0},
            engine::column(std::move(parts),
                           engine::columnConfig(engine::MainAxisAlignment::start,
                                                engine::CrossAxisAlignment::stretch,
                                                engine::MainAxisSize::max))),
        title);
}

// An empty optional is the choice for no filtering, so it must be one of the options for the user
// to get back to the full list.
template <class Status>
ViewPtr filterControl(engine::BuildContext&,
                      const std::vector<std::pair<std::optional<Status>, QString>>& options,
                      std::optional<Status> chosen,
                      std::function<void(std::optional<Status>)> onChosen) {
    return make<SimpleSegmentedControl<std::optional<Status>>>(
        options, chosen, std::move(onChosen), false, engine::valueKey("agent-list-filter"));
}

// Holds the chosen filter and nothing else; the records live in the list's own state. A tap stores
// the status and rebuilds, and the new filter number then reaches didUpdateView of the list.
class CommissionsState final : public reactive::ConsumerState<AgentCommissionsPage> {
public:
    ViewPtr build(engine::BuildContext& context, reactive::ViewRef&) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        using S = PlatformAgentCommissionStatus;
        // Held has a badge but no segment of its own.
        const std::vector<std::pair<std::optional<S>, QString>> options{
            {std::nullopt, l10n.agentFilterAll()},
            {S::confirming, l10n.agentCommissionConfirming()},
            {S::settled, l10n.agentCommissionSettled()},
            {S::reversed, l10n.agentCommissionReversed()}};
        // The fetch closure keeps this as a bare pointer, so the notifier has to outlive the list.
        PlatformAgent* agent = &ref().notifier(platformAgentProvider);
        // Copied so that the fetch and the filter number below describe the same choice, even if
        // status_ changes before the next build.
        const std::optional<S> status = status_;
        ViewPtr list = make<AgentPagedList<PlatformAgentCommission>>(
            [agent, status](int page, base::CancellationToken cancel) {
                return agent->commissions(cancel, page, status);
            },
            [](const PlatformAgentCommission& c) { return QString::number(c.id); },
            agentCommissionRow, l10n.agentCommissionsEmpty(), status ? int(*status) : -1);
        return listScaffold(context, l10n.agentCommissions(), list,
                            filterControl<S>(context, options, status_, [this](std::optional<S> s) {
                                status_ = s;
                                setState();
                            }));
    }

private:
    std::optional<PlatformAgentCommissionStatus> status_;
};

// Works like the commissions page, but its records are keyed by a string they carry instead of a
// numeric id.
class InviteesState final : public reactive::ConsumerState<AgentInviteesPage> {
public:
    ViewPtr build(engine::BuildContext& context, reactive::ViewRef&) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        using S = PlatformAgentInviteeStatus;
        const std::vector<std::pair<std::optional<S>, QString>> options{
            {std::nullopt, l10n.agentFilterAll()},
            {S::paid, l10n.agentInviteePaid()},
            {S::confirming, l10n.agentInviteeConfirming()},
            {S::unpaid, l10n.agentInviteeUnpaid()}};
        PlatformAgent* agent = &ref().notifier(platformAgentProvider);
        const std::optional<S> status = status_;
        ViewPtr list = make<AgentPagedList<PlatformAgentInvitee>>(
            [agent, status](int page, base::CancellationToken cancel) {
                return agent->invitees(cancel, page, status);
            },
            [](const PlatformAgentInvitee& i) { return QString::fromStdString(i.key); },
            agentInviteeRow, l10n.agentInviteesEmpty(), status ? int(*status) : -1);
        return listScaffold(context, l10n.agentInvitees(), list,
                            filterControl<S>(context, options, status_, [this](std::optional<S> s) {
                                status_ = s;
                                setState();
                            }));
    }

private:
    std::optional<PlatformAgentInviteeStatus> status_;
};

// Has no filter, so the constant -1 means the list never restarts by itself while the page is
// open.
class WithdrawalsState final : public reactive::ConsumerState<AgentWithdrawalsPage> {
public:
    ViewPtr build(engine::BuildContext& context, reactive::ViewRef&) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        PlatformAgent* agent = &ref().notifier(platformAgentProvider);
        ViewPtr list = make<AgentPagedList<PlatformAgentWithdrawal>>(
            [agent](int page, base::CancellationToken cancel) {
                return agent->withdrawals(cancel, page);
            },
            [](const PlatformAgentWithdrawal& w) { return QString::number(w.id); },
            agentWithdrawalRow, l10n.agentWithdrawalsEmpty(), -1);
        return listScaffold(context, l10n.agentWithdrawals(), list, nullptr);
    }
};

}  // namespace

// The state types stay in the unnamed namespace above, so the header needs only the page classes.
std::shared_ptr<engine::StateBase> AgentCommissionsPage::createState() const {
    return std::make_shared<CommissionsState>();
}
std::shared_ptr<engine::StateBase> AgentInviteesPage::createState() const {
    return std::make_shared<InviteesState>();
}
std::shared_ptr<engine::StateBase> AgentWithdrawalsPage::createState() const {
    return std::make_shared<WithdrawalsState>();
}

// Returned by reference so that the row builder can add to it and a reader can set it back to
// zero. It is a plain int without locking, so both must happen on one thread.
int& agentRecordRowBuilds() {
    static int n = 0;
    return n;
}

}  // namespace velquin
