#pragma once
// Elements shared between two routes fly from one to the other while the routes change. The
// root view owns one controller for its navigator; the scope hands it to the navigator below,
// which reports its route changes to it. The flights themselves come with the shared-element
// view; until then the table stays empty.

#include <QString>
#include <map>

#include "engine/navigation/navigator.h"
#include "engine/views/framework.h"

namespace orlith {

class SharedElementController final : public engine::NavigatorObserver {
public:
    struct Flight {
        engine::Route* from = nullptr;
        engine::Route* to = nullptr;
    };
    // The flights under way, by the shared element's tag.
    const std::map<QString, Flight>& flights() const { return flights_; }
    bool disposed() const { return disposed_; }
    // Ends every flight; the controller hears nothing more.
    void dispose();

private:
    std::map<QString, Flight> flights_;
    bool disposed_ = false;
};
using SharedElementControllerPtr = std::shared_ptr<SharedElementController>;

class SharedElementScope final : public engine::InheritedView {
public:
    SharedElementScope(SharedElementControllerPtr controller, engine::ViewPtr child,
                       engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), controller(std::move(controller)) {}
    SharedElementControllerPtr controller;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const SharedElementScope&>(old).controller != controller;
    }
    static SharedElementControllerPtr maybeOf(engine::BuildContext& context);
};

}  // namespace orlith
