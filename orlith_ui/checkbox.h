#pragma once
// An animated tick box: the fill fades in and the outline out over 150 ms while the tick draws
// itself from its short arm to its long one. Without onChanged it is disabled.

#include <functional>

#include "engine/views/framework.h"

namespace orlith {

class Checkbox final : public engine::StatefulView {
public:
    Checkbox(bool value, std::function<void(bool)> onChanged, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), value(value), onChanged(std::move(onChanged)) {}
    bool value;
    std::function<void(bool)> onChanged;
    std::shared_ptr<engine::StateBase> createState() const override;
    static constexpr std::chrono::milliseconds kDuration{150};
};

}  // namespace orlith
