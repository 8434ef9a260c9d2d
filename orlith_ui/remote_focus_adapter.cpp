#include "orlith_ui/remote_focus_adapter.h"

#include "engine/focus/actions.h"

namespace orlith {

engine::ViewPtr RemoteFocusAdapter::build(engine::BuildContext&) const {
    if (!enabled) {
        return child;
    }
    engine::ShortcutMap keys;
    for (int key : {int(Qt::Key_Select), int(Qt::Key_Execute), int(Qt::Key_Play),
                    int(Qt::Key_MediaTogglePlayPause), int(Qt::Key_Yes)}) {
        keys.emplace_back(engine::SingleActivator{key}, std::make_shared<engine::ActivateIntent>());
    }
    return engine::make<engine::Shortcuts>(std::move(keys), child);
}

}  // namespace orlith
