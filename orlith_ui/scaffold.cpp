#include "orlith_ui/scaffold.h"

#include <algorithm>

#include "engine/focus/focus_manager.h"
#include "engine/scrolling/scrollable.h"

namespace orlith {

ScaffoldSurface ScaffoldSurface::of(engine::BuildContext& context) {
    ScaffoldSurface s;
    s.sheet = SheetProvider::of(context);
    if (s.sheet) {
        s.inSheet = s.sheet->type != SheetType::page;
        s.isCompact =
            s.sheet->type == SheetType::bottomSheet || s.sheet->type == SheetType::formSheet;
        s.inBottomSheet = s.sheet->type == SheetType::bottomSheet;
    }
    return s;
}

bool isCompactBar(engine::BuildContext& context, bool isMobile) {
    return isMobile || ScaffoldSurface::of(context).inSheet;
}

// ---- RenderAppBarTitleBox ----

void RenderAppBarTitleBox::setTextDirection(engine::TextDirection d) {
    if (d == direction_) {
        return;
    }
    direction_ = d;
    markNeedsLayout();
}

engine::BoxConstraints RenderAppBarTitleBox::childConstraints(const engine::BoxConstraints& c) {
    return engine::BoxConstraints(c.minWidth, c.maxWidth, c.minHeight, engine::kInfinity);
}

void RenderAppBarTitleBox::performLayout() {
    const engine::BoxConstraints& c = constraints();
    if (!child_) {
        setSize(c.smallest());
        return;
    }
    child_->layout(childConstraints(c), true);
    setSize(c.constrain(child_->size()));
    child_->parentDataAs<engine::BoxParentData>()->offset =
        engine::Alignment::center().alongOffset(size() - child_->size());
}

engine::Size RenderAppBarTitleBox::computeDryLayout(const engine::BoxConstraints& c) {
    if (!child_) {
        return c.smallest();
    }
    return c.constrain(child_->getDryLayout(childConstraints(c)));
}

std::optional<double> RenderAppBarTitleBox::computeDistanceToActualBaseline(
    engine::TextBaseline b) {
    if (!child_) {
        return std::nullopt;
    }
    std::optional<double> d = child_->getDistanceToActualBaseline(b);
    if (!d) {
        return std::nullopt;
    }
    return *d + child_->parentDataAs<engine::BoxParentData>()->offset.y();
}

// ---- RenderBodyBoundary ----

void RenderBodyBoundary::performLayout() {
    setSize(computeDryLayout(constraints()));
    if (child_) {
        child_->layout(constraints(), false);
    }
}

// ---- FocusClearOfBar ----

namespace {

class FocusClearOfBarState final : public engine::State<FocusClearOfBar> {
public:
    void initState() override {
        manager_ = engine::FocusManager::of(context());
        if (manager_) {
            managerRef_ = manager_->weak();
            listener_ = manager_->addListener([this] { focusChanged(); });
        }
    }
    void dispose() override {
        if (engine::FocusManager* m = managerRef_.get(); m && listener_) {
            m->removeListener(listener_);
        }
        listener_ = 0;
    }
    engine::ViewPtr build(engine::BuildContext&) override { return view().child; }

private:
    void focusChanged() {
        engine::FocusManager* m = managerRef_.get();
        if (!m || !mounted() || m->highlightMode() != engine::FocusHighlightMode::traditional) {
            return;
        }
        engine::FocusNode* node = m->primaryFocus();
        engine::BuildContext* focused = node ? node->context() : nullptr;
        if (!focused || focused->findAncestorStateOfType<FocusClearOfBarState>() != this) {
            return;
        }
        engine::WeakRef<engine::Element> target = focused->weak();
        auto self = weak(this);
        context().addPostFrameCallback([self, target] {
            if (self && target) {
                self->reveal(*target.get());
            }
        });
    }

    void reveal(engine::BuildContext& focused) {
        if (!mounted() || !focused.mounted()) {
            return;
        }
        engine::ScrollableState* scrollable = engine::Scrollable::maybeOf(focused);
        while (scrollable && scrollable->position() &&
               scrollable->position()->metrics().axis != engine::Axis::vertical) {
            scrollable = engine::Scrollable::maybeOf(scrollable->context());
        }
        if (!scrollable || !scrollable->position()) {
            return;
        }
        auto* own = dynamic_cast<engine::RenderBox*>(context().findRenderObject());
        auto* field = dynamic_cast<engine::RenderBox*>(focused.findRenderObject());
        auto* area = dynamic_cast<engine::RenderBox*>(scrollable->context().findRenderObject());
        if (!own || !field || !area || !own->attached() || !field->attached()) {
            return;
        }
        const double edge = own->localToGlobal(engine::Offset()).y() + view().inset;
        const double overlap = edge - field->localToGlobal(engine::Offset()).y();
        if (overlap <= 0 || area->localToGlobal(engine::Offset()).y() >= edge) {
            return;
        }
        const engine::ScrollPositionPtr& p = scrollable->position();
        p->jumpTo(std::clamp(p->pixels() - overlap, p->minScrollExtent(), p->maxScrollExtent()));
    }

    engine::FocusManager* manager_ = nullptr;
    engine::WeakRef<engine::FocusManager> managerRef_;
    engine::ListenerId listener_ = 0;
};

}  // namespace

std::shared_ptr<engine::StateBase> FocusClearOfBar::createState() const {
    return std::make_shared<FocusClearOfBarState>();
}

}  // namespace orlith
