/*
 * Builds the screen for one order payment from a StorePaymentState. Free functions first reduce
 * the state to plain answers (a progress step, a notice and its tone, an icon source, a fee text,
 * a footer), and PaymentView then arranges these into a page according to the displayed stage.
 * Taps go back to the state through launch(), and a later build shows the outcome. The status
 * dialog lives apart from the page: showStatus() writes to a shared notifier that an open dialog
 * listens to, so a second status updates that dialog rather than stacking another. Work that
 * resumes after a dialog or sheet closes first checks that the state still exists.
 */
#include "app/views/store/payment_view.h"

#include <QRegularExpression>
#include <cmath>

#include "app/common/shell/dialog.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/ui/app_image.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/ui/inline_message.h"
#include "app/ui/list_item.h"
#include "app/ui/pobbi_mascot.h"
#include "app/ui/qr_code.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/view_pieces/icon.h"
#include "app/views/simple/common.h"
#include "app/views/store/countdown.h"
#include "app/views/store/payment_layout.h"
#include "engine/navigation/navigator.h"
#include "engine/services/clipboard.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/edge_insets.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/sheets.h"
#include "orlith_ui/surface.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;
using R = StorePaymentTextRole;
using S = PaymentStage;

// Gives the index of the current step among the three that StorePaymentProgress shows. Steps
// before the index count as done, so 0 means nothing is done yet and 3, one past the last step,
// marks all three as done. The switch has no default, which lets a compiler with switch warnings
// on point out a stage added later.
int storePaymentProgressStep(PaymentStage displayed, bool paid) {
    switch (displayed) {
        case S::choosing:
        case S::accountChanged:
            return 0;
        case S::waiting:
        case S::cancelled:
            return 1;
        // A timeout can end two different waits. Unpaid, the order is still at the payment step
        // (1); paid, it is the activation that is taking too long (2). storePaymentStageNotice()
        // splits the stage in the same way, so the two must change together.
        case S::timedOut:
            return paid ? 2 : 1;
        case S::processing:
        case S::syncFailed:
            return 2;
        case S::settled:
        case S::discounted:
            return 3;
    }
    return 0;
}

// Picks the sentence shown under the progress. Only the choosing stage yields none, and page()
// then adds no notice at all. The plan name is used by the settled text alone, so for other stages
// its content does not matter.
std::optional<QString> storePaymentStageNotice(const AppLocalizations& l10n, PaymentStage displayed,
                                               bool paid, const QString& planName) {
    switch (displayed) {
        case S::choosing:
            return std::nullopt;
        case S::waiting:
            return l10n.storePaymentWaitingNotice();
        case S::processing:
            return l10n.storePaymentProcessing();
        case S::syncFailed:
            return l10n.storePaymentSyncFailed();
        case S::settled:
            return l10n.storePaymentReadyNotice(planName);
        case S::cancelled:
            return l10n.storePaymentCancelled();
        case S::discounted:
            return l10n.storePaymentDiscounted();
        case S::timedOut:
            return paid ? l10n.storeActivationTimeout() : l10n.storePaymentPollingPaused();
        case S::accountChanged:
            return l10n.platformSessionInvalid();
    }
    return std::nullopt;
}

// Decides which widget page() uses for the notice: a warning becomes an InlineMessage, the other
// tones a StorePaymentNotice. A new stage falls into the default and is shown as a plain note
// unless it gets a case here.
StoreNoticeTone storePaymentNoticeTone(PaymentStage displayed) {
    switch (displayed) {
        case S::syncFailed:
        case S::timedOut:
            return StoreNoticeTone::warning;
        case S::settled:
            return StoreNoticeTone::success;
        default:
            return StoreNoticeTone::note;
    }
}

// Sorts the icon string of a method into one of four sources. The order of the tests matters:
// short text must be caught before the URL parsing, because a tolerant parse would also accept a
// symbol or a few letters as a relative address. An empty or blank icon ends at the generic glyph.
StoreMethodLeading storeMethodLeading(const PlatformPaymentMethod& method, const QString& origin) {
    const QString icon = QString::fromStdString(method.icon).trimmed();
    if (icon.isEmpty()) {
        return {StoreMethodLeading::glyph, {}};
    }
    // The size counts UTF-16 units, so an emoji outside the basic plane uses two of the four. The
    // slash test keeps short paths out: "abc" is drawn as text, while "/a.b", also within the
    // limit, goes on to be read as an address.
    if (icon.size() <= 4 && !icon.contains(QLatin1Char('/'))) {
        return {StoreMethodLeading::text, icon};
    }
    const QUrl url(icon, QUrl::TolerantMode);
    if (url.isValid()) {
        // Only the path is matched, so host and query play no part. The path
        // "/assets/payment-icons/stripe.svg" captures "stripe" and gives
        // "assets/images/payment-icons/stripe.png": the result ends in .png even where the source
        // named an svg. A path with a further folder in front does not match, because the pattern
        // is anchored at its start.
        static const QRegularExpression builtin(QStringLiteral(
            "^/?assets/payment-icons/(alipay|bank-card|crypto|paypal|stripe|usdt|wechat)\\."
            "(?:png|svg)$"));
        const QRegularExpressionMatch match = builtin.match(url.path());
        if (match.hasMatch()) {
            return {StoreMethodLeading::builtin, QStringLiteral("assets/images/payment-icons/") +
                                                     match.captured(1) + QStringLiteral(".png")};
        }
        // An address without a scheme is relative and can't be loaded by itself. The origin is cut
        // down to its root first, so an origin ending in "/api/v1" and the icon "img/a.png" give
        // "/img/a.png" on that host and not a path below "/api".
        if (url.scheme().isEmpty() && !origin.isEmpty()) {
            const QUrl base(
                QUrl(origin, QUrl::TolerantMode)
                    .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                    .toString() +
                QStringLiteral("/"));
            return {StoreMethodLeading::remote, base.resolved(url).toString()};
        }
    }
    // Complete addresses come through unchanged, as do relative ones when no origin is known and
    // strings that don't parse as a URL.
    return {StoreMethodLeading::remote, icon};
}

namespace {

// Prints whole percentages without decimals, so 2.0 becomes "2" and 2.5 stays "2.5". The 1e15
// bound keeps the cast well inside the int64_t range, and infinity and NaN never reach it. Fifteen
// significant digits hide binary rounding noise: 0.1 + 0.2 prints as "0.3".
QString percentText(double percent) {
    if (std::floor(percent) == percent && std::abs(percent) < 1e15) {
        return QString::number(static_cast<int64_t>(percent));
    }
    return QString::number(percent, 'g', 15);
}

}  // namespace

// Describes the handling fee of one method. It is shared by the rows on the page and the rows of
// the selection sheet, so both word a fee alike.
QString storeMethodFeeText(const AppLocalizations& l10n, const PlatformPaymentMethod& method,
                           const std::optional<PlatformOrder>& order,
                           const std::optional<PlatformOrderQuote>& quote) {
    // Once an order exists with this method, the fee stored in the order is shown and not a new
    // calculation from the method's rates, which may differ from what the order was made with.
    if (order && order->paymentMethodId == method.id) {
        return l10n.storeConfirmedHandlingFee(formatStoreOrderPrice(order->handlingCents));
    }
    QStringList parts;
    // A rate of zero is treated like a missing one, so it adds no "0%" to the text. With 2.5
    // percent and a fixed fee the parts join as "2.5% + " and the formatted fixed price; with
    // neither, the list stays empty and the text says there is no fee.
    if (method.feePercent && *method.feePercent != 0) {
        parts << percentText(*method.feePercent) + QStringLiteral("%");
    }
    if (method.fixedFeeCents && *method.fixedFeeCents != 0) {
        parts << formatStoreOrderPrice(*method.fixedFeeCents);
    }
    if (parts.isEmpty()) {
        return l10n.storeNoHandlingFee();
    }
    // Without a quote the fee is worked out on a total of 0 cents.
    const int64_t total = quote ? quote->totalCents : 0;
    return l10n.storeHandlingFeeDetails(formatStoreOrderPrice(method.handlingFeeInCents(total)),
                                        parts.join(QStringLiteral(" + ")));
}

// Works out the label, amount and button of the bar under the choosing stage. It only reads the
// state, so it can be called on each build.
StorePaymentFooterModel storePaymentFooterModel(const AppLocalizations& l10n,
                                                const StorePaymentState& state) {
    StorePaymentFooterModel m;
    const auto& q = state.quote;
    if (!q) {
        m.label = l10n.storeConfirmOrder();
        m.amount = QStringLiteral("\u2014");
        m.button = l10n.storeConfirmOrder();
    } else {
        // Nothing is left to pay from outside. A total of 0 with a balance part of 500 shows the
        // balance label and the price of 500 cents; with a balance part of 0 the label says that
        // no extra payment is needed.
        if (q->totalCents < 1) {
            m.label = q->balanceCents < 1 ? l10n.storeNoExtraPayment() : l10n.storeBalancePayment();
            m.amount = formatStoreOrderPrice(q->balanceCents);
        } else {
            // With a method selected the amount is that method's own total for the quote, so it
            // can change when another method is picked. Until then the bare quote total stands in.
            m.label = l10n.storeStillPay();
            m.amount = formatStoreOrderPrice(state.selectedMethod
                                                 ? state.selectedMethod->totalInCents(q->totalCents)
                                                 : q->totalCents);
        }
        m.button = q->operation == "renewal"  ? l10n.storeConfirmRenewal()
                   : q->operation == "change" ? l10n.storeConfirmChange()
                                              : l10n.storeConfirmPurchase();
    }
    // A payable total needs a selected method, while a total of 0 can be confirmed without one. An
    // order that blocks this one, or any work still running, keeps the button off, which stops a
    // second order from being started by a repeated tap.
    m.enabled = q && !state.loading && !state.creating && !state.blockingOrder && !state.busy &&
                (q->totalCents == 0 || state.selectedMethod);
    return m;
}

namespace {

// The glyph is built on the first call and shared afterwards. Returning a reference is possible
// because the static lives until the program ends.
const orlith::GlyphPtr& paymentGlyph() {
    static const orlith::GlyphPtr g =
        std::make_shared<const orlith::Glyph>(std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphPath>(
                orlith::GlyphRole::body, false,
                QStringLiteral("M5.5 8.5H18.5L17.6 19.2A1.5 1.5 0 0 1 16.1 20.5H7.9A1.5 1.5 0 0 1 "
                               "6.4 19.2Z")),
            std::make_shared<const orlith::GlyphPath>(
                orlith::GlyphRole::line, false,
                QStringLiteral("M9 10.5V7.5A3 3 0 0 1 15 7.5V10.5")),
        });
    return g;
}

engine::TextStyle muted(R role, engine::BuildContext& context) {
    return StorePaymentText::of(role, context, false, true);
}

ViewPtr centred(ViewPtr child) {
    return make<engine::Center>(std::move(child));
}

ViewPtr spinner() {
    return centred(
        make<engine::Padding>(engine::EdgeInsets::all(12), make<orlith::ActivityIndicator>()));
}

// Callers pass an empty onTap while the action is unavailable. The key is a fixed Latin-1 name by
// which the button can be found.
ViewPtr mutedTextButton(engine::BuildContext& context, QString label, std::function<void()> onTap,
                        const char* key) {
    orlith::LabelButtonOptions options;
    options.onTap = std::move(onTap);
    engine::TextStyle style = muted(R::body, context);
    return centred(make<orlith::TextButton>(options, storeText(std::move(label), style),
                                            engine::valueKey(QString::fromLatin1(key))));
}

ViewPtr column(std::vector<ViewPtr> children, double spacing) {
    return engine::column(
        std::move(children),
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min, spacing));
}

ViewPtr passiveCard(ViewPtr child, double padding = 18) {
    orlith::Card::Options card;
    card.passive = true;
    card.padding = engine::EdgeInsets::all(padding);
    return make<orlith::Card>(card, std::move(child));
}

// Finds the address that relative icon paths are resolved against: the configured website origin
// first, then the base address of the API. The result is empty when there is no service or neither
// address is set, and storeMethodLeading() then leaves relative icons as they are.
QString methodOrigin(StorePaymentState& state) {
    const auto service = state.ref().read(platformApiProvider);
    if (!service) {
        return {};
    }
    PlatformApi& api = service->api();
    if (api.config() && api.config()->websiteOrigin) {
        return QString::fromStdString(*api.config()->websiteOrigin);
    }
    return QString::fromStdString(api.baseUri().value_or(""));
}

// A symbol stands on the tile the generic glyph has (SimpleIcon's), so every row's picture
// has the same footprint.
ViewPtr methodTile(ViewPtr child) {
    orlith::Surface::Options tile;
    tile.raised = true;
    tile.shape = orlith::AppShape::all(16);
    return make<engine::SizedBox>(40, 40, make<orlith::Surface>(tile, centred(std::move(child))));
}

// Turns the sorted icon source into a widget. The generic glyph is made up front because it serves
// both as a result of its own and as the fallback of the bundled and remote pictures. Text,
// bundled and remote icons are each held to 40 by 40, so method names line up across rows.
ViewPtr methodLeading(engine::BuildContext& context, const StoreMethodLeading& leading) {
    ViewPtr glyph = make<SimpleIcon>(paymentGlyph());
    switch (leading.kind) {
        case StoreMethodLeading::glyph:
            return glyph;
        case StoreMethodLeading::text:
            return methodTile(storeText(leading.value,
                                        orlith::textStyleOf(context, orlith::AppTextStyle::title2),
                                        engine::TextAlign::center));
        case StoreMethodLeading::builtin: {
            AppImage::Options options;
            options.height = 40;
            options.fallback = glyph;
            return make<engine::SizedBox>(
                40, 40, make<AppImage>(ImageSource::asset(leading.value), 40, options));
        }
        case StoreMethodLeading::remote:
            return make<engine::SizedBox>(40, 40, make<CommonTargetIcon>(leading.value, glyph));
    }
    return glyph;
}

// A short-lived helper that exists only while build() runs. Its callbacks run after it is gone, so
// they must not capture `this`: they bind the state itself with `[&state = s]` or copy what they
// need. Members such as l10n have to be read before a callback is made, not inside it.
class PaymentView {
public:
    PaymentView(StorePaymentState& s, engine::BuildContext& context)
        : s(s), context(context), l10n(AppLocalizations::of(context)) {}

    ViewPtr page() {
        const S displayed = s.displayedStage();
        // Order details are shown only to the account they belong to. After a switch of account
        // the summary, the countdown and the blocking order disappear, while the title, the
        // progress and the stage notice remain.
        const bool same = s.sameAccount();
        const QString title = s.tradeNo ? l10n.storeOrders() : l10n.storeConfirmOrder();
        std::vector<ViewPtr> body{
            storeText(title, StorePaymentText::of(R::title, context, true)),
            make<StorePaymentProgress>(storePaymentProgressStep(displayed, s.paid)),
        };
        if (same && s.quote) {
            body.push_back(summary(displayed));
        }
        // The countdown belongs to an unpaid order, so a timeout keeps it only while the payment
        // is what is being waited for. After payment the deadline has no meaning.
        if (same && !s.paid && (displayed == S::waiting || displayed == S::timedOut) && s.order) {
            body.push_back(make<StoreOrderCountdown>(*s.order, [&state = s] {
                state.changed();
                state.launch(state.checkNow());
            }));
        }
        if (s.loading) {
            body.push_back(spinner());
        }
        if (same && !s.loading && s.blockingOrder) {
            body.push_back(blockingNotice());
        }
        // In the choosing stage chooser() places the error itself, next to its retry button or
        // above the method, so adding it here too would show it twice.
        if (s.errorText && displayed != S::choosing) {
            body.push_back(make<InlineMessage>(*s.errorText, orlith::BannerLevel::error));
        }
        // Both kinds of notice carry the same key, so the notice can be found without knowing
        // which tone it has.
        if (auto notice = storePaymentStageNotice(l10n, displayed, s.paid,
                                                  QString::fromStdString(s.shownPlan().name))) {
            const StoreNoticeTone tone = storePaymentNoticeTone(displayed);
            if (tone == StoreNoticeTone::warning) {
                body.push_back(make<InlineMessage>(*notice, orlith::BannerLevel::warning,
                                                   engine::valueKey("store-stage-notice")));
            } else {
                body.push_back(make<StorePaymentNotice>(*notice, tone == StoreNoticeTone::success,
                                                        engine::valueKey("store-stage-notice")));
            }
        }
        switch (displayed) {
            case S::choosing:
                // While loading, the spinner has already been added above, and chooser() would
                // return another one.
                if (!s.loading) {
                    body.push_back(chooser());
                }
                break;
            case S::waiting:
            case S::processing:
            case S::timedOut:
                body.push_back(waiting());
                break;
            case S::syncFailed:
                body.push_back(make<StorePaymentButton>(
                    l10n.storePaymentSyncRetry(),
                    s.collecting ? std::function<void()>() : std::function<void()>([&state = s] {
                        state.launch(state.collect());
                    }),
                    true, false, engine::valueKey("store-sync-retry")));
                break;
            // The end stages (settled, discounted, cancelled) and a changed account land here,
            // with leaving the page as the only action. A stage added later also ends up here
            // unless it gets its own case.
            default:
                body.push_back(make<StorePaymentButton>(
                    l10n.done(),
                    [&c = context] {
                        if (auto* nav = engine::Navigator::of(c)) {
                            nav->maybePop();
                        }
                    },
                    true, false, engine::valueKey("store-payment-done")));
                break;
        }
        // Only the choosing stage has something to confirm; in the others the body gets a null
        // footer.
        ViewPtr footer = displayed == S::choosing ? confirmationFooter() : nullptr;
        return make<Scaffold>(make<StorePaymentBody>(std::move(body), footer), title);
    }

private:
    // Needs a quote, which it dereferences without a test; page() calls it only when one is set.
    ViewPtr summary(S displayed) {
        StorePaymentSummaryInput in;
        in.plan = s.shownPlan();
        in.period = s.shownPeriod();
        in.paid = s.paid;
        in.method = s.selectedMethod;
        in.tradeNumber = s.tradeNo;
        in.quote = *s.quote;
        // Before an order exists these fields stay empty, and the summary rests on the quote and
        // the selected method.
        if (s.order) {
            in.handlingCents = s.order->handlingCents;
            in.paymentName = s.order->paymentMethodName;
            in.createdSec = s.order->createdSec;
            in.paidSec = s.order->paidSec;
        }
        // The coupon can be changed only before the order is made, so in later stages the entry
        // stays null.
        if (displayed == S::choosing) {
            in.couponEntry = couponEntry();
        }
        in.breakdown = displayed == S::choosing || displayed == S::settled ||
                       displayed == S::discounted || displayed == S::cancelled;
        // A failed sync counts as completed, in line with the status dialog, which has a sync
        // failure text under its completed state. The dialog flag keeps the card completed even if
        // the displayed stage moves on after the success message has been shown.
        in.completed =
            s.completedDialogShown || displayed == S::settled || displayed == S::syncFailed;
        return make<StorePaymentSummary>(std::move(in));
    }

    ViewPtr couponEntry() {
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        const QString value =
            s.couponCode ? QString::fromStdString(*s.couponCode) : l10n.storeCouponInput();
        engine::TextStyle valueStyle =
            s.couponCode ? StorePaymentText::of(R::caption, context) : muted(R::caption, context);
        orlith::GlyphIcon::Options chevron;
        chevron.size = 14;
        chevron.color = scheme.onSurfaceVariant;
        ViewPtr row = engine::row(
            {storeText(l10n.storeCoupon(), StorePaymentText::of(R::caption, context)),
             make<engine::Expanded>(storeText(value, valueStyle, engine::TextAlign::end)),
             make<orlith::GlyphIcon>(AppGlyphs::chevronForward(), chevron)},
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center,
                              engine::MainAxisSize::max, 8));
        orlith::LabelButtonOptions options;
        // While busy no tap handler is set, so the coupon can't change under a request that is
        // already running.
        if (!s.busy) {
            options.onTap = [&state = s] { state.launch(state.chooseCoupon()); };
        }
        // Without padding the row lines up with the edges of the content around it, and the
        // minimum height of 48 keeps it easy to hit.
        orlith::ButtonStyle::From style;
        style.minimumSize = engine::Size(0, 48);
        style.padding = orlith::EdgeInsetsGeometry::of(engine::EdgeInsets::symmetric(0, 0));
        options.style = orlith::ButtonStyle::from(style);
        return make<orlith::TextButton>(options, row, engine::valueKey("store-coupon-entry"));
    }

    std::function<void()> onChoose() {
        return [&state = s] { state.launch(state.chooseMethod()); };
    }

    // Shared by the chooser and the waiting card. A keyPrefix is used as the complete key; with
    // nullptr the key comes from the id, so method 7 gets "store-method-7".
    ViewPtr methodRow(const PlatformPaymentMethod& m, std::function<void()> onTap,
                      const char* keyPrefix, bool chevron) {
        const bool selected = s.selectedMethod && s.selectedMethod->id == m.id;
        std::vector<ViewPtr> trailing;
        if (selected) {
            trailing.push_back(make<orlith::SelectionCheck>());
        }
        if (chevron) {
            orlith::GlyphIcon::Options o;
            o.size = 16;
            o.color = orlith::BuildContextExtension::colorScheme(context).onSurfaceVariant;
            trailing.push_back(make<orlith::GlyphIcon>(AppGlyphs::chevronForward(), o));
        }
        ListItem::Parts parts;
        parts.leading = methodLeading(context, storeMethodLeading(m, methodOrigin(s)));
        parts.subtitle =
            storeText(storeMethodFeeText(l10n, m, s.order, s.quote), muted(R::caption, context));
        if (!trailing.empty()) {
            parts.trailing = engine::row(std::move(trailing),
                                         engine::rowConfig(engine::MainAxisAlignment::end,
                                                           engine::CrossAxisAlignment::center,
                                                           engine::MainAxisSize::min, 4));
        }
        // A method bound to the order can't be swapped, so the row drops whatever onTap it was
        // given. Callers may therefore pass onChoose() without testing for this themselves.
        const bool tappable = !s.busy && !s.opening && !s.boundMethod();
        const QString key = keyPrefix ? QString::fromLatin1(keyPrefix)
                                      : QStringLiteral("store-method-") + QString::number(m.id);
        return ListItem::plain(
            storeText(QString::fromStdString(m.name), StorePaymentText::of(R::body, context)),
            std::move(parts), tappable ? std::move(onTap) : std::function<void()>(),
            engine::valueKey(key));
    }

    ViewPtr retryRow(const QString& message, std::function<void()> retry) {
        return column({make<InlineMessage>(message, orlith::BannerLevel::error),
                       make<StorePaymentButton>(l10n.retry(), std::move(retry), true, false,
                                                engine::valueKey("store-payment-retry"))},
                      12);
    }

    // Goes through the possible states from least to most complete and returns at the first that
    // fits, so each test relies on those before it. The order must be kept: later lines
    // dereference the quote and the method list on the strength of earlier returns.
    ViewPtr chooser() {
        if (s.busy || s.loading) {
            return spinner();
        }
        // The retry repeats the step that failed: prepare() if an order was being created,
        // otherwise preview() to get a quote. The choice is made when the button is tapped, from
        // the state at that moment.
        if (s.errorText && (!s.quote || s.creating)) {
            return retryRow(*s.errorText, [&state = s] {
                state.launch(state.creating ? state.prepare() : state.preview());
            });
        }
        if (!s.quote) {
            return make<engine::SizedBox>(0, 0);
        }
        // A total covered in full needs no payment method. With 0 cents the list is neither waited
        // for nor checked, and only the hint at the end is left to show.
        const bool pays = s.quote->totalCents >= 1;
        auto load = [&state = s] { state.launch(state.loadMethods()); };
        if (pays && !s.methods) {
            return s.errorText ? retryRow(*s.errorText, load) : spinner();
        }
        // The list can be dereferenced here, as a payable total without one has returned just
        // above. An error with a method already selected passes this test and appears as a banner
        // over the row, so the usable choice stays on screen.
        if (pays && ((s.errorText && !s.selectedMethod) || s.methods->empty())) {
            return retryRow(s.errorText.value_or(l10n.storeNoPaymentMethods()), load);
        }
        std::vector<ViewPtr> items;
        if (s.errorText) {
            items.push_back(make<InlineMessage>(*s.errorText, orlith::BannerLevel::error));
        }
        if (pays && s.selectedMethod) {
            items.push_back(storeText(l10n.storePaymentMethod(), muted(R::caption, context)));
            orlith::Card::Options card;
            card.passive = true;
            card.padding = engine::EdgeInsets::all(4);
            items.push_back(make<orlith::Card>(
                card, methodRow(*s.selectedMethod, s.busy ? std::function<void()>() : onChoose(),
                                "store-payment-method", true)));
        }
        items.push_back(storeText(l10n.storePreviewHint(), muted(R::small, context),
                                  engine::TextAlign::center));
        return column(std::move(items), 12);
    }

    // The button gets a handler only when the model allows it. The selected method may be empty at
    // that point, which happens when the quote leaves nothing to pay.
    ViewPtr confirmationFooter() {
        const StorePaymentFooterModel m = storePaymentFooterModel(l10n, s);
        std::function<void()> press;
        if (m.enabled) {
            press = [&state = s] { state.launch(state.start(state.selectedMethod)); };
        }
        return make<StorePaymentFooter>(
            m.label, m.amount,
            make<StorePaymentButton>(m.button, press, true, s.busy,
                                     engine::valueKey("store-confirm-order")));
    }

    // Builds the card for the stages that wait for a payment or an activation. What it offers
    // follows from two facts: whether the order is paid, and whether the checkout gave a code to
    // scan, a link to open, both or neither.
    ViewPtr waiting() {
        const bool mobile = orlith::BuildContextExtension::isMobileView(context);
        // Once the order is paid or has expired, neither the code nor the link is offered, so
        // nobody is led to pay for it again.
        const bool open = !s.paid && !s.paymentExpired();
        std::optional<QString> text;
        if (open && s.checkout && s.checkout->type == 0 && s.checkout->data.is_string()) {
            text = QString::fromStdString(s.checkout->data.get<std::string>());
        }
        const bool link = open && s.paymentUri().has_value();
        std::vector<ViewPtr> items;
        // A phone can't scan its own screen, so in the mobile view a link replaces the code. In
        // the wide view both are shown, and without a link the code appears even on mobile.
        if (text && !(mobile && link)) {
            items.push_back(centred(
                make<QrCodeView>(*text, 176, nullptr, engine::valueKey("store-payment-qr"))));
            items.push_back(
                storeText(l10n.storePaymentQrTip(),
                          orlith::textStyleOf(context, orlith::AppTextStyle::subheadline),
                          engine::TextAlign::center));
        }
        const bool pays = s.quote && s.quote->totalCents > 0;
        if (!s.paid && !s.loading && pays && s.methods) {
            // The method bound to the order goes before the one selected on the page. If the
            // wanted id is no longer in the loaded list, the loop adds no row.
            std::optional<int64_t> wanted = s.boundMethod();
            if (!wanted && s.selectedMethod) {
                wanted = s.selectedMethod->id;
            }
            for (const PlatformPaymentMethod& m : *s.methods) {
                if (wanted && m.id == *wanted) {
                    items.push_back(methodRow(m, onChoose(), nullptr, false));
                }
            }
        }
        // Without a checkout there is nothing to scan or open. The card then offers to start the
        // payment again for the existing order and, if the methods or the selection are missing,
        // to load them first.
        if (!s.paid && !s.checkout && !s.loading) {
            if (pays && (!s.methods || !s.selectedMethod)) {
                items.push_back(make<StorePaymentButton>(
                    l10n.retry(),
                    s.busy ? std::function<void()>() : std::function<void()>([&state = s] {
                        state.launch(state.loadMethods());
                    }),
                    true, false, engine::valueKey("store-payment-retry")));
            }
            // With nothing to pay no method is required; otherwise the button stays disabled until
            // one is selected. An expired order can't be continued at all.
            const bool can = !s.paymentExpired() && !s.busy && (!pays || s.selectedMethod);
            items.push_back(
                make<StorePaymentButton>(l10n.storePaymentContinueExisting(),
                                         can ? std::function<void()>([&state = s] {
                                             state.launch(state.start(state.selectedMethod));
                                         })
                                             : std::function<void()>(),
                                         true, s.busy, engine::valueKey("store-payment-continue")));
        }
        if (link) {
            items.push_back(make<StorePaymentButton>(
                l10n.storePaymentOpen(), [&state = s] { state.launch(state.openPaymentLink()); },
                true, s.opening, engine::valueKey("store-payment-open")));
            items.push_back(storeText(l10n.storePaymentPendingHint(), muted(R::caption, context),
                                      engine::TextAlign::center));
        }
        // Copying is offered only where no link button exists. The text is copied into the handler
        // because the local variable is gone by the time of the tap.
        if (!s.paid && !link && text) {
            items.push_back(mutedTextButton(
                context, l10n.copy(),
                [value = *text] { engine::Clipboard::current().setText(value); },
                "store-payment-copy"));
        }
        // The check is the primary button unless an unpaid order has a link; there, opening the
        // link takes that place and the check steps back. Paid, the same call asks about the
        // activation instead of the payment.
        items.push_back(make<StorePaymentButton>(
            s.paid ? l10n.storePaymentActivationCheck() : l10n.storePaymentRefresh(),
            [&state = s] { state.launch(state.checkNow()); }, s.paid || !link,
            s.checking || s.collecting, engine::valueKey("store-payment-check")));
        // A paid order can no longer be cancelled from here. While a request runs or the link is
        // being opened, the button stays visible but has no handler.
        if (!s.paid) {
            items.push_back(mutedTextButton(
                context, l10n.storeCancelAction(),
                s.busy || s.opening ? std::function<void()>() : std::function<void()>([&state = s] {
                    state.launch(state.cancelOrder());
                }),
                "store-payment-cancel"));
        }
        items.push_back(mutedTextButton(
            context, l10n.storeOrderDetails(), [&state = s] { state.showOrderDetails(); },
            "store-payment-details"));
        return passiveCard(column(std::move(items), 16));
    }

    // Shows the earlier order that stands in the way of a new one. It needs blockingOrder to be
    // set, which page() tests before calling.
    ViewPtr blockingNotice() {
        const PlatformOrder& o = *s.blockingOrder;
        std::vector<ViewPtr> items{
            storeText(l10n.storeUnfinishedOrder(), StorePaymentText::of(R::body, context)),
            storeText(QString::fromStdString(o.plan.name) + QStringLiteral(" · ") +
                          PlatformPlanPeriodL10n::label(o.period),
                      StorePaymentText::of(R::body, context, true)),
            storeText(QString::fromStdString(o.tradeNumber), muted(R::caption, context)),
            storeText(formatStoreOrderPrice(o.quote.totalCents + o.handlingCents),
                      StorePaymentText::of(R::body, context)),
        };
        if (o.status == 1) {
            items.push_back(
                storeText(l10n.storePaymentProcessing(), StorePaymentText::of(R::body, context)));
        }
        const bool idle = !s.busy;
        items.push_back(mutedTextButton(
            context, l10n.storeViewExistingOrder(),
            idle ? std::function<void()>([&state = s] { state.launch(state.viewBlockingOrder()); })
                 : std::function<void()>(),
            "store-view-blocking"));
        // Replacing is offered only for status 0, the unpaid order. With status 1 the card says
        // that the payment is being processed and leaves viewing and refreshing as the actions.
        if (o.status == 0) {
            items.push_back(make<StorePaymentButton>(
                l10n.storeReplaceUnpaidOrder(),
                [&state = s] { state.launch(state.replaceBlockingOrder()); }, true, s.busy,
                engine::valueKey("store-replace-blocking")));
        }
        items.push_back(mutedTextButton(
            context, l10n.storePaymentRefresh(),
            idle ? std::function<void()>([&state = s] { state.launch(state.prepare()); })
                 : std::function<void()>(),
            "store-blocking-refresh"));
        // The card helper takes no key, so the subtree wrapper carries it.
        return make<engine::KeyedSubtree>(passiveCard(column(std::move(items), 12)),
                                          engine::valueKey("store-blocking-order"));
    }

    StorePaymentState& s;
    engine::BuildContext& context;
    AppLocalizations l10n;
};

// The content of the status dialog. It rebuilds for two reasons: a new value in the shared
// notifier, which lets "processing" turn into "success" in the open dialog, and a change of the
// account.
class StatusDialogState final : public reactive::ConsumerState<StorePaymentStatusDialog> {
public:
    void initState() override {
        listening_ = engine::ListenerHandle(view().status, [this] {
            if (mounted()) {
                setState();
            }
        });
    }
    // The listener goes before the base class is torn down, so a late status can't call into a
    // half-disposed state.
    void dispose() override {
        listening_.reset();
        ConsumerState::dispose();
    }
    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        // The watched value itself is not used; watching makes the dialog rebuild when the account
        // changes, and the token is then read from the notifier.
        ref.watch(platformAccountProvider);
        const auto& token = ref.notifier(platformAccountProvider).token();
        // A missing token never counts as the same account, even if the dialog was opened with
        // none, so a signed-out user sees the invalid session text.
        const bool same = token && token == view().accountToken;
        const StorePaymentStatus status = view().status->value();
        const auto& q = view().quote;
        QString title;
        if (!same) {
            title = l10n.platformSessionInvalid();
        } else if (status.completed) {
            title = l10n.storePaymentSuccessTitle();
        } else if (!q || q->totalCents < 1) {
            title = q && q->balanceCents >= 1 ? l10n.storePaymentConfirmedTitle()
                                              : l10n.storeOrderConfirmed();
        } else {
            title = l10n.storePaymentConfirmedTitle();
        }
        std::vector<ViewPtr> items{storeText(title, StorePaymentText::of(R::plan, context, true),
                                             engine::TextAlign::center)};
        if (same) {
            // The completed flag is tested first, so a sync failure is mentioned only once the
            // activation is through. If it is completed but neither failed nor synced, the text
            // reports the activation alone.
            const QString text = !status.completed   ? l10n.storePaymentProcessing()
                                 : status.syncFailed ? l10n.storePaymentSyncFailed()
                                 : status.synced     ? l10n.storePaymentSuccessHint()
                                                     : l10n.storeActivationComplete();
            items.push_back(centred(
                make<PobbiExpressionIcon>(status.completed ? PobbiMascotExpression::connected
                                                           : PobbiMascotExpression::connecting,
                                          112)));
            items.push_back(
                storeText(text, StorePaymentText::of(R::body, context), engine::TextAlign::center));
        } else {
            items.push_back(storeText(l10n.platformSessionInvalid(),
                                      StorePaymentText::of(R::body, context),
                                      engine::TextAlign::center));
        }
        items.push_back(make<StorePaymentButton>(
            l10n.done(),
            [this] {
                if (auto* nav = engine::Navigator::of(this->context())) {
                    nav->pop();
                }
            },
            true, false, engine::valueKey("store-status-done")));
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        engine::BoxDecoration card;
        card.color = orlith::toEngineColor(scheme.surface);
        card.borderRadius = engine::Radius::circular(24);
        // The width stays between 280 and 400, while the height follows the content without a
        // limit.
        return make<engine::ConstrainedBox>(
            engine::BoxConstraints(280, 400, 0, std::numeric_limits<double>::infinity()),
            make<engine::DecoratedBox>(
                card, make<engine::Padding>(engine::EdgeInsets::all(24), column(items, 16))),
            engine::valueKey("store-status-dialog"));
    }

private:
    engine::ListenerHandle listening_;
};

}  // namespace

std::shared_ptr<engine::StateBase> StorePaymentStatusDialog::createState() const {
    return std::make_shared<StatusDialogState>();
}

// Watching the account makes the page build again after a sign-in or sign-out, which is when
// sameAccount() can give a different answer.
ViewPtr StorePaymentState::build(engine::BuildContext& context, reactive::ViewRef& ref) {
    ref.watch(platformAccountProvider);
    return PaymentView(*this, context).page();
}

// Announces that the order is confirmed or completed, each at most once as long as its flag stays
// set. For example, showStatus(false) opens the dialog; a later showStatus(true) changes its
// content if it is still open and opens a new one if it was closed in between.
void StorePaymentState::showStatus(bool completed) {
    // The alive flag is tested first, so that nothing else is asked of a state that has been
    // disposed. Returning before the flags are set leaves the status free to be shown later.
    if (!*alive_ || !mounted() || !sameAccount()) {
        return;
    }
    bool& shown = completed ? completedDialogShown : confirmedDialogShown;
    if (shown) {
        return;
    }
    shown = true;
    // The notifier is set before the test for an open dialog, as this is how an open one gets the
    // new status. The last value is true only for a completed order that is settled with no
    // collect() still running.
    statusNotifier->setValue(
        {completed, stage == S::syncFailed, completed && !collecting && stage == S::settled});
    if (statusDialogOpen) {
        return;
    }
    // Set before the launch, because openStatusDialog() clears it when the dialog closes; setting
    // it afterwards could leave it stuck if the dialog ended at once.
    statusDialogOpen = true;
    // The builder holds copies of the quote and the token, so the dialog keeps describing the
    // order and account it was opened for, even if the page moves on. The notifier is the one part
    // that stays shared.
    std::function<ViewPtr(engine::BuildContext&)> builder =
        [status = statusNotifier, q = quote,
         token = accountToken](engine::BuildContext&) -> ViewPtr {
        return make<StorePaymentStatusDialog>(status, q, token);
    };
    launch(openStatusDialog(std::move(builder)));
}

// Waits until the dialog is closed and then allows a new one. The builder is taken by value
// because the coroutine outlives the call in showStatus(). The page may be gone by then, so the
// local copy of the alive flag is read before any member is touched.
base::Task<void> StorePaymentState::openStatusDialog(
    std::function<engine::ViewPtr(engine::BuildContext&)> builder) {
    auto alive = alive_;
    co_await dialogs().showCommonDialog(std::move(builder), &context(), true);
    if (*alive) {
        statusDialogOpen = false;
    }
}

// Lets the user pick a method in a sheet. It does nothing without a loaded list, during other
// work, or when the order is already tied to a method.
base::Task<void> StorePaymentState::chooseMethod() {
    auto alive = alive_;
    if (!methods || busy || boundMethod()) {
        co_return;
    }
    // The sheet works on a copy, since the list in the state may be replaced while the sheet is
    // open. The returned id is looked up in this same copy, so it matches the rows that were
    // shown.
    const std::vector<PlatformPaymentMethod> list = *methods;
    // A named builder: GCC 12 destroys a lambda made inside the awaited call's arguments twice
    // once the coroutine resumes.
    orlith::SheetBuilder builder = [this, alive, list](engine::BuildContext& sheet) -> ViewPtr {
        std::vector<ViewPtr> rows;
        // The sheet can be built again after the page has gone. The rows read members of the
        // state, so in that case the section is left empty.
        if (*alive) {
            for (const PlatformPaymentMethod& m : list) {
                const int64_t id = m.id;
                rows.push_back(ListItem::plain(
                    storeText(QString::fromStdString(m.name), StorePaymentText::of(R::body, sheet)),
                    ListItem::Parts{
                        methodLeading(sheet, storeMethodLeading(m, methodOrigin(*this))),
                        storeText(storeMethodFeeText(AppLocalizations::of(sheet), m, order, quote),
                                  muted(R::caption, sheet)),
                        selectedMethod && selectedMethod->id == id
                            ? ViewPtr(make<orlith::SelectionCheck>())
                            : nullptr},
                    [&sheet, id] {
                        if (auto* nav = engine::Navigator::of(sheet)) {
                            // The chosen id travels back as the result of the sheet and is read
                            // again with toLongLong() below.
                            nav->pop(QVariant::fromValue(qlonglong(id)));
                        }
                    },
                    engine::valueKey(QStringLiteral("store-method-") + QString::number(id))));
            }
        }
        const AppLocalizations l10n = AppLocalizations::of(sheet);
        const std::optional<QString> heading = l10n.storePaymentMethod();
        const std::optional<QString> none;
        return make<Scaffold>(
            make<StorePaymentBody>(
                std::vector<ViewPtr>{make<SimpleSection>(std::move(rows), heading, none)}),
            l10n.storePaymentMethod(), Scaffold::Options{}, engine::valueKey("store-method-sheet"));
    };
    QVariant answer = co_await orlith::showFormSheet(context(), std::move(builder));
    // An invalid answer means that the sheet was closed without a choice, and the earlier
    // selection stays. The state must also have survived the wait before its members are written.
    if (!live(alive) || !answer.isValid()) {
        co_return;
    }
    const int64_t id = answer.toLongLong();
    for (const PlatformPaymentMethod& m : list) {
        if (m.id == id) {
            selectedMethod = m;
            changed();
        }
    }
}

}  // namespace velquin
