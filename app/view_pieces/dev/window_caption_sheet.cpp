// The window caption in its button states (hovered, pressed and focused by real input after
// the first frame) and window states (pinned, maximized, full screen, under blur), and the
// navigation sidebar beside a shell: expanded, collapsed and under blur.

#include <memory>
#include <vector>

#include "app/common/util/function.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/state/view.h"
#include "app/state.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/view_pieces/app_sidebar.h"
#include "app/view_pieces/dev/sheets.h"
#include "app/view_pieces/window_header.h"
#include "app/views/simple/style.h"
#include "engine/focus/focus_manager.h"
#include "engine/focus/traversal.h"
#include "engine/services/fake_native_channel.h"
#include "engine/views/basic.h"
#include "engine/views/host.h"
#include "orlith_ui/icons/glyphs.h"
#include "platform/display_info.h"

namespace {

using engine::make;
using engine::ViewPtr;
using namespace velquin;

enum class Input { none, hover, press, focus };

// Puts the control at `fromRight` pixels left of the child's right edge into a state by real
// input once the first frame is out.
class InputDriver final : public engine::StatefulView {
public:
    InputDriver(Input input, double fromRight, ViewPtr child)
        : input(input), fromRight(fromRight), child(std::move(child)) {}
    Input input;
    double fromRight;
    ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Shows the child unchanged; its one task is to send the chosen input to the child once.
class InputDriverState final : public engine::State<InputDriver> {
public:
    // Nothing is laid out yet at this point, so the input waits for the end of the frame. The weak
    // handle and the mounted check cover a view that has gone by then.
    void initState() override {
        if (view().input != Input::none) {
            runAfterFrame([self = weak(this)] {
                if (self && self->mounted()) {
                    self->drive();
                }
            });
        }
    }
    ViewPtr build(engine::BuildContext&) override { return view().child; }

private:
    void drive() {
        // The box gives the position and the focus manager gives the host that takes events.
        // Without either, no input is sent and the child stays in its normal look.
        auto* box = dynamic_cast<engine::RenderBox*>(context().findRenderObject());
        engine::FocusManager* focus = engine::FocusManager::of(context());
        if (box == nullptr || focus == nullptr) {
            return;
        }
        // For kMaximize, 46 + 23 = 69, in a box of 720 by 32, the local point is (651, 16): 69
        // pixels in from the right edge and halfway down. It is then turned into global
        // coordinates for the host.
        const engine::Offset at =
            box->localToGlobal({box->size().width() - view().fromRight, box->size().height() / 2});
        // The counter is shared by all drivers, so each one sends from a device and pointer of its
        // own, the first being 101. Several rows can then stay hovered or pressed in one picture,
        // without one pointer moving from row to row.
        static int device = 100;
        engine::PointerEvent e;
        e.position = at;
        e.device = ++device;
        e.pointer = device;
        switch (view().input) {
            case Input::hover:
                e.type = engine::PointerEventType::hover;
                e.kind = engine::PointerDeviceKind::mouse;
                focus->host().dispatchPointer(e);
                break;
            // No up event follows, so the control is still pressed when the picture is taken.
            case Input::press:
                e.type = engine::PointerEventType::down;
                e.kind = engine::PointerDeviceKind::touch;
                e.buttons = engine::kPrimaryButton;
                focus->host().dispatchPointer(e);
                break;
            case Input::focus: {
                // Focus the node before the target, then Tab onto it, as a keyboard user would.
                std::vector<engine::FocusNode*> nodes = focus->rootScope().traversalDescendants();
                // Starts at 1 because the target needs a node before it to Tab from. The first
                // node in traversal order whose rectangle holds the point is taken, and the search
                // ends there.
                for (std::size_t i = 1; i < nodes.size(); ++i) {
                    if (nodes[i]->rect().contains(at)) {
                        nodes[i - 1]->requestFocus();
                        engine::KeyEvent tab;
                        tab.key = Qt::Key_Tab;
                        focus->host().dispatchKey(tab);
                        // The same event goes out again as a key up, so Tab is not left held down.
                        tab.type = engine::KeyEventType::up;
                        focus->host().dispatchKey(tab);
                        break;
                    }
                }
                break;
            }
            case Input::none:
                break;
        }
    }
};

std::shared_ptr<engine::StateBase> InputDriver::createState() const {
    return std::make_shared<InputDriverState>();
}

// A window of its own for each caption, answering as a window in that state would.
struct SheetWindow {
    // The order of these members matters: native and window are both built from messenger, so it
    // has to come first, and it is destroyed after them.
    engine::ChannelMessenger messenger;
    engine::FakeNativeChannel native{messenger, "window"};
    DesktopWindow window{messenger, std::make_shared<platform::FakeDisplayInfo>()};
    WindowCaptionControllerPtr controller;

    SheetWindow(bool pinned, bool maximized, bool fullScreen) {
        // The answers are set before the controller is created, so what it asks about its window
        // is answered with this state from the start.
        native.answer("isAlwaysOnTop", pinned);
        native.answer("isMaximized", maximized);
        native.answer("isFullScreen", fullScreen);
        controller = WindowCaptionController::create(window);
    }
};

// The fixed width of 150 lines up the left edges of the bars, however long the names are.
ViewPtr label(engine::BuildContext& context, const QString& text) {
    SimpleTextOptions o;
    o.muted = true;
    return make<engine::SizedBox>(
        150.0, std::nullopt,
        engine::text(text, simpleTextStyleOf(context, SimpleTextStyle::caption, o)));
}

// Right edges of the buttons: close, maximize, minimize, pin.
constexpr double kClose = 23, kMaximize = 46 + 23, kMinimize = 92 + 23, kPin = 138 + 16;

// Makes one row for each state: a label, then a bar of 720 by 32 inside an InputDriver. Window
// states come from the row's SheetWindow and button states from the driver's input, so a row can
// combine them.
ViewPtr captionSheet(engine::BuildContext& context) {
    struct Row {
        QString name;
        bool pinned = false, maximized = false, fullScreen = false;
        Input input = Input::none;
        double at = 0;
        // Without a value the bar gets no blur setting at all, which is different from a blur of
        // 0.
        std::optional<double> blur = std::nullopt;
    };
    const std::vector<Row> rows = {
        {"normal"},
        {"hovered", false, false, false, Input::hover, kMaximize},
        {"pressed", false, false, false, Input::press, kMinimize},
        {"focused", false, false, false, Input::focus, kPin},
        {"close hovered", false, false, false, Input::hover, kClose},
        {"close pressed", false, false, false, Input::press, kClose},
        {"pinned", true},
        {"maximized", false, true},
        {"full screen", false, false, true},
        {"under blur", false, false, false, Input::none, 0, 0.5},
    };
    // The returned views go on using the controllers after this function ends, so the windows
    // behind them are kept in static storage. Clearing first drops the windows of an earlier
    // build, so that rebuilding does not pile them up.
    static std::vector<std::unique_ptr<SheetWindow>> windows;
    windows.clear();
    std::vector<ViewPtr> children;
    for (const Row& r : rows) {
        // Held through unique_ptr, so a SheetWindow keeps its address when the vector grows; its
        // members are built on one another and must not move.
        windows.push_back(std::make_unique<SheetWindow>(r.pinned, r.maximized, r.fullScreen));
        WindowCaptionControllerPtr c = windows.back()->controller;
        // The pin and maximize actions reach the row's own controller, and each lambda holds a
        // copy of the pointer. The other callbacks do nothing, as the sheet only shows those
        // buttons.
        ViewPtr bar = make<WindowHeaderBar>(
            32.0, [] {}, [] {}, r.blur,
            make<WindowHeaderActions>(
                c, [c] { c->togglePin(); }, [] {}, [c] { c->toggleMaximized(); }, [] {}));
        children.push_back(engine::row(
            {label(context, r.name),
             make<engine::SizedBox>(720.0, 32.0, make<InputDriver>(r.input, r.at, bar))},
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center,
                              engine::MainAxisSize::min)));
    }
    engine::FlexConfig column =
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start,
                             engine::MainAxisSize::min);
    column.spacing = 16;
    return make<engine::Padding>(engine::EdgeInsets::all(32),
                                 engine::column(std::move(children), column));
}

// Shows the sidebar three times, each panel reading its own provider container, so that one
// picture can hold different settings side by side.
ViewPtr sidebarSheet(engine::BuildContext& context) {
    // This replaces the source of the navigation entries with a fixed list and leaves it in place
    // afterwards. All four entries include the desktop mode, which the panels are pinned to below.
    setNavigationItemsSource([] {
        using M = NavigationItemMode;
        return std::vector<NavigationEntry>{
            {PageLabel::simpleConnection, {M::mobile, M::desktop}, orlith::Glyphs::check()},
            {PageLabel::simpleLines, {M::desktop}, AppGlyphs::globe()},
            {PageLabel::simpleStore, {M::desktop}, AppGlyphs::cloudSync()},
            {PageLabel::simpleMe, {M::mobile, M::desktop}, AppGlyphs::person()}};
    });
    struct Panel {
        QString name;
        bool expanded;
        std::optional<double> blur;
    };
    const std::vector<Panel> panels = {{"expanded", true, std::nullopt},
                                       {"collapsed", false, std::nullopt},
                                       {"under blur", true, 0.5}};
    // Kept in static storage for the same reason as the caption's windows: each ProviderScope
    // works with its container after this function has returned.
    static std::vector<std::unique_ptr<reactive::Container>> containers;
    containers.clear();
    std::vector<ViewPtr> children;
    for (const Panel& p : panels) {
        // Blur and expansion are provider state, so with one shared container the last panel's
        // values would show in all three.
        containers.push_back(makeContainer({}));
        reactive::Container& c = *containers.back();
        c.notifier(windowBlurProvider).setState(p.blur);
        // The settings arrive as a copy. Only the expansion is changed, and the other settings
        // keep their defaults.
        c.notifier(appSettingProvider).update([&p](AppSettingProps s) {
            s.sidebarExpanded = p.expanded;
            return s;
        });
        // The view mode follows the width; the panels are narrow, so pin it to the desktop.
        c.notifier(viewSizeProvider).setState({1280, 420});
        ViewPtr shell = make<engine::Center>(
            engine::text(p.name, simpleTextStyleOf(context, SimpleTextStyle::body)));
        children.push_back(make<engine::SizedBox>(
            380.0, 420.0,
            make<reactive::ProviderScope>(c, make<AppSidebarContainer>(std::move(shell)))));
    }
    engine::FlexConfig row =
        engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::start,
                          engine::MainAxisSize::min);
    row.spacing = 24;
    return make<engine::Padding>(engine::EdgeInsets::all(32),
                                 engine::row(std::move(children), row));
}

// The constructor adds the sheet during static initialization. The list is a local static inside
// appSheets(), so it exists by the first registration, whichever source file is initialized first.
// The name is what findAppSheet compares, letter for letter.
const dev::AppSheetRegistration windowCaption({"window-caption", captionSheet});
const dev::AppSheetRegistration navigationSidebar({"navigation-sidebar", sidebarSheet});

}  // namespace
