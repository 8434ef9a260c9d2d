#pragma once
// The window's own caption, drawn because the native title bar is hidden: a strip across the
// top on which the window is dragged (a double tap maximizes it), with the pin, minimize,
// maximize or restore, and close buttons at its right end. The content starts below it.

#include <functional>
#include <optional>

#include "app/view_pieces/window_caption.h"
#include "engine/views/framework.h"
#include "orlith_ui/button_theme.h"
#include "orlith_ui/color_scheme.h"
#include "reactive/views/consumer.h"

namespace velquin {

class WindowHeaderContainer final : public engine::StatelessView {
public:
    explicit WindowHeaderContainer(engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The header over the content, both inside an overlay of their own so that the tooltips and
// pop-ups of either have a host; the content takes what is left below the header.
class WindowHeaderLayout final : public engine::StatefulView {
public:
    WindowHeaderLayout(double headerHeight, engine::ViewPtr header, engine::ViewPtr content,
                       engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          headerHeight(headerHeight),
          header(std::move(header)),
          content(std::move(content)) {}
    double headerHeight;
    engine::ViewPtr header;
    engine::ViewPtr content;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The caption of the app's window; owns the caption controller for its life.
class WindowHeader final : public engine::StatefulView {
public:
    explicit WindowHeader(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

class WindowHeaderBar final : public engine::StatelessView {
public:
    WindowHeaderBar(double height, std::function<void()> onDragStart,
                    std::function<void()> onDoubleTap, std::optional<double> blurOpacity,
                    engine::ViewPtr actions, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          height(height),
          onDragStart(std::move(onDragStart)),
          onDoubleTap(std::move(onDoubleTap)),
          blurOpacity(blurOpacity),
          actions(std::move(actions)) {}
    double height;
    std::function<void()> onDragStart;
    std::function<void()> onDoubleTap;
    // With a value the chrome takes it as its alpha over a clear surface.
    std::optional<double> blurOpacity;
    engine::ViewPtr actions;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    // The fill under the chrome colour, and the chrome colour itself.
    struct Colors {
        orlith::Color surface;
        orlith::Color chrome;
    };
    static Colors colorsOf(const orlith::ColorScheme& scheme, std::optional<double> blurOpacity);
};

class WindowHeaderActions final : public engine::StatelessView {
public:
    WindowHeaderActions(WindowCaptionControllerPtr controller, std::function<void()> onPin,
                        std::function<void()> onMinimize, std::function<void()> onMaximize,
                        std::function<void()> onClose, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          controller(std::move(controller)),
          onPin(std::move(onPin)),
          onMinimize(std::move(onMinimize)),
          onMaximize(std::move(onMaximize)),
          onClose(std::move(onClose)) {}
    WindowCaptionControllerPtr controller;
    std::function<void()> onPin;
    std::function<void()> onMinimize;
    std::function<void()> onMaximize;
    std::function<void()> onClose;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    // The caption buttons' shared style, and the close button's.
    static orlith::ButtonStyle captionStyle(const orlith::ColorScheme& scheme);
    static orlith::ButtonStyle closeStyle(const orlith::ColorScheme& scheme);
};

}  // namespace velquin
