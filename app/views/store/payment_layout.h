#pragma once
// The views of the payment and order screens: their text roles, the pill button, the stage
// notice, the three-step progress, the footer bar, the scrolling body, the label-and-value
// row, the badge and the amounts card. All stateless.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/common/platform_order_records.h"
#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"

namespace velquin {

class AppLocalizations;

enum class StorePaymentTextRole { small, caption, body, plan, title, price };

namespace StorePaymentText {
// small 11/17, caption 12/19, body 14/22, plan 19/29, title 23/36, price 28/34.
engine::TextStyle of(StorePaymentTextRole role, engine::BuildContext& context, bool strong = false,
                     bool muted = false);
}  // namespace StorePaymentText

class StorePaymentButton final : public engine::StatelessView {
public:
    StorePaymentButton(QString label, std::function<void()> onPressed, bool primary = true,
                       bool busy = false, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          label(std::move(label)),
          onPressed(std::move(onPressed)),
          primary(primary),
          busy(busy) {}
    QString label;
    std::function<void()> onPressed;  // none: disabled
    bool primary;
    bool busy;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

class StorePaymentNotice final : public engine::StatelessView {
public:
    StorePaymentNotice(QString text, bool success, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), text(std::move(text)), success(success) {}
    QString text;
    bool success;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// Confirm order, Payment, Activate plan; steps before `step` are done.
class StorePaymentProgress final : public engine::StatelessView {
public:
    explicit StorePaymentProgress(int step, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), step(step) {}
    int step;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

class StorePaymentFooter final : public engine::StatelessView {
public:
    StorePaymentFooter(QString label, QString amount, engine::ViewPtr button,
                       engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          label(std::move(label)),
          amount(std::move(amount)),
          button(std::move(button)) {}
    QString label;
    QString amount;
    engine::ViewPtr button;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// A centred scrolling column at most 480 wide; the footer stays below it.
class StorePaymentBody final : public engine::StatelessView {
public:
    StorePaymentBody(std::vector<engine::ViewPtr> children, engine::ViewPtr footer = nullptr,
                     engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), children(std::move(children)), footer(std::move(footer)) {}
    std::vector<engine::ViewPtr> children;
    engine::ViewPtr footer;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    static constexpr double kMaxWidth = 480;
};

// A text in one style (and alignment).
engine::ViewPtr storeText(QString text, engine::TextStyle style,
                          engine::TextAlign align = engine::TextAlign::start);

// Label in two fifths, value right-aligned in three fifths.
engine::ViewPtr storePaymentDetail(engine::BuildContext& context, QString label, QString value,
                                   bool selectable = false);
engine::ViewPtr storePaymentStatusBadge(engine::BuildContext& context, QString text);

struct StorePaymentSummaryInput {
    PlatformPlan plan;
    PlatformPlanPeriod period = PlatformPlanPeriod::month;
    PlatformOrderQuote quote;
    bool paid = false;
    std::optional<PlatformPaymentMethod> method;
    std::optional<std::string> tradeNumber;
    std::optional<int64_t> handlingCents;
    engine::ViewPtr couponEntry;
    std::optional<std::string> paymentName;
    std::optional<int64_t> createdSec;
    std::optional<int64_t> paidSec;
    bool breakdown = false;
    std::optional<QString> title;
    bool completed = false;
};

// One line of the amounts card as it is worked out from the input.
struct StorePaymentSummaryRow {
    enum Kind { detail, selectableDetail, coupon, note, spacer, divider, total };
    Kind kind = detail;
    QString label;
    QString value;
    double gap = 0;
    bool operator==(const StorePaymentSummaryRow&) const = default;
};

// The rows below the header, in order.
std::vector<StorePaymentSummaryRow> storePaymentSummaryRows(const AppLocalizations& l10n,
                                                            const StorePaymentSummaryInput& in);

class StorePaymentSummary final : public engine::StatelessView {
public:
    explicit StorePaymentSummary(StorePaymentSummaryInput input, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), input(std::move(input)) {}
    StorePaymentSummaryInput input;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace velquin
