#pragma once
// The double's payment page: plain HTTP on 127.0.0.1, so that a browser on this machine opens
// it without the test CA or the double's names. It shows the order and its amount with "Pay"
// and "Cancel" buttons that settle the order; the client sees the outcome through its usual
// status checks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velquin::fake {

class PayPage {
public:
    struct OrderView {
        std::string plan;
        int64_t totalCents = 0;
        int64_t status = 0;  // the order's: 0 unpaid, 2 cancelled, 3 completed, …
    };
    using Lookup = std::function<std::optional<OrderView>(const std::string& tradeNo)>;
    // Pays (true) or cancels (false) an unpaid order; false when it is not awaiting payment.
    using Settle = std::function<bool(const std::string& tradeNo, bool pay)>;

    PayPage(Lookup lookup, Settle settle);
    ~PayPage();
    PayPage(const PayPage&) = delete;
    PayPage& operator=(const PayPage&) = delete;

    // "http://127.0.0.1:PORT/pay/TRADE"; the page starts listening on first use.
    std::string linkFor(const std::string& tradeNo);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velquin::fake
