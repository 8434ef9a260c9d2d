#pragma once
// The brand mark, s × s, decoded at the screen's pixel size.

#include "engine/views/framework.h"

namespace velquin {

inline constexpr const char* kBrandMarkAsset = "assets/images/velquin-mark-3d.webp";

class BrandLogo final : public engine::StatelessView {
public:
    explicit BrandLogo(double size, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), size(size) {}
    double size;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace velquin
