#pragma once

#include "engine/rendering/exclude_semantics.h"
#include "engine/views/framework.h"

namespace engine {

// Its child paints and takes input as usual but makes no semantics nodes while `excluding`.
class ExcludeSemantics final : public SingleChildRenderObjectView {
public:
    explicit ExcludeSemantics(ViewPtr child, bool excluding = true, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)), excluding(excluding) {}
    bool excluding;
    RenderObjectPtr createRenderObject(BuildContext&) const override {
        return std::make_shared<RenderExcludeSemantics>(excluding);
    }
    void updateRenderObject(BuildContext&, RenderObject& ro) const override {
        static_cast<RenderExcludeSemantics&>(ro).setExcluding(excluding);
    }
};

}  // namespace engine
