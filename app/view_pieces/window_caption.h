#pragma once
// What the window's own caption knows of the window (pinned on top, maximized, full screen),
// kept in step with the real window, and the sizes and the pin glyph of its buttons.

#include <memory>
#include <optional>

#include "engine/foundation/geometry.h"
#include "engine/foundation/listenable.h"
#include "orlith_ui/icons/glyph.h"
#include "window/desktop_window.h"

namespace velquin {

struct WindowCaptionState {
    bool isPinned = false;
    bool isMaximized = false;
    bool isFullScreen = false;

    struct Changes {
        std::optional<bool> isPinned = std::nullopt;
        std::optional<bool> isMaximized = std::nullopt;
        std::optional<bool> isFullScreen = std::nullopt;
    };
    WindowCaptionState copyWith(const Changes& changes) const {
        return {changes.isPinned.value_or(isPinned), changes.isMaximized.value_or(isMaximized),
                changes.isFullScreen.value_or(isFullScreen)};
    }
    bool operator==(const WindowCaptionState&) const = default;
};

// Listens to the window from creation to dispose. Answers and events that arrive after
// dispose change nothing; the window calls' own failures are left to their callers' log.
class WindowCaptionController final : public engine::ValueNotifier<WindowCaptionState>,
                                      public WindowListener,
                                      public std::enable_shared_from_this<WindowCaptionController> {
public:
    // Registers with `window` and starts the first read; `window` outlives the controller.
    static std::shared_ptr<WindowCaptionController> create(DesktopWindow& window);
    ~WindowCaptionController() override;

    void togglePin();
    // Leaves full screen, else restores, else maximizes; the state follows the events.
    void toggleMaximized();
    void dispose();
    bool disposed() const { return disposed_; }

    void onWindowMaximize() override;
    void onWindowUnmaximize() override;
    void onWindowEnterFullScreen() override;
    void onWindowLeaveFullScreen() override;

    // Use create: the first read needs the shared owner.
    explicit WindowCaptionController(DesktopWindow& window);

private:
    static base::Task<void> syncFromWindow(std::shared_ptr<WindowCaptionController> self);
    static base::Task<void> togglePinSteps(std::shared_ptr<WindowCaptionController> self);
    static base::Task<void> toggleMaximizedSteps(std::shared_ptr<WindowCaptionController> self);
    void set(WindowCaptionState state);

    DesktopWindow& window_;
    std::weak_ptr<const bool> windowAlive_;
    bool disposed_ = false;
};
using WindowCaptionControllerPtr = std::shared_ptr<WindowCaptionController>;

// One caption button: 46 by 32.
engine::Size getCaptionButtonSize();

// The pin of the pin-on-top button: a push pin leaning to the lower left.
const orlith::GlyphPtr& pinGlyph();

}  // namespace velquin
