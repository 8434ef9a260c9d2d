/*
 * Finds the caller's ScreenLinksScope and registers the caller as its dependant; a scope holding
 * null links counts as none.
 */
#include "app/views/screen_links.h"

#include <stdexcept>

namespace velquin {

const ScreenLinks& ScreenLinks::of(BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<ScreenLinksScope>();
    if (scope == nullptr || !scope->links) {
        throw std::logic_error("a screen is built outside every ScreenLinksScope");
    }
    return *scope->links;
}

}  // namespace velquin
