#include "app/views/store/countdown.h"

#include <QDateTime>
#include <cstdlib>

#include "app/common/util/function.h"
#include "app/l10n/app_localizations.h"
#include "base/executor.h"
#include "base/timer.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"

namespace velquin {

QString formatStoreOrderPrice(int64_t cents) {
    // The magnitude as unsigned so that the lowest int64 does not overflow.
    const uint64_t magnitude = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
    QString text = QStringLiteral("\u00a5");
    if (cents < 0) {
        text += QLatin1Char('-');
    }
    text += QString::number(magnitude / 100) + QLatin1Char('.') +
            QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
    return text;
}

QString formatStoreOrderDate(int64_t epochSeconds) {
    constexpr int64_t kShift = 8 * 3600;
    int64_t shifted = 0;
    if (__builtin_add_overflow(epochSeconds, kShift, &shifted)) {
        shifted = epochSeconds;
    }
    QString iso = QDateTime::fromSecsSinceEpoch(shifted, Qt::UTC).toString(Qt::ISODate).left(16);
    const qsizetype t = iso.indexOf(QLatin1Char('T'));
    if (t >= 0) {
        iso[t] = QLatin1Char(' ');
    }
    return iso;
}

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
        default:
            return l10n.storePaymentCancelledTitle();
    }
}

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
    void initState() override {
        seconds_ = remaining();
        // The first poll follows the first frame, like every later one follows its run.
        runAfterFrame([alive = alive_, this] {
            if (*alive) {
                schedule();
            }
        });
    }
    void didUpdateView(const StoreOrderCountdown& old) override {
        if (old.order.tradeNumber != view().order.tradeNumber ||
            storeOrderDeadline(old.order) != storeOrderDeadline(view().order)) {
            reported_ = false;
        }
        seconds_ = remaining();
        timer_.stop();
        schedule();
    }
    void dispose() override {
        *alive_ = false;
        timer_.stop();
    }
    ViewPtr build(engine::BuildContext& context) override {
        if (!seconds_) {
            return make<engine::SizedBox>(0.0, 0.0);
        }
        const AppLocalizations l10n = AppLocalizations::of(context);
        QString text = l10n.storePaymentRemaining(storeCountdownText(*seconds_));
        if (*seconds_ == 0) {
            text += QLatin1Char('\n') + l10n.storePaymentExpired();
        }
        engine::Text::Options o;
        o.style = orlith::textStyleOf(context, orlith::AppTextStyle::subheadline);
        o.style.color = orlith::toEngineColor(
            orlith::BuildContextExtension::colorScheme(context).onSurfaceVariant);
        // Its own layer: the tick repaints only this text.
        return make<engine::RepaintBoundary>(make<engine::Text>(std::move(text), o));
    }

private:
    std::optional<int64_t> remaining() const {
        const int64_t now =
            view().nowMillis ? view().nowMillis() : base::Executor::current().clock().wallMillis();
        return view().order.paymentSecondsRemaining(now);
    }
    void schedule() {
        if (!seconds_ || *seconds_ == 0) {
            return;
        }
        timer_.start(base::Millis{StoreOrderCountdown::kPollMillis}, [this] { poll(); });
    }
    void poll() {
        if (!mounted()) {
            return;
        }
        const std::optional<int64_t> next = remaining();
        if (next != seconds_) {
            seconds_ = next;
            setState();
        }
        if (!seconds_) {
            return;
        }
        if (*seconds_ == 0) {
            if (!reported_) {
                reported_ = true;
                runAfterFrame([alive = alive_, this] {
                    if (*alive && mounted() && seconds_ == 0 && view().onExpired) {
                        view().onExpired();
                    }
                });
            }
            return;
        }
        schedule();
    }

    std::optional<int64_t> seconds_;
    bool reported_ = false;
    base::Timer timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::shared_ptr<engine::StateBase> StoreOrderCountdown::createState() const {
    return std::make_shared<CountdownState>();
}

}  // namespace velquin
