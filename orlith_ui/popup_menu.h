#pragma once
// The popup menu: a card of entries whose submenus unfold out of the entry that opens them and
// cover a receding parent. A press slides over the rows and picks on release; holding an entry
// with children for 400 ms opens it; toggles flip their check in place and keep the menu open.
// Inside an anchored popup the menu takes over the press that opened the popup.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/rendering/decoration.h"
#include "engine/rendering/proxy_box.h"
#include "engine/views/framework.h"
#include "orlith_ui/color.h"
#include "orlith_ui/icons/glyph.h"
#include "orlith_ui/liquid_glass.h"

namespace orlith {

struct PopupMenuSection {
    std::optional<QString> title;
};

class PopupMenuItem;
using PopupMenuItemPtr = std::shared_ptr<const PopupMenuItem>;

// One entry; entries are compared by identity.
class PopupMenuItem {
public:
    QString label;
    std::optional<QString> detail;
    GlyphPtr glyph;
    // None disables the entry (unless it has children).
    std::function<void()> onPressed;
    // None: no check state; otherwise the declared state.
    std::optional<bool> checked;
    // Pressing flips the shown check and runs the action; the menu stays open.
    bool toggles = false;
    // Starts a section: a divider above (unless first) and the title.
    std::optional<PopupMenuSection> section;
    std::vector<PopupMenuItemPtr> children;

    static PopupMenuItemPtr make(PopupMenuItem item) {
        return std::make_shared<const PopupMenuItem>(std::move(item));
    }
};

class PopupMenu final : public engine::StatefulView {
public:
    explicit PopupMenu(std::vector<PopupMenuItemPtr> items, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), items(std::move(items)) {}
    std::vector<PopupMenuItemPtr> items;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr int kHoldMillis = 400;
    static constexpr double kRootMinWidth = 160;
    static constexpr double kRootMaxWidth = 280;
    // The root card's height limit at a text scale: 7.5 rows of 24 + 20 × scale, plus padding.
    static double maxRootHeight(double textScale);
    // A submenu's width range when opened from a row of `rowWidth` (card padding included)
    // over a parent whose minimum width is `parentMin`.
    struct WidthRange {
        double from, min, max;
    };
    static WidthRange submenuWidths(double rowWidth, double parentMin);
};

// The surface of one menu level. With an origin it grows out of that row (relative to the
// card) toward the whole box as `unfold` runs, painting and taking hits only inside.
class PopupMenuCard final : public engine::SingleChildRenderObjectView {
public:
    struct Origin {
        double height = 0, top = 0;
        bool operator==(const Origin&) const = default;
    };
    struct Options {
        double unfold = 1;
        std::optional<Origin> origin;
        std::vector<engine::BoxShadow> shadows;
        Color fill;
        Color dim = colors::transparent;
        // The platter behind the menu shows.
        bool fading = false;
        // With glass on: the card's look and rim in place of the fill.
        std::optional<LiquidGlassStyle> glass;
        std::optional<LiquidGlassRim> rim;
    };
    PopupMenuCard(Options options, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          options(std::move(options)) {}
    Options options;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override;
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override;

    // The visible rect and radius of a card of `size` at these options.
    static engine::Rect rectOf(engine::Size size, double unfold, std::optional<Origin> origin);
    static double radiusOf(double unfold, std::optional<Origin> origin);
};

class RenderPopupMenuCard final : public engine::RenderProxyBox {
public:
    explicit RenderPopupMenuCard(PopupMenuCard::Options options) : options_(std::move(options)) {}
    ~RenderPopupMenuCard() override;
    void setOptions(PopupMenuCard::Options options);
    const PopupMenuCard::Options& options() const { return options_; }
    engine::Rect visibleRect() const;
    // The glass pane, once the card has painted one.
    const LiquidGlassPane* pane() const { return pane_.get(); }

    bool alwaysNeedsCompositing() const override { return options_.glass.has_value(); }
    void paint(engine::PaintingContext& context, engine::Offset offset) override;
    bool hitTest(engine::HitTestResult& result, engine::Offset position) override;

private:
    PopupMenuCard::Options options_;
    std::shared_ptr<engine::ClipPathLayer> clip_;
    std::unique_ptr<LiquidGlassPane> pane_;
};

}  // namespace orlith
