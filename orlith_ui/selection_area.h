/*
 * The view carries only the child; its state holds the open menu's request and the key that leads
 * to the region's own state.
 */
#pragma once
// Makes everything below it selectable as one region, with the kit's selection colour,
// selection controls and menu.

#include <optional>

#include "engine/text/selectable_region.h"
#include "engine/views/framework.h"

namespace orlith {

class SelectionArea final : public engine::StatefulView {
public:
    explicit SelectionArea(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class SelectionAreaState final : public engine::State<SelectionArea> {
public:
    engine::ViewPtr build(engine::BuildContext& context) override;
    engine::SelectableRegionState* region() const { return key_->currentState(); }
    const std::optional<engine::ContextMenuRequest>& contextMenu() const { return menu_; }

private:
    // Empty while no menu is shown; a value makes build add the menu layer.
    std::optional<engine::ContextMenuRequest> menu_;
    // Created once per state rather than per build, since a fresh key would make the region lose
    // its state.
    std::shared_ptr<const engine::GlobalKey<engine::SelectableRegionState>> key_ =
        engine::globalKey<engine::SelectableRegionState>();
};

}  // namespace orlith
