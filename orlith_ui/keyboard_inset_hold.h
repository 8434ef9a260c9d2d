#pragma once
// Holds a page's bottom insets steady while the keyboard opens for something that is not on the
// page (a route or sheet above it): while the page is not the active one its bottom safe-area
// and keyboard insets may shrink but never grow; once it is active again the hold lasts until
// the real keyboard inset has come down to the held one, or until focus enters the page.

#include "engine/views/framework.h"

namespace orlith {

class KeyboardInsetHold final : public engine::StatefulView {
public:
    explicit KeyboardInsetHold(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace orlith
