#pragma once
// One order of the signed-in account: its plan, status, times, payment and amounts.

#include <string>

#include "app/common/platform_order_records.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

class AppLocalizations;

class StoreOrderDetailsPage final : public engine::StatefulView {
public:
    explicit StoreOrderDetailsPage(std::string tradeNumber, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), tradeNumber(std::move(tradeNumber)) {}
    std::string tradeNumber;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class StoreOrderDetails final : public engine::StatelessView {
public:
    explicit StoreOrderDetails(PlatformOrder order, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), order(std::move(order)) {}
    PlatformOrder order;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The payment method row's value: the method's name, else what paid the order.
QString storeOrderPaymentText(const AppLocalizations& l10n, const PlatformOrder& order);

}  // namespace velquin
