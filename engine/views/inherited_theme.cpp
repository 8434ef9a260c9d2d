/*
 * Collects the inherited themes above one place in the tree and rebuilds them around content shown
 * elsewhere. `capture` walks up the ancestors and stores the theme views nearest first; `wrap`
 * puts them into a view that nests them when it is built.
 */
#include "engine/views/inherited_theme.h"

#include <typeindex>
#include <unordered_set>

namespace engine {

namespace {

// Wraps at build time, so each theme's `wrap` gets a context at its new place.
class CapturedThemesView final : public StatelessView {
public:
    CapturedThemesView(std::vector<std::shared_ptr<const InheritedTheme>> themes, ViewPtr child)
        : themes(std::move(themes)), child(std::move(child)) {}
    std::vector<std::shared_ptr<const InheritedTheme>> themes;
    ViewPtr child;
    ViewPtr build(BuildContext& context) const override {
        ViewPtr wrapped = child;
        // The nearest theme is applied first and ends up innermost: themes A, B around a child
        // give B(A(child)).
        for (const auto& theme : themes)
            wrapped = theme->wrap(context, std::move(wrapped));
        return wrapped;
    }
};

}  // namespace

CapturedThemes InheritedTheme::capture(const BuildContext& from, const BuildContext* to) {
    CapturedThemes captured;
    // Opener and target are the same place, so no theme lies between them.
    if (&from == to)
        return captured;
    std::unordered_set<std::type_index> seen;
    from.visitAncestorElements([&](Element& ancestor) {
        if (&ancestor == to)
            return false;
        if (dynamic_cast<InheritedElement*>(&ancestor))
            if (auto theme = std::dynamic_pointer_cast<const InheritedTheme>(ancestor.viewPtr())) {
                const InheritedTheme& view = *theme;
                // insert reports false for a type already seen, which skips the outer, hidden
                // theme of that type.
                if (seen.insert(typeid(view)).second)
                    captured.themes_.push_back(std::move(theme));
            }
        return true;
    });
    return captured;
}

ViewPtr InheritedTheme::captureAll(const BuildContext& from, ViewPtr child,
                                   const BuildContext* to) {
    return capture(from, to).wrap(std::move(child));
}

ViewPtr CapturedThemes::wrap(ViewPtr child) const {
    if (themes_.empty())
        return child;
    return make<CapturedThemesView>(themes_, std::move(child));
}

}  // namespace engine
