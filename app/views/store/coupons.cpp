/*
 * Lets the user enter a coupon code or choose none, and closes with that choice once the order has
 * been priced with it. The apply button, the field's submit action and the no-coupon button all
 * lead to select(), which admits one request at a time and starts run(). That coroutine asks for a
 * price preview, then either shows the error on the page or pops the result. The page is tied to
 * the account it was opened under: after an account change it shows only a message, and an answer
 * still under way is dropped.
 */
#include "app/views/store/coupons.h"

#include <memory>

#include "app/l10n/app_localizations.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_purchase.h"
#include "app/providers/platform_session.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/store/payment_layout.h"
#include "engine/foundation/listenable.h"
#include "engine/navigation/navigator.h"
#include "engine/scrolling/scrollable.h"
#include "engine/text/value.h"
#include "engine/views/basic.h"
#include "orlith_ui/button_theme.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/edge_insets.h"
#include "orlith_ui/input_decorator.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/text_field.h"
#include "reactive/views/consumer.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;
using R = StorePaymentTextRole;

namespace {

class CouponsState final : public reactive::ConsumerState<StoreCouponsPage> {
public:
    void initState() override {
        // The account's token as the page opens; sameAccount() compares later ones with it.
        token_ = ref().notifier(platformAccountProvider).token();
        controller_ = engine::TextEditingController::withText(
            QString::fromStdString(view().currentCode.value_or("")));
        // Each change of the text rebuilds, so the apply button follows it.
        typed_ = engine::ListenerHandle(controller_, [this] {
            // The controller can also give notice when the text stays the same, for instance when
            // the cursor moves; comparing with lastText_ avoids a rebuild then.
            if (mounted() && controller_->text() != lastText_) {
                lastText_ = controller_->text();
                setState();
            }
        });
        lastText_ = controller_->text();
    }
    // The flag is cleared first so that a pending run() leaves this state alone, and the listener
    // is released before the base class ends the state.
    void dispose() override {
        *alive_ = false;
        typed_.reset();
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        // The watched value itself is not used: watching makes the page rebuild when the account
        // changes, so the check below runs again.
        ref.watch(platformAccountProvider);
        if (!sameAccount()) {
            return make<Scaffold>(
                make<engine::Center>(make<engine::Padding>(
                    engine::EdgeInsets::all(24),
                    storeText(l10n.platformSessionInvalid(), StorePaymentText::of(R::body, context),
                              engine::TextAlign::center))),
                l10n.storeCoupon());
        }
        // Input of spaces only trims to nothing, which leaves the apply button without an action.
        const QString typed = controller_->text().trimmed();
        std::vector<ViewPtr> noneItems{make<engine::Text>(l10n.storeCouponNone())};
        // The check mark stands for the order's present state, no coupon, and not for a choice
        // made on this page.
        if (!view().currentCode) {
            noneItems.push_back(make<orlith::SelectionCheck>());
        }
        orlith::LabelButtonOptions noneOptions;
        // Without a tap handler the button does nothing while a preview runs.
        if (!busy_) {
            noneOptions.onTap = [this] { select(std::nullopt); };
        }
        orlith::ButtonStyle::From ns;
        ns.minimumSize = engine::Size(0, 48);
        ns.backgroundColor = raised(context);
        ns.foregroundColor = orlith::BuildContextExtension::colorScheme(context).onSurface;
        ns.shape = orlith::AppShape::pill();
        noneOptions.style = orlith::ButtonStyle::from(ns);
        ViewPtr noneButton = make<orlith::FilledButton>(
            noneOptions,
            engine::row(std::move(noneItems), engine::rowConfig(engine::MainAxisAlignment::center,
                                                                engine::CrossAxisAlignment::center,
                                                                engine::MainAxisSize::min, 6)),
            engine::valueKey("store-coupon-none"));

        orlith::TextFormField::Options field;
        field.controller = controller_;
        field.decoration.hintText = l10n.storeCouponInput();
        field.decoration.errorText = error_;
        field.enabled = !busy_;
        field.autocorrect = false;
        field.enableSuggestions = false;
        // Submitting from the keyboard passes the raw text, so it is trimmed here as well; " AB "
        // and "AB" give the same code.
        field.onSubmitted = [this](const QString& text) {
            const QString code = text.trimmed();
            if (!code.isEmpty()) {
                select(code.toStdString());
            }
        };
        std::function<void()> apply;
        if (!typed.isEmpty()) {
            // The code is captured when the page is built. It stays current because the text
            // listener rebuilds the page after each change.
            apply = [this, code = typed.toStdString()] { select(code); };
        }
        const std::vector<ViewPtr> items{
            noneButton,
            storeText(l10n.storeCouponInput(), StorePaymentText::of(R::body, context)),
            make<orlith::FilledInputTheme>(
                orlith::EdgeInsetsGeometry::of(engine::EdgeInsets::symmetric(14, 12)),
                make<orlith::TextFormField>(field, engine::valueKey("store-coupon-field"))),
            make<StorePaymentButton>(l10n.storeCouponApply(), apply, false, busy_,
                                     engine::valueKey("store-coupon-apply")),
            storeText(l10n.storeCouponSingleHint(),
                      StorePaymentText::of(R::small, context, false, true)),
        };
        return make<Scaffold>(make<StorePaymentBody>(items), l10n.storeCoupon());
    }

private:
    static orlith::Color raised(engine::BuildContext& context) {
        return orlith::SurfaceLevelExt::colorOf(
            orlith::SurfaceContext::raisedSurfaceLevel(context),
            orlith::BuildContextExtension::colorScheme(context));
    }
    // A page opened without a token never matches, even if there is still none now, so being
    // signed out counts as an invalid session.
    bool sameAccount() {
        const auto& now = ref().notifier(platformAccountProvider).token();
        return token_ && now == token_;
    }

    // No value asks for a price without a coupon and is let through. An empty string is refused,
    // so that "no coupon" has one form only.
    void select(std::optional<std::string> code) {
        if (busy_ || !sameAccount() || (code && code->empty())) {
            return;
        }
        // Set before run() starts, so a second tap during the request returns at the check above.
        // The old error goes at the same time.
        busy_ = true;
        error_.reset();
        setState();
        run(alive_, this, std::move(code)).detach();
    }

    // Static, with the state passed as a pointer, because the detached coroutine can outlast the
    // page. Its own copy of the flag tells it after the wait whether self may still be used.
    static base::Task<void> run(std::shared_ptr<bool> alive, CouponsState* self,
                                std::optional<std::string> code) {
        PlatformPurchase& purchase = self->ref().notifier(platformPurchaseProvider);
        const StoreCouponsPage& page = self->view();
        std::exception_ptr failure;
        try {
            // Removing the coupon is priced too, with an empty code, so both choices pass the same
            // check before the page closes.
            co_await purchase.preview(page.plan.id, page.period, code.value_or(""));
        } catch (const std::exception&) {
            // Kept for later, since showing the error touches self and the check for a living page
            // must come first.
            failure = std::current_exception();
        }
        // The flag is tested first: once the state is gone, even mounted() may not be called.
        if (!*alive || !self->mounted()) {
            co_return;
        }
        self->busy_ = false;
        // The account changed during the request. The price belongs to the old one, so neither the
        // result nor an error is used; the rebuild shows the session message.
        if (!self->sameAccount()) {
            self->setState();
            co_return;
        }
        if (failure) {
            self->error_ = platformErrorText(failure);
            self->setState();
            co_return;
        }
        self->setState();
        engine::NavigatorState* nav = engine::Navigator::of(self->context());
        if (nav) {
            // A result without a code tells the caller to drop the coupon, whereas a dismissed
            // page returns no result and changes nothing.
            nav->pop(QVariant::fromValue(StoreCouponResult{code}));
        }
    }

    std::optional<std::string> token_;
    engine::TextEditingControllerPtr controller_;
    engine::ListenerHandle typed_;
    QString lastText_;
    std::optional<QString> error_;
    bool busy_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::shared_ptr<engine::StateBase> StoreCouponsPage::createState() const {
    return std::make_shared<CouponsState>();
}

}  // namespace velquin
