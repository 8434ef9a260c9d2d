/*
 * Lays a draggable strip of the header's height over the child in a stack. The start of a pan on
 * the strip is handed to the desktop window, which then carries out the move.
 */
#include "app/ui/window_header.h"

#include "app/common/shell/window.h"
#include "app/constant.h"
#include "engine/views/basic.h"
#include "engine/views/gesture_detector.h"

namespace velquin {

engine::ViewPtr WindowHeaderContainer::build(engine::BuildContext&) const {
    engine::GestureCallbacks drag;
    drag.onPanStart = [](const engine::DragStartDetails&) {
        // With no window the drag does nothing, so desktopWindow() is reached only past this
        // check.
        if (window() != nullptr) {
            desktopWindow().startDragging().detach();
        }
    };
    engine::ViewPtr strip = engine::make<engine::GestureDetector>(
        drag, engine::make<engine::SizedBox>(std::nullopt, kHeaderHeight),
        engine::HitTestBehavior::translucent);
    return engine::make<engine::Stack>(
        std::vector<engine::ViewPtr>{
            child, engine::make<engine::Positioned>(
                       engine::Positioned::Insets{0.0, 0.0, 0.0, {}, {}, kHeaderHeight}, strip)},
        engine::Alignment::topLeft(), engine::StackFit::expand);
}

}  // namespace velquin
