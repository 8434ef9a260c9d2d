#include "orlith_ui/sheet_scope.h"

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
    return scope.factory ? &scope.factory : nullptr;
}

ScrubbableScrollPosition* ScrubbableScrollPosition::soleOf(
    const engine::ScrollController& controller) {
    return dynamic_cast<ScrubbableScrollPosition*>(controller.position());
}

}  // namespace orlith
