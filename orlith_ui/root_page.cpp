/*
 * Builds the single route of a nested navigator from a copied page description, and lets that
 * route follow a covering route only if the latter brings a delegated transition.
 */
#include "orlith_ui/root_page.h"

#include "orlith_ui/page_transition.h"

namespace orlith {

std::shared_ptr<RootPageRoute> RootPage::createRoute() const {
    return std::make_shared<RootPageRoute>(*this);
}

engine::Navigator::Options RootPage::navigatorOptions() const {
    engine::Navigator::Options o;
    o.initialRoute = settings.name;
    // The page is captured by value, so the generator keeps working after this RootPage is gone;
    // any other name yields null.
    o.onGenerateRoute = [page = *this](const engine::RouteSettings& s) -> engine::RoutePtr {
        if (s.name != page.settings.name) {
            return nullptr;
        }
        return page.createRoute();
    };
    return o;
}

bool RootPageRoute::acceptsCoveringBy(const engine::TransitionRoute& next) const {
    const auto* modal = dynamic_cast<const engine::ModalRoute*>(&next);
    return modal && modal->delegatedTransition() != nullptr;
}

engine::ViewPtr RootPageRoute::buildPage(engine::BuildContext&, const engine::DoubleAnimationPtr&,
                                         const engine::DoubleAnimationPtr&) {
    return routeSemanticsScope(page.child);
}

}  // namespace orlith
