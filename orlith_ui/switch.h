#pragma once
// The kit's on/off control: a pill track with a round thumb that a tap, an activation key or a
// drag flips. The thumb swells while pressed and stretches while it travels. The switch owns no
// value: it reports the wanted one and animates to whatever its owner passes back.

#include <functional>

#include "engine/views/framework.h"

namespace orlith {

class Switch final : public engine::StatefulView {
public:
    Switch(bool value, std::function<void(bool)> onChanged, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), value(value), onChanged(std::move(onChanged)) {}
    bool value;
    std::function<void(bool)> onChanged;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr double kWidth = 60;
    static constexpr double kTrackWidth = 52;
    static constexpr double kTrackHeight = 32;
    // The thumb's centre travels 20 px, from 16 to 36 px from the track's start edge.
    static constexpr double kTravel = 20;
};

}  // namespace orlith
