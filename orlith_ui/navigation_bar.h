#pragma once
// The plain bottom navigation bar: equal-width destinations, each an icon over a short label,
// the selected one marked by a pill that grows in behind its icon.

#include <functional>
#include <vector>

#include <QString>

#include "engine/animation/curves.h"
#include "engine/views/framework.h"

namespace orlith {

struct NavigationDestination {
    engine::ViewPtr icon;
    QString label;
};

// The emphasized ease-in-out: two cubic segments meeting at (0.166666, 0.4).
engine::CurvePtr emphasizedEaseInOut();

class NavigationBar final : public engine::StatelessView {
public:
    static constexpr double kHeight = 80;
    static constexpr std::chrono::milliseconds kIndicatorDuration{500};

    NavigationBar(std::vector<NavigationDestination> destinations, int selectedIndex,
                  std::function<void(int)> onSelected, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          destinations(std::move(destinations)),
          selectedIndex(selectedIndex),
          onSelected(std::move(onSelected)) {}
    std::vector<NavigationDestination> destinations;
    int selectedIndex;
    std::function<void(int)> onSelected;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace orlith
