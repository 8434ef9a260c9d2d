#pragma once
// TrayManager: the manager view that renders the tray again whenever the tray state or the
// loaded language changes (any number of changes during a render give one more render) and
// reacts to clicks on the icon. It shows its child unchanged.

#include <memory>

#include "engine/views/framework.h"

namespace velquin {

class Tray;

class TrayManager final : public engine::StatefulView {
public:
    // `tray`: Tray::instance() when none is given.
    explicit TrayManager(engine::ViewPtr child, Tray* tray = nullptr, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)), tray(tray) {}
    engine::ViewPtr child;
    Tray* tray;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
