/*
 * Formats a store order's amounts, times and labels, and shows the time left to pay an order. The
 * countdown's state recomputes the remaining seconds from the clock on each poll instead of
 * subtracting from a counter, so a late or skipped poll does not make it drift. A changed value
 * rebuilds the text and books a measurement after the frame, which pins the text's box to the size
 * it took. At 0 the polling stops and the view's expiry callback is booked once per deadline; a
 * view update starts the polling again.
 */
#include "app/views/store/countdown.h"

#include <QDateTime>
#include <cmath>
#include <cstdlib>

#include "app/common/util/function.h"
#include "app/l10n/app_localizations.h"
#include "app/view_pieces/active_polling.h"
#include "base/executor.h"
#include "engine/rendering/paragraph_box.h"
#include "engine/scheduler/scheduler.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"

namespace velquin {

QString formatStoreOrderPrice(int64_t cents) {
    // The magnitude as unsigned so that the lowest int64 does not overflow.
    const uint64_t magnitude = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
    QString text = QStringLiteral("\u00a5");
    if (cents < 0) {
        text += QLatin1Char('-');
    }
    // The remainder is padded to two digits: 8405 gives 84 and 5, which must read "84.05" and not
    // "84.5".
    text += QString::number(magnitude / 100) + QLatin1Char('.') +
            QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
    return text;
}

// Adds eight hours and then formats as UTC, so the device's time zone never enters the result.
QString formatStoreOrderDate(int64_t epochSeconds) {
    constexpr int64_t kShift = 8 * 3600;
    int64_t shifted = 0;
    // Within eight hours of the largest int64 the sum does not fit; the unshifted time is used
    // then.
    if (__builtin_add_overflow(epochSeconds, kShift, &shifted)) {
        shifted = epochSeconds;
    }
    // The first 16 characters drop the seconds and the zone mark: "1970-01-01T08:00:00Z" becomes
    // "1970-01-01T08:00".
    QString iso = QDateTime::fromSecsSinceEpoch(shifted, Qt::UTC).toString(Qt::ISODate).left(16);
    // A time Qt cannot write gives an empty text without a "T", so the index is checked before the
    // character is replaced.
    const qsizetype t = iso.indexOf(QLatin1Char('T'));
    if (t >= 0) {
        iso[t] = QLatin1Char(' ');
    }
    return iso;
}

// A missing operation equals none of the literals and so reads as a purchase, as does a value not
// listed here, such as "new".
QString storeOperationLabel(const AppLocalizations& l10n, const std::optional<std::string>& op) {
    if (op == "renewal") {
        return l10n.simpleStoreRenew();
    }
    if (op == "change") {
        return l10n.storeChange();
    }
    if (op == "reset") {
        return l10n.storePeriodResetTraffic();
    }
    return l10n.storeBuy();
}

QString storeOrderStatusLabel(const AppLocalizations& l10n, int64_t status) {
    switch (status) {
        case 0:
            return l10n.storePaymentStatusPending();
        case 1:
            return l10n.storePaymentStatusProcessing();
        case 3:
            return l10n.storePaymentStatusCompleted();
        case 4:
            return l10n.storePaymentStatusCredited();
        // Status 2 and numbers not listed above share the cancelled text.
        default:
            return l10n.storePaymentCancelledTitle();
    }
}

// Negative input counts as 0. 805 gives 13 and 25, so "13:25"; 6000 gives "100:00".
QString storeCountdownText(int64_t seconds) {
    const int64_t left = seconds < 0 ? 0 : seconds;
    auto two = [](int64_t v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    return two(left / 60) + QLatin1Char(':') + two(left % 60);
}

std::optional<int64_t> storeOrderDeadline(const PlatformOrder& order) {
    if (order.expiresSec) {
        return order.expiresSec;
    }
    if (order.createdSec && *order.createdSec > 0) {
        int64_t deadline = 0;
        // A creation time of 1000 gives 1900. If the sum overflows there is no deadline at all,
        // rather than a wrapped one in the past.
        if (!__builtin_add_overflow(*order.createdSec, int64_t(900), &deadline)) {
            return deadline;
        }
    }
    return std::nullopt;
}

namespace {

using engine::make;
using engine::ViewPtr;

class CountdownState final : public engine::State<StoreOrderCountdown> {
public:
    CountdownState() : polling_(*this, "StoreOrderCountdown", [this] { return poll(); }) {}

    void initState() override {
        // Read before the first build, so the first frame already shows the time and does not wait
        // for a poll.
        seconds_ = remaining();
        // Polling starts after the first frame.
        polling_.initState();
        fitAfterFrame();
    }
    void didChangeDependencies() override { polling_.didChangeDependencies(); }
    void didUpdateView(const StoreOrderCountdown& old) override {
        // Only another order or another deadline allows a new expiry report. A parent's rebuild
        // with the same order keeps the flag, so onExpired does not run again for it.
        if (old.order.tradeNumber != view().order.tradeNumber ||
            storeOrderDeadline(old.order) != storeOrderDeadline(view().order)) {
            reported_ = false;
        }
        seconds_ = remaining();
        // poll() may have stopped the polling at 0; an order with a later deadline needs it
        // running again.
        polling_.restartPolling();
        fitAfterFrame();
    }
    // Callbacks still queued for after a frame hold their own copy of the flag, see it cleared and
    // leave this state alone.
    void dispose() override {
        *alive_ = false;
        polling_.dispose();
    }
    ViewPtr build(engine::BuildContext& context) override {
        // No value means there is nothing to count, which is different from 0, where the expired
        // line shows.
        if (!seconds_) {
            return make<engine::SizedBox>(0.0, 0.0);
        }
        const AppLocalizations l10n = AppLocalizations::of(context);
        QString text = l10n.storePaymentRemaining(storeCountdownText(*seconds_));
        if (*seconds_ == 0) {
            text += QLatin1Char('\n') + l10n.storePaymentExpired();
        }
        engine::Text::Options o;
        if (view().style) {
            o.style = *view().style;
        } else {
            o.style = orlith::textStyleOf(context, orlith::AppTextStyle::subheadline);
            o.style.color = orlith::toEngineColor(
                orlith::BuildContextExtension::colorScheme(context).onSurfaceVariant);
        }
        // A new window size can wrap the text anew.
        if (orlith::MediaQuery::maybeOf(context, orlith::MediaQueryAspect::size)) {
            fitAfterFrame();
        }
        // Its own layer: the tick repaints only this text. In a box of the size the text
        // took, its relayout stays inside (a text that grows a line resizes it once).
        ViewPtr label = make<engine::RepaintBoundary>(make<engine::Text>(std::move(text), o));
        // Until the first fit() there is no size, and the label is laid out freely so that it can
        // be measured.
        if (fixed_) {
            return make<engine::SizedBox>(fixed_->width(), fixed_->height(), std::move(label));
        }
        return label;
    }

private:
    // Both clocks give milliseconds. The view's own clock, when set, replaces the executor's,
    // which lets a caller fix the time.
    std::optional<int64_t> remaining() const {
        const int64_t now =
            view().nowMillis ? view().nowMillis() : base::Executor::current().clock().wallMillis();
        return view().order.paymentSecondsRemaining(now);
    }
    base::Task<void> poll() {
        if (!mounted()) {
            co_return;
        }
        const std::optional<int64_t> next = remaining();
        // Polls that land within the same second cause no rebuild.
        if (next != seconds_) {
            seconds_ = next;
            setState();
            fitAfterFrame();
        }
        if (seconds_ && *seconds_ > 0) {
            co_return;
        }
        // Nothing more to count: stopped until the view gets a new order.
        polling_.stopPolling();
        // An order already at 0 when the view appears is reported too, by its first poll. Having
        // no value is not an expiry and reports nothing.
        if (seconds_ && !reported_) {
            reported_ = true;
            // The conditions are checked again when the callback runs, since the view may have
            // received a new order or gone away in between. The handler is also read then, so the
            // current view's one is called.
            runAfterFrame([alive = alive_, this] {
                if (*alive && mounted() && seconds_ == 0 && view().onExpired) {
                    view().onExpired();
                }
            });
        }
    }

    // Several requests before the next frame share one measurement. Without a scheduler the text
    // simply keeps its present box.
    void fitAfterFrame() {
        if (fitPending_) {
            return;
        }
        engine::Scheduler* scheduler = context().scheduler();
        if (!scheduler) {
            return;
        }
        // After the frame that lays the new text out; asks for no frame of its own.
        fitPending_ = true;
        scheduler->addPostFrameCallback([alive = alive_, this](engine::Duration) {
            if (*alive) {
                // Cleared before measuring; if it stayed set, no later text could be fitted.
                fitPending_ = false;
                fit();
            }
        });
    }
    // The full width the parent allows and the height the text needs there; nothing fixed
    // under an unbounded width.
    void fit() {
        if (!mounted() || !seconds_) {
            return;
        }
        auto* box = dynamic_cast<engine::RenderBox*>(context().findRenderObject());
        const engine::RenderParagraph* paragraph = box ? paragraphUnder(*box) : nullptr;
        if (!box || !box->hasSize() || !paragraph || !paragraph->paragraph()) {
            return;
        }
        // These are the parent's limits and not the pinned size, so a wider or narrower parent is
        // noticed.
        const double width = box->constraints().maxWidth;
        std::optional<engine::Size> want;
        if (std::isfinite(width)) {
            // Takes the text's own height, because the box around it may still be pinned to an
            // older one. Rounding up, 17.2 to 18, keeps the last line whole.
            want = engine::Size(width, std::ceil(paragraph->paragraph()->height()));
        }
        // build() may book another fit, so an unchanged size must not call setState(), or the two
        // would keep triggering each other.
        if (want != fixed_) {
            fixed_ = want;
            setState();
        }
    }
    // Searches depth first for the first paragraph. The visit goes on to the remaining children
    // after a match, so the check on found keeps the first one.
    static const engine::RenderParagraph* paragraphUnder(const engine::RenderObject& node) {
        if (const auto* p = dynamic_cast<const engine::RenderParagraph*>(&node)) {
            return p;
        }
        const engine::RenderParagraph* found = nullptr;
        node.visitChildren([&found](engine::RenderObject& child) {
            if (!found) {
                found = paragraphUnder(child);
            }
        });
        return found;
    }

    ActivePolling polling_;
    std::optional<int64_t> seconds_;
    std::optional<engine::Size> fixed_;
    bool fitPending_ = false;
    bool reported_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::shared_ptr<engine::StateBase> StoreOrderCountdown::createState() const {
    return std::make_shared<CountdownState>();
}

}  // namespace velquin
