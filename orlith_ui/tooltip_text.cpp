#include "orlith_ui/tooltip_text.h"

#include <optional>

#include "engine/rendering/paragraph_box.h"

namespace orlith {

void RenderCutReporter::paint(engine::PaintingContext& context, engine::Offset offset) {
    RenderProxyBox::paint(context, offset);
    engine::RenderObject* node = child();
    while (auto* proxy = dynamic_cast<engine::RenderProxyBox*>(node)) {
        node = proxy->child();
    }
    const auto* paragraph = dynamic_cast<const engine::RenderParagraph*>(node);
    const bool cut = paragraph && paragraph->didExceedMaxLines();
    if (cut != reported_) {
        reported_ = cut;
        if (onCut_) {
            onCut_(cut);
        }
    }
}

namespace {

class TooltipTextState final : public engine::State<TooltipText> {
public:
    bool isCut() const { return isCut_; }

    engine::ViewPtr build(engine::BuildContext&) override {
        auto self = weak(this);
        engine::ViewPtr reporter = engine::make<CutReporter>(
            [self](bool cut) {
                if (self) {
                    self->handleCut(cut);
                }
            },
            view().text);
        // Once cut, the full text is the view's tooltip, in a node of its own. The wrapper stays
        // either way, so gaining or losing it does not remount the text.
        engine::SemanticsConfiguration s;
        if (isCut_) {
            s.isSemanticBoundary = true;
            s.tooltip = view().text ? view().text->span.toPlainText() : QString();
        }
        return engine::make<engine::Semantics>(std::move(s), reporter);
    }

private:
    // Reports come during paint: the last one of a frame is applied after it, so that no state
    // changes while painting.
    void handleCut(bool cut) {
        const bool wasPending = pending_.has_value();
        pending_ = cut;
        if (wasPending) {
            return;
        }
        auto self = weak(this);
        context().addPostFrameCallback([self] {
            if (!self) {
                return;
            }
            const bool value = *self->pending_;
            self->pending_.reset();
            if (self->mounted() && value != self->isCut_) {
                self->setState([&] { self->isCut_ = value; });
            }
        });
    }

    bool isCut_ = false;
    std::optional<bool> pending_;
};

}  // namespace

std::shared_ptr<engine::StateBase> TooltipText::createState() const {
    return std::make_shared<TooltipTextState>();
}

}  // namespace orlith
