#pragma once
// The desktop side navigation: a 48-wide rail of destinations that widens in place to a
// 220-wide panel, or opens that panel as an overlay above the content.

#include <functional>
#include <vector>

#include <QString>

#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"
#include "orlith_ui/icons/glyph.h"

namespace orlith {

struct SidebarDestination {
    GlyphPtr glyph;
    QString label;
    engine::ViewPtr icon;  // drawn instead of the glyph
};

class NavigationSidebar final : public engine::StatefulView {
public:
    static constexpr double kRailWidth = 48;
    static constexpr double kPanelWidth = 220;
    static constexpr std::chrono::milliseconds kExpansionDuration{250};

    // Without `onToggle` the toggle opens the panel as an overlay.
    NavigationSidebar(std::vector<SidebarDestination> destinations, int selectedIndex,
                      bool expanded, std::function<void(int)> onSelected,
                      std::function<void()> onToggle = nullptr, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          destinations(std::move(destinations)),
          selectedIndex(selectedIndex),
          expanded(expanded),
          onSelected(std::move(onSelected)),
          onToggle(std::move(onToggle)) {}
    std::vector<SidebarDestination> destinations;
    int selectedIndex;
    bool expanded;
    std::function<void(int)> onSelected;
    std::function<void()> onToggle;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Whether `text` fits on one line `maxWidth` wide in `style`, with the context's direction,
// text scale and locale.
bool fitsOneLine(engine::BuildContext& context, const QString& text, const engine::TextStyle& style,
                 double maxWidth);

// The labels' opacity at a pane expansion: nothing up to 0.4, fully shown at 1.
double sidebarLabelOpacity(double expansion);

// The selection mark moving from row `from` to row `to` at progress t (0..1) with rows
// `pitch` apart: its top and height. The leading end runs ahead, the trailing end follows.
struct MarkSpan {
    double top = 0;
    double height = 0;
};
MarkSpan selectionMarkSpan(int from, int to, double t, double pitch);

}  // namespace orlith
