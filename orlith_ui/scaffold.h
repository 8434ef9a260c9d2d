#pragma once
// The kit's page frame: a top bar over the page body, the room the bar covers reserved for
// the body, the body kept above the on-screen keyboard, an optional foot docked at the bottom
// edge, and the insets scrolling content pads itself by. Inside a bottom or form sheet the
// same parts become a sheet page under a floating sheet header.

#include "engine/views/framework.h"
#include "orlith_ui/app_bar.h"

namespace orlith {

// Pads its child below the app bar of its page; content inside reserves no bar again.
class AppBarClearance final : public engine::StatelessView {
public:
    explicit AppBarClearance(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

class OrlithScaffold final : public engine::StatelessView {
public:
    static constexpr double kFootHeight = 64;
    static constexpr double kCompactBarInset = 68;

    struct Parts {
        ScaffoldBarPtr appBar;        // none: no bar
        engine::ViewPtr body;         // the page content
        engine::ViewPtr foot;         // docked at the bottom edge
        engine::ViewPtr footActions;  // below the page in compact sheets
    };
    explicit OrlithScaffold(Parts parts, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), parts(std::move(parts)) {}
    Parts parts;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace orlith
