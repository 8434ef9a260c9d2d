/*
 * Stacks the selectable region under an optional selection menu. The region's callbacks write the
 * open request into menu_ or clear it, through setState, and the next build adds or drops the menu
 * layer accordingly.
 */
#include "orlith_ui/selection_area.h"

#include "engine/views/basic.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/selection_style.h"
#include "orlith_ui/text_selection_controls.h"
#include "orlith_ui/text_selection_menu.h"
#include "orlith_ui/theme.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

std::shared_ptr<engine::StateBase> SelectionArea::createState() const {
    return std::make_shared<SelectionAreaState>();
}

ViewPtr SelectionAreaState::build(engine::BuildContext& context) {
    const ThemeDataPtr theme = Theme::of(context);
    // Desktop platforms get the pointer controls: no handles, the menu by secondary click.
    (void)textSelectionControlsFor(theme->platform());
    // An enclosing DefaultSelectionStyle wins; without one the colour is derived from the theme's
    // scheme.
    const SelectionStyle* ambient = DefaultSelectionStyle::maybeOf(context);
    // The callbacks can run long after this build, so they hold a weak handle and test it before
    // touching the state.
    auto self = weak(this);
    engine::SelectableRegion::Options o;
    o.selectionColor =
        toEngineColor(ambient ? ambient->selectionColor : textSelectionColorOf(theme->scheme()));
    o.onContextMenu = [self](const engine::ContextMenuRequest& r) {
        if (self) {
            self->setState([&] { self->menu_ = r; });
        }
    };
    // The menu stands for the selection it was opened on.
    o.onSelectionChanged = [self] {
        // Testing menu_ first spares a rebuild for selection changes that happen while no menu is
        // open.
        if (self && self->menu_) {
            self->setState([&] { self->menu_.reset(); });
        }
    };
    // The region stays the first layer and gets the same key in every build, so its selection
    // state survives the menu coming and going.
    std::vector<ViewPtr> layers{make<engine::SelectableRegion>(std::move(o), view().child, key_)};
    if (menu_) {
        TextSelectionMenu::Options m = TextSelectionMenu::selectableRegion(*menu_);
        m.onClosed = [self] {
            // A selection change may already have cleared the request, in which case closing has
            // nothing left to do.
            if (self && self->menu_) {
                self->setState([&] { self->menu_.reset(); });
            }
        };
        layers.push_back(make<TextSelectionMenu>(std::move(m)));
    }
    return make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                               engine::StackFit::passthrough, engine::Clip::none);
}

}  // namespace orlith
