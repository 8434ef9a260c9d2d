#pragma once
// The layout density and text scale the connection page hands to its subtree, and the two
// directions of the speed readouts.

#include <QString>

#include "engine/views/framework.h"

namespace velquin {

enum class DashboardDensity { mobile };
QString toString(DashboardDensity density);  // "DashboardDensity.mobile"

enum class TrafficDirection { upload, download };
QString toString(TrafficDirection direction);  // "TrafficDirection.upload"

class DashboardDensityScope final : public engine::InheritedView {
public:
    DashboardDensityScope(DashboardDensity density, double textScale, engine::ViewPtr child,
                          engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), density(density), textScale(textScale) {}
    DashboardDensity density;
    double textScale;
    // Dependants rebuild when the text scale is not equal to the last one (NaN never is).
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return !(static_cast<const DashboardDensityScope&>(old).textScale == textScale);
    }
};

}  // namespace velquin
