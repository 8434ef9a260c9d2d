#pragma once
// The signed-in account's orders, and the details page of one order. Both note the session
// when they open and show only the session-expired text once it has changed.

#include <string>

#include "app/common/platform_order_records.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

// An unfinished order continues on the payment page; any other opens its details.
class StoreOrdersPage final : public engine::StatefulView {
public:
    explicit StoreOrdersPage(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The list row's amount: total plus balance plus the handling fee.
int64_t storeOrderRowCents(const PlatformOrder& order);

}  // namespace velquin
