/*
 * Lets content inside a sheet find what the sheet has published above it. The lookups by context
 * register a dependency, except the one for the scroll factory, so a reader is rebuilt when its
 * scope is given another notifier or setting. A change of value inside a notifier does not pass
 * through the scope: a reader has to listen for it, as the overhang lift does with its animated
 * builder.
 */
#include "orlith_ui/sheet_scope.h"

#include "engine/views/basic.h"

namespace orlith {

const SheetProvider* SheetProvider::of(engine::BuildContext& context) {
    return context.dependOnInheritedViewOfExactType<SheetProvider>();
}

const SheetScrollControllerFactory* SheetScrollScope::of(engine::BuildContext& context) {
    engine::InheritedElement* e = context.getElementForInheritedViewOfExactType<SheetScrollScope>();
    if (!e) {
        return nullptr;
    }
    const auto& scope = static_cast<const SheetScrollScope&>(e->view());
    // The pointer leads into the scope view itself, so it must not be kept beyond that view. An
    // empty factory reads as no scope at all.
    return scope.factory ? &scope.factory : nullptr;
}

ScrubbableScrollPosition* ScrubbableScrollPosition::soleOf(
    const engine::ScrollController& controller) {
    return dynamic_cast<ScrubbableScrollPosition*>(controller.position());
}

std::shared_ptr<OverhangNotifier> SheetOverhangScope::of(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<SheetOverhangScope>();
    return scope ? scope->overhang : nullptr;
}

bool SheetOverhangScope::fillsDetentOf(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<SheetOverhangScope>();
    // Without a scope the answer is false, the same as for a sheet sized by its content.
    return scope && !scope->fitsContent;
}

engine::ViewPtr SheetOverhangLift::build(engine::BuildContext& context) const {
    std::shared_ptr<OverhangNotifier> overhang = SheetOverhangScope::of(context);
    if (!overhang) {
        return child;
    }
    // The child is passed in ready made, so a change of overhang rebuilds only the transform
    // around it. An overhang of 30 moves the child by -30, which is 30 up.
    return engine::make<engine::AnimatedBuilder>(
        overhang,
        [overhang](engine::BuildContext&, const engine::ViewPtr& lifted) -> engine::ViewPtr {
            return engine::make<engine::Transform>(
                engine::Matrix::fromTranslate(0, -overhang->value()), lifted, std::nullopt);
        },
        child);
}

std::shared_ptr<CornersNotifier> SheetCornersScope::of(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<SheetCornersScope>();
    return scope ? scope->corners : nullptr;
}

std::shared_ptr<DismissHookNotifier> SheetDismissScope::of(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<SheetDismissScope>();
    return scope ? scope->hook : nullptr;
}

}  // namespace orlith
