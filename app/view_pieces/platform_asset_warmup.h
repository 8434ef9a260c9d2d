#pragma once
// Decodes the brand mark and the connecting mascot ahead of time, at the pixel widths the
// launch screen and the navigation draw them, once per device pixel ratio.

#include <optional>

#include "engine/views/framework.h"

namespace velquin {

class PlatformAssetWarmup final : public engine::StatefulView {
public:
    explicit PlatformAssetWarmup(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;

    // The sources and pixel widths warmed up at `devicePixelRatio`.
    struct Entry {
        QString path;
        int pixelWidth;
    };
    static std::vector<Entry> entriesFor(double devicePixelRatio);
};

}  // namespace velquin
