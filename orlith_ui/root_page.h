#pragma once
// The first page of a nested navigator (a tab that keeps its own stack): it stands still, and
// under a card it follows the card's covering without moving itself.

#include "engine/navigation/routes.h"

namespace orlith {

class RootPageRoute;

class RootPage {
public:
    explicit RootPage(engine::ViewPtr child, QString name = "/")
        : child(std::move(child)), settings{std::move(name), {}} {}
    engine::ViewPtr child;
    engine::RouteSettings settings;

    std::shared_ptr<RootPageRoute> createRoute() const;
    // Options of a navigator whose only page is this one.
    engine::Navigator::Options navigatorOptions() const;
};

// No transition of its own; its secondary animation follows a route above exactly when that
// route offers a delegated transition.
class RootPageRoute final : public engine::PageRoute {
public:
    explicit RootPageRoute(RootPage page) : PageRoute(page.settings), page(std::move(page)) {}
    RootPage page;

    engine::Duration transitionDuration() const override { return engine::Duration::zero(); }
    engine::Duration reverseTransitionDuration() const override { return engine::Duration::zero(); }
    bool acceptsCoveringBy(const engine::TransitionRoute& next) const override;
    engine::ViewPtr buildPage(engine::BuildContext& context, const engine::DoubleAnimationPtr&,
                              const engine::DoubleAnimationPtr&) override;
};

}  // namespace orlith
