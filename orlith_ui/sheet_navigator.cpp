/*
 * Keeps one proxy animation for each route that is asked about, so that a page can recede as a
 * sheet comes in above it. The page reads its proxy through sheetCoverOf; the sheet route points
 * the same proxy at its own animation in coverPrevious and back at the constant 0 in uncover.
 * Whichever side asks first creates the proxy, and both meet through one table. The corner radii
 * of sheets are worked out here too.
 */
#include "orlith_ui/sheet_navigator.h"

#include <algorithm>
#include <unordered_map>

namespace orlith {

namespace {

class AlwaysDismissed final : public engine::Animation<double> {
public:
    double value() const override { return 0; }
    engine::AnimationStatus status() const override { return engine::AnimationStatus::dismissed; }
};

struct CoverEntry {
    std::weak_ptr<engine::Route> route;
    std::shared_ptr<engine::ProxyAnimation> cover;
};

// Keyed by address; an entry whose route is gone is dropped when the map next grows, and
// never handed to a new route at the same address.
std::unordered_map<const engine::Route*, CoverEntry>& covers() {
    // Never deleted, so the map stays usable while other static objects are destroyed at exit.
    static auto* map = new std::unordered_map<const engine::Route*, CoverEntry>();
    return *map;
}

}  // namespace

const engine::DoubleAnimationPtr& alwaysDismissedAnimation() {
    static const auto* dismissed =
        new engine::DoubleAnimationPtr(std::make_shared<AlwaysDismissed>());
    return *dismissed;
}

std::shared_ptr<engine::ProxyAnimation> coverOf(engine::Route& route) {
    auto& map = covers();
    if (auto it = map.find(&route); it != map.end()) {
        if (auto owner = it->second.route.lock(); owner.get() == &route)
            return it->second.cover;
        map.erase(it);
    }
    std::erase_if(map, [](const auto& e) { return e.second.route.expired(); });
    auto cover = std::make_shared<engine::ProxyAnimation>();
    cover->setParent(alwaysDismissedAnimation());
    // The route must already be owned by a shared_ptr: otherwise this weak pointer is empty, the
    // entry counts as expired, and the next call makes a second cover.
    map.emplace(&route, CoverEntry{route.weak_from_this(), cover});
    return cover;
}

engine::DoubleAnimationPtr sheetCoverOf(engine::BuildContext& context) {
    engine::ModalRoute* route = engine::ModalRoute::of(context);
    if (!route)
        return alwaysDismissedAnimation();
    return coverOf(*route);
}

void SheetCoverRouteMixin::coverPrevious(engine::TransitionRoute& self, engine::Route* previous) {
    // Lets go of the former previous route first; it would otherwise stay covered by this
    // animation.
    uncover(self);
    if (!previous)
        return;
    cover_ = coverOf(*previous);
    cover_->setParent(self.animation());
}

void SheetCoverRouteMixin::uncover(const engine::TransitionRoute& self) {
    // Another sheet may have pointed this cover at its own animation since; resetting it then
    // would uncover the page under that sheet.
    if (cover_ && cover_->parent() && cover_->parent() == self.animation())
        cover_->setParent(alwaysDismissedAnimation());
    cover_.reset();
}

BorderRadius floatingSheetRadius(const std::optional<DisplayRadii>& display, double f) {
    const DisplayRadii d = display.value_or(DisplayRadii{});
    auto topCorner = [](double r) { return r > 0 ? std::min(r, 38.0) : 28.0; };
    auto bottomCorner = [f](double b) {
        // A display radius of 20 gives 20 at f = 0, 29 at 0.5 and 38 at 1; a radius of 0 grows
        // from 0 to 28; 50 stays at 38.
        const double from = std::min(b, 38.0);
        const double to = b > 0 ? 38.0 : 28.0;
        return from + (to - from) * f;
    };
    return {topCorner(d.topLeft), topCorner(d.topRight), bottomCorner(d.bottomRight),
            bottomCorner(d.bottomLeft)};
}

BorderRadius bottomSheetRadiusOf(engine::BuildContext& context) {
    const MediaQueryData* media =
        MediaQuery::maybeOf(context, MediaQueryAspect::displayCornerRadii);
    return floatingSheetRadius(media ? media->displayCornerRadii : std::nullopt, 0);
}

}  // namespace orlith
