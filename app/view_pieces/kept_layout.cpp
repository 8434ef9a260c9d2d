#include "app/view_pieces/kept_layout.h"

#include <optional>

#include "engine/rendering/box.h"

namespace velquin {

namespace {

// Lays its child out without depending on its size, so the child becomes where a relayout
// from inside stops; it takes the size the child had then.
class RenderKeptLayout final : public engine::RenderProxyBox {
public:
    void performLayout() override {
        if (!child()) {
            setSize(constraints().smallest());
            return;
        }
        child()->layout(constraints(), false);
        setSize(child()->size());
    }
};

// The child side: laid out again from inside (under the same constraints) to another size, it
// asks its parent to be laid out again too.
class RenderKeptLayoutChild final : public engine::RenderProxyBox {
public:
    void performLayout() override {
        const bool fromInside = hasSize() && last_ && *last_ == constraints();
        const engine::Size before = size();
        last_ = constraints();
        engine::RenderProxyBox::performLayout();
        if (fromInside && size() != before && parent()) {
            parent()->markNeedsLayout();
        }
    }

private:
    std::optional<engine::BoxConstraints> last_;
};

class KeptLayoutOuter final : public engine::SingleChildRenderObjectView {
public:
    using SingleChildRenderObjectView::SingleChildRenderObjectView;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderKeptLayout>();
    }
};

class KeptLayoutInner final : public engine::SingleChildRenderObjectView {
public:
    using SingleChildRenderObjectView::SingleChildRenderObjectView;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderKeptLayoutChild>();
    }
};

}  // namespace

engine::ViewPtr KeptLayout::build(engine::BuildContext&) const {
    return engine::make<KeptLayoutOuter>(engine::make<KeptLayoutInner>(child));
}

}  // namespace velquin
