#pragma once
// The advanced settings page: the routing mode for everyone, and on plans that include them
// the private-address bypass, LAN access and the LAN address to copy.

#include <QString>
#include <optional>
#include <string>

#include "reactive/views/consumer.h"

namespace velquin {

// "192.168.1.20:7890"; none without a local address.
std::optional<QString> lanAddressOf(const std::optional<std::string>& localIp, int64_t mixedPort);

class SimpleAdvancedSettingsPage final : public reactive::ConsumerView {
public:
    explicit SimpleAdvancedSettingsPage(engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

}  // namespace velquin
