/*
 * Lays the app's content below a caption bar and builds that bar: a drag area with the pin,
 * minimize, maximize and close buttons on its right. The container wraps header and content in one
 * overlay, so popups opened from the content find a host. The header's state owns the caption
 * controller, passes it to the buttons together with the press callbacks, and disposes it when it
 * goes. The buttons rebuild from the controller's value, and a press reaches the window or the
 * system action, whose effect comes back through the controller.
 */
#include "app/view_pieces/window_header.h"

#include <limits>
#include <utility>
#include <vector>

#include "app/constant.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/actions/system.h"
#include "app/providers/app.h"
#include "engine/navigation/overlay.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/surface.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;
using orlith::ButtonStyle;
using orlith::Color;
using orlith::InteractionState;
using orlith::InteractionStates;
using orlith::StateValue;

ViewPtr WindowHeaderContainer::build(engine::BuildContext&) const {
    // One header view serves every build, so a rebuild of the container hands the layout the same
    // pointer and only a changed child counts as a difference.
    static const ViewPtr header = make<WindowHeader>();
    return make<WindowHeaderLayout>(kHeaderHeight, header, child);
}

// ---- WindowHeaderLayout ----

namespace {

class WindowHeaderLayoutState final : public engine::State<WindowHeaderLayout> {
public:
    void initState() override {
        // The entry is created once and reads view() each time it builds, so it shows the current
        // content. It holds the state weakly because the entry may outlive it, and an empty box
        // stands in then.
        entry_ = std::make_shared<engine::OverlayEntry>(
            [self = weak(this)](engine::BuildContext&) -> ViewPtr {
                if (!self) {
                    return make<engine::SizedBox>(0.0, 0.0);
                }
                const WindowHeaderLayout& v = self->view();
                // The empty box at the top reserves the header's height. The header itself comes
                // later in the stack, so it is drawn over that space and over anything the content
                // paints there.
                ViewPtr body =
                    engine::column({make<engine::SizedBox>(std::nullopt, v.headerHeight),
                                    make<engine::Expanded>(v.content)},
                                   engine::columnConfig(engine::MainAxisAlignment::start,
                                                        engine::CrossAxisAlignment::stretch));
                return make<engine::Stack>(
                    std::vector<ViewPtr>{
                        body, make<engine::Positioned>(
                                  engine::Positioned::Insets{0.0, 0.0, 0.0, {}, {}, {}}, v.header)},
                    engine::Alignment::topLeft(), engine::StackFit::expand);
            });
    }
    // The overlay is given the same entry on each build, so new content would not show unless the
    // entry is marked. Views are compared by pointer, and an unchanged one costs no rebuild.
    void didUpdateView(const WindowHeaderLayout& old) override {
        if (old.content != view().content || old.header != view().header ||
            old.headerHeight != view().headerHeight) {
            entry_->markNeedsBuild();
        }
    }
    ViewPtr build(engine::BuildContext&) override {
        return make<engine::Overlay>(std::vector<engine::OverlayEntryPtr>{entry_});
    }

private:
    engine::OverlayEntryPtr entry_;
};

}  // namespace

std::shared_ptr<engine::StateBase> WindowHeaderLayout::createState() const {
    return std::make_shared<WindowHeaderLayoutState>();
}

// ---- WindowHeader ----

namespace {

class WindowHeaderState final : public reactive::ConsumerState<WindowHeader> {
public:
    void initState() override { controller_ = WindowCaptionController::create(desktopWindow()); }
    void dispose() override {
        // Unregisters from the window while the state still exists. Presses still under way keep
        // the controller alive but can no longer change its value.
        controller_->dispose();
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext&, reactive::ViewRef& ref) override {
        std::optional<double> blur;
        // The blur is watched only outside the phone layout, so there it stays empty and the bar
        // is opaque whatever the blur setting says.
        if (!ref.watch(isMobileViewProvider)) {
            blur = ref.watch(windowBlurProvider);
        }
        // The callbacks hold their own shared pointer to the controller and do not depend on this
        // state object.
        WindowCaptionControllerPtr c = controller_;
        // Looked up during the build, since the close callback runs later and ref belongs to this
        // build.
        reactive::Container* container = &ref.containerFor(systemActionProvider);
        ViewPtr actions = make<WindowHeaderActions>(
            c, [c] { c->togglePin(); }, [] { desktopWindow().minimize().detach(); },
            [c] { c->toggleMaximized(); },
            [container] { container->notifier(systemActionProvider).handleClose().detach(); });
        return make<WindowHeaderBar>(
            kHeaderHeight, [] { desktopWindow().startDragging().detach(); },
            [c] { c->toggleMaximized(); }, blur, std::move(actions));
    }

private:
    WindowCaptionControllerPtr controller_;
};

}  // namespace

std::shared_ptr<engine::StateBase> WindowHeader::createState() const {
    return std::make_shared<WindowHeaderState>();
}

// ---- WindowHeaderBar ----

WindowHeaderBar::Colors WindowHeaderBar::colorsOf(const orlith::ColorScheme& scheme,
                                                  std::optional<double> blurOpacity) {
    const Color chrome = orlith::ChromeSurfaceExt::chromeSurface(scheme);
    // With blur the surface behind must be clear, or it would hide what the translucent chrome is
    // meant to let through. An opacity of 0.5 gives the chrome an alpha of 0.5; without blur both
    // colours stay as the scheme has them.
    if (blurOpacity) {
        return {orlith::colors::transparent, chrome.withAlpha(static_cast<float>(*blurOpacity))};
    }
    return {scheme.surface, chrome};
}

ViewPtr WindowHeaderBar::build(engine::BuildContext& context) const {
    const Colors colors =
        colorsOf(orlith::BuildContextExtension::colorScheme(context), blurOpacity);
    engine::GestureCallbacks drag;
    // Without a drag callback no pan handler is set, so a pan never calls an empty function.
    if (onDragStart) {
        drag.onPanStart = [fn = onDragStart](const engine::DragStartDetails&) { fn(); };
    }
    drag.onDoubleTap = onDoubleTap;
    // The box has nothing to paint, so opaque hit testing is what makes its whole area take the
    // pointer. It lies first in the stack, under the buttons, which therefore get their presses
    // before it.
    ViewPtr dragArea = make<engine::GestureDetector>(
        drag, make<engine::SizedBox>(std::nullopt, std::nullopt), engine::HitTestBehavior::opaque);
    orlith::Surface::Options so;
    so.color = colors.chrome;
    orlith::EdgeBorder edge;
    edge.bottom = orlith::Divider::createBorderSide(context);
    so.shape = edge;
    // The caption buttons keep to the right edge whatever the text direction.
    ViewPtr bar = make<engine::Stack>(
        std::vector<ViewPtr>{
            dragArea, make<engine::Positioned>(
                          engine::Positioned::Insets{{}, 0.0, 0.0, 0.0, {}, {}},
                          make<engine::Directionality>(engine::TextDirection::ltr, actions))},
        engine::Alignment::topLeft(), engine::StackFit::expand);
    return make<engine::SizedBox>(
        std::nullopt, height,
        make<engine::ColoredBox>(orlith::toEngineColor(colors.surface),
                                 make<orlith::Surface>(so, std::move(bar))));
}

// ---- WindowHeaderActions ----

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Pressed and focused are tested before hovered, so the stronger tint wins when states overlap:
// hovered and focused together give 0.1, not 0.08.
StateValue<Color> captionOverlay(const orlith::ColorScheme& scheme) {
    return StateValue<Color>([tint = scheme.onSurfaceVariant](InteractionStates s) {
        if (s.has(InteractionState::pressed) || s.has(InteractionState::focused)) {
            return std::optional<Color>(tint.withAlpha(0.1f));
        }
        if (s.has(InteractionState::hovered)) {
            return std::optional<Color>(tint.withAlpha(0.08f));
        }
        return std::optional<Color>(orlith::colors::transparent);
    });
}

// Focus alone does not count, so a close button reached by keyboard keeps the plain caption
// colours.
bool hotClose(InteractionStates s) {
    return s.has(InteractionState::hovered) || s.has(InteractionState::pressed);
}

}  // namespace

ButtonStyle WindowHeaderActions::captionStyle(const orlith::ColorScheme& scheme) {
    ButtonStyle s;
    // Equal minimum and maximum sizes fix the button at 46 by 32 whatever its icon, and the empty
    // padding leaves all of that to the icon.
    s.minimumSize = getCaptionButtonSize();
    s.maximumSize = getCaptionButtonSize();
    s.padding = orlith::EdgeInsetsGeometry{};
    s.shape = orlith::AppShape::all(0);
    s.foregroundColor = StateValue<Color>::all(scheme.onSurface);
    s.overlayColor = captionOverlay(scheme);
    s.tapTargetSize = orlith::TapTargetSize::shrinkWrap;
    return s;
}

// Starts from the caption style and replaces its colours. Background and foreground both ask
// hotClose, so they switch together; if one used another condition, the cross could end up in
// onSurface on the error fill.
ButtonStyle WindowHeaderActions::closeStyle(const orlith::ColorScheme& scheme) {
    ButtonStyle s = captionStyle(scheme);
    s.backgroundColor =
        StateValue<Color>([error = scheme.error](InteractionStates st) -> std::optional<Color> {
            return hotClose(st) ? error : orlith::colors::transparent;
        });
    s.foregroundColor =
        StateValue<Color>([on = scheme.onSurface, onError = scheme.onError](InteractionStates st) {
            return std::optional<Color>(hotClose(st) ? onError : on);
        });
    s.overlayColor = StateValue<Color>(
        [plain = captionOverlay(scheme), onError = scheme.onError](InteractionStates st) {
            // Pressed comes first because a pressed button is usually hovered too, and the hover
            // branch would hide the press. Hover adds no tint, as the error fill already marks it,
            // and what remains, such as focus alone, falls back to the caption overlay.
            if (st.has(InteractionState::pressed)) {
                return std::optional<Color>(onError.withAlpha(0.12f));
            }
            if (st.has(InteractionState::hovered)) {
                return std::optional<Color>(orlith::colors::transparent);
            }
            return plain.resolve(st);
        });
    return s;
}

ViewPtr WindowHeaderActions::build(engine::BuildContext&) const {
    // Only this row rebuilds when the controller notifies, not the bar around it. The lambda keeps
    // a copy of the view, so the controller and callbacks stay valid for as long as the builder
    // does.
    return make<engine::AnimatedBuilder>(
        controller, [self = *this](engine::BuildContext& context, const ViewPtr&) -> ViewPtr {
            const WindowCaptionState state = self.controller->value();
            const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
            const AppLocalizations l10n = AppLocalizations::of(context);
            const ButtonStyle shared = captionStyle(scheme);

            ButtonStyle pin = shared;
            // Lifts the fixed 46 by 32 of the shared style, so the pin takes its size from its
            // surroundings: the box below is kHeaderHeight wide and the row stretches it to the
            // full height, which makes it square.
            pin.minimumSize = engine::Size{0, 0};
            pin.maximumSize = engine::Size{kInfinity, kInfinity};
            pin.shape = orlith::AppShape::pill();
            pin.iconSize = 16;
            orlith::IconButton::Options pinOptions;
            pinOptions.onPressed = self.onPin;
            pinOptions.icon = make<orlith::AnimatedGlyph>(pinGlyph(), state.isPinned);
            pinOptions.tooltip = state.isPinned ? l10n.unpinWindow() : l10n.pinWindow();
            pinOptions.style = pin;

            // Takes the shared style by reference, which holds because it is called only within
            // this build. A button without a style of its own gets the shared one; only close
            // passes one.
            auto caption = [&shared](orlith::CaptionGlyph glyph, QString tooltip,
                                     std::function<void()> onPressed,
                                     std::optional<ButtonStyle> style = {}) -> ViewPtr {
                orlith::IconButton::Options o;
                o.onPressed = std::move(onPressed);
                o.icon = make<orlith::CaptionIcon>(glyph);
                o.tooltip = std::move(tooltip);
                o.style = style ? *style : shared;
                return make<orlith::IconButton>(std::move(o));
            };
            const bool restore = state.isFullScreen || state.isMaximized;
            // Full screen is tested first, in the same order as toggleMaximizedSteps, so the
            // tooltip names what the press will do. With both flags true it offers to exit full
            // screen.
            const QString maximizeTip = state.isFullScreen  ? l10n.exitFullScreen()
                                        : state.isMaximized ? l10n.unmaximize()
                                                            : l10n.maximize();
            // The row takes only the width it needs, 32 + 3 * 46 = 170, and leaves the rest of the
            // bar to the drag area.
            return engine::row(
                {make<engine::SizedBox>(kHeaderHeight, std::nullopt,
                                        make<orlith::IconButton>(std::move(pinOptions))),
                 caption(orlith::CaptionGlyph::minimize, l10n.minimize(), self.onMinimize),
                 caption(restore ? orlith::CaptionGlyph::restore : orlith::CaptionGlyph::maximize,
                         maximizeTip, self.onMaximize),
                 caption(orlith::CaptionGlyph::close, l10n.close(), self.onClose,
                         closeStyle(scheme))},
                engine::rowConfig(engine::MainAxisAlignment::start,
                                  engine::CrossAxisAlignment::stretch, engine::MainAxisSize::min));
        });
}

}  // namespace velquin
