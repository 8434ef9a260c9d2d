// Leaves a subtree out of the semantics tree (while `excluding`): for content that repeats
// what another node already says, or that only decorates.
#pragma once

#include "engine/rendering/box.h"

namespace engine {

class RenderExcludeSemantics final : public RenderProxyBox {
public:
    explicit RenderExcludeSemantics(bool excluding = true) : excluding_(excluding) {}
    bool excluding() const { return excluding_; }
    void setExcluding(bool e) {
        if (e == excluding_)
            return;
        excluding_ = e;
        markNeedsSemanticsUpdate();
    }
    void describeSemanticsConfiguration(SemanticsConfiguration& config) const override {
        config.isHidden = excluding_;
    }

private:
    bool excluding_;
};

}  // namespace engine
