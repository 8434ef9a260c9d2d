/*
 * Shows the form for cashing out an agent's balance and sends the request. Each build reads the
 * operator's current overview and both text controllers, then works out the field errors and a
 * payout estimate from them, so no result of validation is stored. Typing only triggers a rebuild,
 * while pressing the button makes submit() judge the same input again and start the detached
 * coroutine run(). That coroutine reports back through the state's flags, and it must look at the
 * shared alive flag before touching the state, because the page can close while the request is
 * under way.
 */
#include <exception>

#include "app/l10n/app_localizations.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/platform_agent.h"
#include "app/ui/inline_message.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/agent/agent_formats.h"
#include "app/views/simple/agent/agent_pages.h"
#include "app/views/simple/agent/agent_pieces.h"
#include "app/views/simple/common.h"
#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/edge_insets.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/input_decorator.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/text_field.h"
#include "reactive/views/consumer.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

namespace {

// Stands in for each estimate figure while there is no estimate.
const QString kDash(QChar(0x2014));

// Rethrows the stored exception, since an exception_ptr gives no other access to the message
// inside it.
QString errorText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        // The message bytes are read as UTF-8, so non-ASCII text from the exception survives.
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    // Something thrown that is not a std::exception carries no message, so the result is an empty
    // string.
    return {};
}

// Stacks label, field and hint. The column stretches its children, so the field takes the full
// width of the card.
ViewPtr fieldColumn(engine::BuildContext& c, const QString& label, ViewPtr field,
                    const QString& hint) {
    return engine::column(
        {agentText(c, label, SimpleTextStyle::caption, true), std::move(field),
         agentText(c, hint, SimpleTextStyle::caption, true)},
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min, 6));
}

// The label is expanded and takes the spare width, which pushes the value to the far edge. The key
// goes on the value text, so a lookup by key finds the figure and not the row.
ViewPtr estimateRow(engine::BuildContext& c, const QString& label, const QString& value,
                    const char* key) {
    return engine::row(
        {make<engine::Expanded>(agentText(c, label, SimpleTextStyle::caption, true)),
         agentText(c, value, SimpleTextStyle::body, false, false, std::nullopt, 1,
                   engine::valueKey(key))},
        engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center,
                          engine::MainAxisSize::max, 8));
}

// Holds what must outlive a rebuild: the two controllers, the flags and the last failure.
// Everything else is derived again in build().
class WithdrawState final : public reactive::ConsumerState<AgentWithdrawPage> {
public:
    void initState() override {
        // The page can be opened with both fields filled in. Those values go through the same
        // filters as typed text, so the fields start out under the same limits.
        amount_->setText(agentAmountFilter(view().amount));
        address_->setText(agentAddressFilter(view().address));
    }
    // Clearing the flag tells a run() that is still waiting that this object must not be used any
    // more.
    void dispose() override {
        *alive_ = false;
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        // Selects just the overview out of the provider's state, as nothing else in that state is
        // used here.
        const auto overview = ref.watch(platformAgentProvider,
                                        [](const PlatformAgentState& s) { return s.overview; });
        // Without an overview there are no rules or balance to check against, so the page shows a
        // message and no form.
        if (!overview)
            return make<Scaffold>(
                make<SimplePageBody>(false, std::vector<ViewPtr>{make<InlineMessage>(
                                                l10n.loading(), orlith::BannerLevel::error)}),
                l10n.agentWithdraw());
        const PlatformAgentOverview& o = *overview;
        const PlatformAgentWithdrawRule& rule = o.rules.withdraw;
        // Has no value when the text is not an amount, and withdrawIssue() is handed that case
        // too.
        const std::optional<int64_t> amount = parseAgentYuan(amount_->text().toStdString());
        const QString address = address_->text().trimmed();
        // A missing balance counts as zero. Amounts are in fen, so 123456 is shown as ¥1,234.56.
        const int64_t available = o.balance ? o.balance->available : 0;
        const auto issue = o.withdrawIssue(amount);
        std::optional<QString> amountError;
        // An untouched empty field shows no error until a submission has been tried. Once there is
        // text, the error follows each edit.
        if (issue && (attempted_ || !amount_->text().isEmpty())) {
            switch (*issue) {
                case PlatformAgentWithdrawIssue::empty:
                    amountError = l10n.agentWithdrawAmountEmpty();
                    break;
                case PlatformAgentWithdrawIssue::belowMinimum:
                    amountError = l10n.agentWithdrawMinimum(agentCny(rule.minAmount));
                    break;
                case PlatformAgentWithdrawIssue::exceedsBalance:
                    amountError = l10n.agentWithdrawExceeds();
                    break;
            }
        }
        const bool tron = isTronAddress(address.toStdString());
        std::optional<QString> addressError;
        // A Tron address has 34 characters, so a shorter one is taken as still being typed and
        // stays without an error until a submission is tried. At 34 characters a wrong one is
        // marked at once.
        if (!tron && (attempted_ || address.size() >= 34))
            addressError = l10n.agentWithdrawAddressInvalid();
        std::optional<PlatformAgentWithdrawEstimate> estimate;
        // Zero or unreadable input gets no estimate, and the rows below show dashes. An amount
        // under the minimum still gets one, because the estimate does not depend on the issue
        // found above.
        if (amount && *amount >= 1) {
            try {
                estimate = estimateAgentWithdrawal(*amount, rule);
            } catch (const std::exception&) {
                // Too large to compute exactly: no figures rather than wrapped ones.
            }
        }

        // The header action runs after build() has returned, so it keeps a pointer to the element
        // to navigate from.
        engine::Element* self = &context;
        Scaffold::Options options;
        options.extraActions.push_back(agentHeaderAction(l10n.agentWithdrawRecords(), [self] {
            orlith::BaseNavigator::push(*self, make<AgentWithdrawalsPage>()).detach();
        }));

        ViewPtr balance = agentCard(
            {engine::row({make<engine::Expanded>(engine::column(
                              {agentText(context, l10n.agentAvailableBalance(),
                                         SimpleTextStyle::caption, true),
                               agentText(context, agentCny(available), SimpleTextStyle::title,
                                         false, true, std::nullopt, 1)},
                              engine::columnConfig(engine::MainAxisAlignment::start,
                                                   engine::CrossAxisAlignment::start,
                                                   engine::MainAxisSize::min))),
                          agentBadge(QStringLiteral("USDT · TRC20"), AgentTone::accent)},
                         engine::rowConfig(engine::MainAxisAlignment::start,
                                           engine::CrossAxisAlignment::center,
                                           engine::MainAxisSize::max, 12))},
            12);

        // Both fields use controllers owned by the state, so a rebuild with a new error text keeps
        // what was typed.
        orlith::TextField::Options a;
        a.controller = amount_;
        a.decoration = orlith::InputDecoration{};
        a.decoration->hintText = l10n.agentWithdrawAmountPlaceholder();
        a.decoration->prefixText = QStringLiteral("¥ ");
        a.decoration->errorText = amountError;
        a.keyboardType = orlith::TextInputType::number;
        a.textInputAction = orlith::TextInputAction::next;
        a.inputFormatters = {agentTextFilter(agentAmountFilter)};
        // The rebuild is what refreshes the errors and the estimate, as both are computed only in
        // build().
        a.onChanged = [this](const QString&) { changed(); };
        orlith::TextField::Options d;
        d.controller = address_;
        d.decoration = orlith::InputDecoration{};
        d.decoration->hintText = QStringLiteral("T…");
        d.decoration->errorText = addressError;
        d.style = simpleTextStyleOf(context, SimpleTextStyle::caption);
        d.textInputAction = orlith::TextInputAction::done;
        d.autocorrect = false;
        d.inputFormatters = {agentTextFilter(agentAddressFilter)};
        d.onChanged = [this](const QString&) { changed(); };

        const QString usdt = QStringLiteral(" USDT");
        // Gross amount, fee and payout all come from the one estimate, so they show figures
        // together or dashes together. A fee of zero is shown as waived instead of as a figure,
        // and another fee gets a true minus sign in front.
        std::vector<ViewPtr> estimateRows{
            estimateRow(
                context, l10n.agentWithdrawConversion(QString::fromStdString(rule.cnyPerUsdt)),
                estimate ? agentUsdt(estimate->usdt) + usdt : kDash, "agent-estimate-gross"),
            estimateRow(context, l10n.agentWithdrawFee(),
                        !estimate            ? kDash
                        : estimate->fee == 0 ? l10n.agentWithdrawFeeWaived()
                                             : QChar(0x2212) + agentUsdt(estimate->fee) + usdt,
                        "agent-estimate-fee"),
            make<engine::SizedBox>(
                std::nullopt, 1.0,
                make<engine::ColoredBox>(orlith::toEngineColor(
                    orlith::BuildContextExtension::colorScheme(context).outlineVariant))),
            engine::row({make<engine::Expanded>(agentText(context, l10n.agentWithdrawPayout(),
                                                          SimpleTextStyle::body, false, true)),
                         agentText(context, estimate ? agentUsdt(estimate->payout) + usdt : kDash,
                                   SimpleTextStyle::account, false, true,
                                   orlith::ColorSchemeExtension::success(
                                       orlith::BuildContextExtension::colorScheme(context)),
                                   1, engine::valueKey("agent-estimate-payout"))},
                        engine::rowConfig(engine::MainAxisAlignment::start,
                                          engine::CrossAxisAlignment::center,
                                          engine::MainAxisSize::max, 8)),
            agentText(
                context,
                l10n.agentWithdrawInactiveNote(QString::fromStdString(rule.inactiveAddressFeeUsdt)),
                SimpleTextStyle::caption, true, false, std::nullopt, std::nullopt,
                engine::valueKey("agent-estimate-inactive")),
        };
        ViewPtr form = agentCard(
            {make<orlith::FilledInputTheme>(
                orlith::EdgeInsetsGeometry::of(engine::EdgeInsets::symmetric(14, 12)),
                engine::column(
                    {fieldColumn(
                         context, l10n.agentWithdrawAmountLabel(),
                         make<orlith::TextField>(a, engine::valueKey("agent-withdraw-amount")),
                         l10n.agentWithdrawAmountHint(agentCny(rule.minAmount),
                                                      agentCny(rule.freeFeeAmount))),
                     fieldColumn(
                         context, l10n.agentWithdrawAddressLabel(),
                         make<orlith::TextField>(d, engine::valueKey("agent-withdraw-address")),
                         l10n.agentWithdrawAddressHint()),
                     engine::column(std::move(estimateRows),
                                    engine::columnConfig(engine::MainAxisAlignment::start,
                                                         engine::CrossAxisAlignment::stretch,
                                                         engine::MainAxisSize::min, 8))},
                    engine::columnConfig(engine::MainAxisAlignment::start,
                                         engine::CrossAxisAlignment::stretch,
                                         engine::MainAxisSize::min, 16)))},
            16);
        std::vector<ViewPtr> children{balance, form};
        // A failed request is shown below the form and is separate from the field errors, which
        // come from local checks.
        if (error_)
            children.push_back(make<InlineMessage>(*error_, orlith::BannerLevel::error));

        SimpleActionButton::Options submit;
        submit.prominent = true;
        submit.busy = submitting_;
        // Without a handler the button cannot be pressed, which is the case during a request and
        // for an agent whose status is not active. The overview is captured by value, because the
        // local one ends with build(). The explicit this-> is needed since the local options
        // object is also called submit.
        if (!submitting_ && o.status == PlatformAgentStatus::active)
            submit.onPressed = [this, o] { this->submit(o); };
        ViewPtr button = make<SimpleActionButton>(l10n.agentWithdrawSubmit(), submit,
                                                  engine::valueKey("agent-withdraw-submit"));
        return make<Scaffold>(agentPageBody(std::move(children), button), l10n.agentWithdraw(),
                              std::move(options));
    }

private:
    // An edit makes the last failure out of date, so it is dropped before the rebuild.
    void changed() {
        error_.reset();
        if (mounted())
            setState();
    }

    void submit(const PlatformAgentOverview& o) {
        // A second press can arrive before the rebuild has taken the handler away, and this keeps
        // it from sending a second request.
        if (submitting_)
            return;
        // Reads the controllers again rather than taking values from build(), so the request
        // carries the text as it is at the press.
        const std::optional<int64_t> amount = parseAgentYuan(amount_->text().toStdString());
        const std::string address = address_->text().trimmed().toStdString();
        // Any issue stops here, and attempted_ makes the next build show errors even for empty or
        // short fields. The dereference of amount further down relies on withdrawIssue() reporting
        // a missing amount.
        if (o.withdrawIssue(amount) || !isTronAddress(address)) {
            attempted_ = true;
            setState();
            return;
        }
        // Set before the coroutine starts, so the button is already busy while the request is out.
        submitting_ = true;
        error_.reset();
        setState();
        run(alive_, this, address, *amount).detach();
    }

    // Static, with its own copies of the flag and the address: a coroutine outlives the call to
    // submit(), so references to that function's locals would dangle.
    static base::Task<void> run(std::shared_ptr<bool> alive, WithdrawState* self,
                                std::string address, int64_t amount) {
        PlatformAgent& agent = self->ref().notifier(platformAgentProvider);
        // Looked up before the wait, while the page is known to exist.
        const AppLocalizations l10n = AppLocalizations::of(self->context());
        std::exception_ptr failure;
        try {
            co_await agent.withdraw(address, amount);
        } catch (...) {
            // The exception is kept and handled after the try block, so success and failure both
            // pass the alive check first.
            failure = std::current_exception();
        }
        // From here on self may point to a destroyed object. A page that was closed gets neither a
        // banner nor a pop, though the request itself has run.
        if (!*alive)
            co_return;
        // Reset on both outcomes. After a failure the page stays open with its input, and the
        // button can be pressed again.
        self->submitting_ = false;
        if (failure) {
            self->error_ = errorText(failure);
            self->setState();
            co_return;
        }
        // Shown through the shell and not in the page, which is about to be popped.
        commandShell().showBanner(l10n.agentWithdrawSubmitted(), BannerLevel::success, {});
        self->setState();
        // The pop comes last, and nothing reads self after it.
        if (auto* nav = engine::Navigator::of(self->context()))
            nav->pop();
    }

    // Shared with each run(), so the flag can still be read after this state is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    engine::TextEditingControllerPtr amount_ = engine::TextEditingController::withText({});
    engine::TextEditingControllerPtr address_ = engine::TextEditingController::withText({});
    // Set by the first rejected submission and not cleared again, so errors stay visible while the
    // input is being corrected.
    bool attempted_ = false;
    bool submitting_ = false;
    std::optional<QString> error_;
};

}  // namespace

std::shared_ptr<engine::StateBase> AgentWithdrawPage::createState() const {
    return std::make_shared<WithdrawState>();
}

}  // namespace velquin
