#pragma once
// The connection page's network speed card: the newest upload and download speed and the
// session's totals while the connection is up, zeros otherwise.

#include <optional>

#include "app/models/core_records.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

struct SpeedFigures {
    Traffic speed;
    Traffic total;
    bool operator==(const SpeedFigures&) const = default;
};

// Zeros while not connected, whatever the samples hold; the newest sample otherwise.
SpeedFigures speedFiguresOf(bool connected, const std::optional<Traffic>& newest,
                            const Traffic& total);

class SimpleNetworkSpeedCard final : public reactive::ConsumerView {
public:
    explicit SimpleNetworkSpeedCard(bool connected, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), connected(connected) {}
    bool connected;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

}  // namespace velquin
