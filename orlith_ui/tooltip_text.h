#pragma once
// Text that offers its full content as a tooltip once it has been cut off: the text shows
// without one, and gains it in the frame after one in which it was painted cut (and loses it
// the same way when it fits again).

#include "engine/rendering/proxy_box.h"
#include "engine/views/basic.h"

namespace orlith {

class TooltipText final : public engine::StatefulView {
public:
    explicit TooltipText(std::shared_ptr<const engine::Text> text, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), text(std::move(text)) {}
    std::shared_ptr<const engine::Text> text;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Paints its child, then tells `onCut` whether the first box below it that is not a plain
// single-child pass-through is a paragraph cut at its line limit, whenever that changes.
class RenderCutReporter final : public engine::RenderProxyBox {
public:
    explicit RenderCutReporter(std::function<void(bool)> onCut) : onCut_(std::move(onCut)) {}
    void setOnCut(std::function<void(bool)> onCut) { onCut_ = std::move(onCut); }
    void paint(engine::PaintingContext& context, engine::Offset offset) override;

private:
    std::function<void(bool)> onCut_;
    bool reported_ = false;
};

class CutReporter final : public engine::SingleChildRenderObjectView {
public:
    CutReporter(std::function<void(bool)> onCut, engine::ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)), onCut(std::move(onCut)) {}
    std::function<void(bool)> onCut;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderCutReporter>(onCut);
    }
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        static_cast<RenderCutReporter&>(ro).setOnCut(onCut);
    }
};

}  // namespace orlith
