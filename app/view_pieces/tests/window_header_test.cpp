// The window's own caption: the controller against a scripted window channel, and the header
// views over the app's container with a recording shell.
#include <gtest/gtest.h>

#include "app/l10n/tests/qstring_printer.h"
#include "app/providers/actions/system.h"
#include "app/providers/actions/tests/action_fixture.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/view_pieces/window_header.h"
#include "app/views/simple/tests/contrast.h"
#include "app/views/tests/app_scopes.h"
#include "engine/navigation/overlay.h"
#include "engine/services/fake_native_channel.h"
#include "engine/testing/view_tester.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "platform/display_info.h"

namespace velquin {
namespace {

using base::Json;
using engine::make;
using engine::ViewPtr;

// Builds the payload the tests send as "onEvent"; event("maximize") gives {"name": "maximize"}.
Json event(const char* name) {
    return Json{{"name", name}};
}

// A window that keeps its on-top flag as the real one does.
void keepOnTopFlag(engine::FakeNativeChannel& native, std::shared_ptr<bool> onTop) {
    // Both handlers share onTop by shared pointer, so a test can change the flag from outside and
    // the next read reports it.
    native.respond("isAlwaysOnTop",
                   [onTop](const Json&) { return engine::MethodResult::success(*onTop); });
    // A call without "value" counts as false. The flag is written before the reply, so a read sent
    // after the reply already sees the new setting.
    native.respond("setAlwaysOnTop", [onTop](const Json& args) {
        *onTop = args.value("value", false);
        return engine::MethodResult::success(nullptr);
    });
}

// The messenger is declared before native and window because both are built on it, and members are
// constructed in declaration order and destroyed in reverse. Each test creates its own controller,
// so it can change the answers before the first read goes out.
struct CaptionControllerTest : ::testing::Test {
    base::VirtualLoop loop;
    engine::ChannelMessenger messenger;
    engine::FakeNativeChannel native{messenger, "window"};
    DesktopWindow window{messenger, std::make_shared<platform::FakeDisplayInfo>()};
    std::shared_ptr<bool> onTop = std::make_shared<bool>(false);

    CaptionControllerTest() {
        for (const char* m : {"isMaximized", "isFullScreen"}) {
            native.answer(m, false);
        }
        keepOnTopFlag(native, onTop);
    }
};

TEST_F(CaptionControllerTest, TheFirstReadAsksAllThreeAtOnceAndTakesTheAnswers) {
    // The fixture's ready answers are taken away first; with hold alone in their place, each
    // question stays open until the test releases it.
    for (const char* m : {"isAlwaysOnTop", "isMaximized", "isFullScreen"}) {
        native.clearAnswer(m);
        native.hold(m);
    }
    auto c = WindowCaptionController::create(window);
    loop.runUntilIdle();
    // All three are out before any answer.
    EXPECT_EQ(
        native.held("isAlwaysOnTop") + native.held("isMaximized") + native.held("isFullScreen"),
        3u);
    int notified = 0;
    // The listener joins while all three answers are still pending, so it sees what the first read
    // reports. One notification is expected because syncFromWindow stores the state once, after
    // its last answer, and not flag by flag.
    c->addListener([&notified] { ++notified; });
    native.release("isAlwaysOnTop", engine::MethodResult::success(true));
    native.release("isMaximized", engine::MethodResult::success(false));
    native.release("isFullScreen", engine::MethodResult::success(true));
    loop.runUntilIdle();
    // Pinned and full screen are true and maximized is false, so an answer stored in a
    // neighbouring flag would show unless it landed between the two true ones.
    EXPECT_EQ(c->value(), (WindowCaptionState{true, false, true}));
    EXPECT_EQ(notified, 1);
    c->dispose();
}

TEST_F(CaptionControllerTest, APinTogglesAndReadsTheWindowBack) {
    auto c = WindowCaptionController::create(window);
    loop.runUntilIdle();
    // Drops the three questions of the first read, so the list checked below holds the toggle's
    // calls alone.
    native.clearCalls();
    c->togglePin();
    loop.runUntilIdle();
    // The order is the rule here: read the window's flag, write its opposite, then read again. The
    // state takes the second read, not the value that was asked for.
    EXPECT_EQ(native.methods(),
              (std::vector<std::string>{"isAlwaysOnTop", "setAlwaysOnTop", "isAlwaysOnTop"}));
    EXPECT_TRUE(c->value().isPinned);
    c->togglePin();
    loop.runUntilIdle();
    EXPECT_FALSE(c->value().isPinned);
    EXPECT_FALSE(*onTop);
    c->dispose();
}

TEST_F(CaptionControllerTest, WindowEventsMoveTheMaximizedAndFullScreenFlags) {
    auto c = WindowCaptionController::create(window);
    loop.runUntilIdle();
    // The steps build on each other, since the controller is not recreated between them. After
    // "maximize" the state is {false, true, false}, and "enter-full-screen" adds its own flag and
    // keeps the other, giving {false, true, true}. "focus" and "minimize" must leave the state as
    // it was.
    struct Step {
        const char* event;
        WindowCaptionState after;
    } steps[] = {
        {"maximize", {false, true, false}},    {"enter-full-screen", {false, true, true}},
        {"focus", {false, true, true}},        {"leave-full-screen", {false, true, false}},
        {"unmaximize", {false, false, false}}, {"minimize", {false, false, false}},
    };
    for (const Step& s : steps) {
        native.send("onEvent", event(s.event));
        loop.runUntilIdle();
        EXPECT_EQ(c->value(), s.after) << s.event;
    }
    c->dispose();
}

TEST_F(CaptionControllerTest, ToggleMaximizedLeavesFullScreenOrRestoresOrMaximizes) {
    // The first case has both flags true and expects only full screen to be left, so it fixes
    // which flag is asked about first.
    struct Case {
        bool fullScreen, maximized;
        std::string sent;
    } cases[] = {
        {true, true, "setFullScreen"}, {false, true, "unmaximize"}, {false, false, "maximize"}};
    auto c = WindowCaptionController::create(window);
    loop.runUntilIdle();
    for (const Case& k : cases) {
        // These answers change after the first read, so the stored state still says false for
        // both. The command must come from asking the window again, not from the controller's own
        // value.
        native.answer("isFullScreen", k.fullScreen);
        native.answer("isMaximized", k.maximized);
        native.clearCalls();
        c->toggleMaximized();
        loop.runUntilIdle();
        // The questions come before the command, so only the last call is compared. For the third
        // case the calls are isFullScreen, isMaximized, maximize.
        EXPECT_EQ(native.methods().back(), k.sent);
        if (k.sent == "setFullScreen") {
            EXPECT_EQ(native.calls().back().arguments, (Json{{"value", false}}));
        }
        // The state waits for the window's event.
        EXPECT_EQ(c->value(), WindowCaptionState{});
    }
    c->dispose();
}

TEST_F(CaptionControllerTest, NothingChangesAfterDispose) {
    // Holding one of the three answers keeps the first read suspended across the dispose below.
    native.hold("isMaximized");
    auto c = WindowCaptionController::create(window);
    *onTop = true;
    c->togglePin();  // its answers come after the dispose too
    c->dispose();
    // Lets the suspended read go on with maximized true. It still runs to its end, and set must
    // drop the result because the controller is disposed.
    native.release("isMaximized", engine::MethodResult::success(true));
    native.send("onEvent", event("maximize"));
    loop.runUntilIdle();
    EXPECT_EQ(c->value(), WindowCaptionState{});
    // Gone entirely: the window no longer calls it.
    c.reset();
    // An event sent with the controller released would reach a dead listener if dispose had left
    // it registered with the window.
    native.send("onEvent", event("enter-full-screen"));
    loop.runUntilIdle();
}

// ---- the views ----

class WindowHeaderViewTest : public testing::ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        engine::ensureGuiApplication();
        // Installed before any test presses close, because the exit path runs through this
        // notifier.
        c().notifier(systemActionProvider).setExitWatchdogFactory(executorExitWatchdog);
        for (const char* m : {"isMaximized", "isFullScreen"}) {
            native.answer(m, false);
        }
        keepOnTopFlag(native, onTop);
        c().notifier(viewSizeProvider).setState({1280, 880});
    }
    // Replacing the tree with an empty box removes the header, whose state then disposes its
    // controller and takes it off the window's listeners. This has to happen while the base
    // fixture is still up, so it comes before ActionTest::TearDown.
    void TearDown() override {
        tester.pumpView(make<engine::SizedBox>(0.0, 0.0));
        loop.runUntilIdle();
        ActionTest::TearDown();
    }

    // The first pump builds the header and starts the controller's read, the loop delivers the
    // answers, and the second pump rebuilds with them. Without the last two steps a test would see
    // the default state, with nothing pinned.
    void show(ViewPtr child, orlith::Brightness brightness = orlith::Brightness::light) {
        orlith::ThemeData::Options theme;
        theme.brightness = brightness;
        tester.pumpView(testing::withAppScopes(c(), std::move(child),
                                               {.theme = orlith::ThemeData::create(theme)}));
        loop.runUntilIdle();
        tester.pump();
    }

    // The order is that of the row: 0 pin, 1 minimize, 2 maximize or restore, 3 close. The
    // pointers lead into the views of the current build, so fetch them again after a press or a
    // pump.
    std::vector<const orlith::IconButton*> buttons() {
        std::vector<const orlith::IconButton*> out;
        for (engine::Element* e : tester.findByType<orlith::IconButton>()) {
            out.push_back(&static_cast<const orlith::IconButton&>(e->view()));
        }
        return out;
    }
    engine::Element* button(int i) { return tester.findByType<orlith::IconButton>().at(i); }
    // Runs the detached window calls to their end before the new frame, so a changed state is
    // already visible to the checks that follow.
    void press(int i) {
        tester.tap(button(i));
        loop.runUntilIdle();
        tester.pump();
    }

    // The header views reach the window through desktopWindow() and take no window as a parameter,
    // so this fake sits on the shared messenger instead of one owned by the fixture.
    engine::FakeNativeChannel native{engine::ChannelMessenger::instance(), "window"};
    std::shared_ptr<bool> onTop = std::make_shared<bool>(false);
    engine::ViewTester tester{{1280, 880}};
};

// Empty for a button whose icon is not a CaptionIcon, such as the pin, which uses an
// AnimatedGlyph.
std::optional<orlith::CaptionGlyph> captionGlyphOf(const orlith::IconButton& b) {
    if (auto* icon = dynamic_cast<const orlith::CaptionIcon*>(b.options.icon.get())) {
        return icon->glyph;
    }
    return std::nullopt;
}

TEST_F(WindowHeaderViewTest, TheActionsFollowTheWindowStateAndPressesReachTheWindow) {
    using G = orlith::CaptionGlyph;
    // The maximize button's glyph, tooltip and command are listed separately because they do not
    // change together: maximized and full screen share the restore glyph but differ in the other
    // two.
    struct Case {
        const char* name;
        std::vector<const char*> events;
        bool pin;
        QString pinTip;
        G maximizeGlyph;
        QString maximizeTip;
        std::string maximizeCall;
    } cases[] = {
        {"normal", {}, false, "Pin window", G::maximize, "Maximize", "maximize"},
        {"maximized", {"maximize"}, false, "Pin window", G::restore, "Restore down", "unmaximize"},
        {"full screen",
         {"enter-full-screen"},
         false,
         "Pin window",
         G::restore,
         "Exit full screen",
         "setFullScreen"},
        {"pinned", {}, true, "Unpin window", G::maximize, "Maximize", "maximize"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        *onTop = k.pin;
        // Both flags start out false for every case, so the first read brings only the pin and the
        // events below have to bring the rest.
        native.answer("isMaximized", false);
        native.answer("isFullScreen", false);
        // The fresh key makes each case a new element with a new state and controller. Without it
        // the header of the previous case would be kept, along with its flags.
        show(make<engine::Align>(engine::Alignment::topLeft(),
                                 make<WindowHeader>(engine::uniqueKey())));
        // The window reports the rest, and answers by it from then on.
        for (const char* e : k.events) {
            native.send("onEvent", event(e));
        }
        // These answers must agree with the events sent above, because a press on maximize asks
        // the window again. In the full screen case isFullScreen has to say true, or the press
        // would send another command than setFullScreen.
        native.answer("isMaximized", std::string(k.name) == "maximized");
        native.answer("isFullScreen", std::string(k.name) == "full screen");
        loop.runUntilIdle();
        tester.pump();
        std::vector<const orlith::IconButton*> b = buttons();
        // An assertion that stops the test, since the lines below index the list up to 3.
        ASSERT_EQ(b.size(), 4u);
        EXPECT_EQ(b[0]->options.tooltip, k.pinTip);
        auto* pin = dynamic_cast<const orlith::AnimatedGlyph*>(b[0]->options.icon.get());
        ASSERT_NE(pin, nullptr);
        EXPECT_EQ(pin->glyph, pinGlyph());
        EXPECT_EQ(pin->selected, k.pin);
        EXPECT_EQ(captionGlyphOf(*b[1]), G::minimize);
        EXPECT_EQ(b[1]->options.tooltip, QString("Minimize"));
        EXPECT_EQ(captionGlyphOf(*b[2]), k.maximizeGlyph);
        EXPECT_EQ(b[2]->options.tooltip, k.maximizeTip);
        EXPECT_EQ(captionGlyphOf(*b[3]), G::close);
        EXPECT_EQ(b[3]->options.tooltip, QString("Close"));

        // Sizes: a square pin, 46 by 32 for the rest, at the right edge.
        EXPECT_EQ(tester.globalRect(button(0)).size(), (engine::Size{32, 32}));
        EXPECT_EQ(tester.globalRect(button(2)).size(), getCaptionButtonSize());
        EXPECT_EQ(tester.globalRect(button(3)).right(), 1280);

        native.clearCalls();
        press(1);
        EXPECT_EQ(native.methods(), std::vector<std::string>{"minimize"});
        native.clearCalls();
        press(2);
        // Only the last call counts, as the controller's questions precede the command; minimize
        // above asks nothing and is compared as a whole list.
        EXPECT_EQ(native.methods().back(), k.maximizeCall);
        native.clearCalls();
        press(0);
        EXPECT_EQ(native.methods(),
                  (std::vector<std::string>{"isAlwaysOnTop", "setAlwaysOnTop", "isAlwaysOnTop"}));
        // The tooltip names what the next press does, so it is now the opposite of the case's own:
        // a window that began pinned offers "Pin window". The buttons are fetched again because
        // the press rebuilt them.
        EXPECT_EQ(buttons()[0]->options.tooltip, k.pin ? QString("Pin window") : "Unpin window");
    }
}

TEST_F(WindowHeaderViewTest, CloseHidesToTheTrayOrExitsByTheSetting) {
    show(make<WindowHeader>());
    press(3);
    EXPECT_EQ(shell.hides, 1);
    EXPECT_TRUE(shell.exits.empty());

    // The first press used the default setting, which hides the window. With minimizeOnExit off,
    // the same button has to take the exit path.
    c().notifier(appSettingProvider).update([](AppSettingProps p) {
        p.minimizeOnExit = false;
        return p;
    });
    press(3);
    // Virtual time moves on so that the steps of the exit can finish. By then exactly one exit
    // with code 0 is recorded, and the count of hides is still the 1 from the first press.
    loop.advance(base::Millis{3000});
    EXPECT_EQ(shell.hides, 1);
    EXPECT_EQ(shell.exits, std::vector<int>{0});
}

TEST_F(WindowHeaderViewTest, TheHoveredCloseCrossReadsOnTheErrorColourInBothThemes) {
    for (orlith::Brightness b : {orlith::Brightness::light, orlith::Brightness::dark}) {
        SCOPED_TRACE(b == orlith::Brightness::dark ? "dark" : "light");
        show(make<engine::Align>(engine::Alignment::topLeft(),
                                 make<WindowHeader>(engine::uniqueKey())),
             b);
        const engine::Rect close = tester.globalRect(button(3));
        tester.hover(close.center());
        // Waits for the hover change to come to rest, so the pixels below are not taken from a
        // colour halfway.
        tester.pumpAndSettle();
        const QImage frame = tester.render();
        // Rectangles are in logical units and the image in device pixels, so each coordinate is
        // multiplied by this ratio before it is used.
        const double dpr = frame.devicePixelRatio();
        // Both samples lie 3 units below the top, clear of the glyphs. The close button spans 1234
        // to 1280, so the fill is read at 1237 and the bar at 1194, which is inside the unhovered
        // maximize button (1188 to 1234).
        const QColor fill = frame.pixelColor(int((close.left() + 3) * dpr), int(3 * dpr));
        const QColor bar = frame.pixelColor(int((close.left() - 40) * dpr), int(3 * dpr));
        // If the button did not take its hover colour the rest would measure the wrong background,
        // so the test stops here.
        ASSERT_GT(testing::contrastRatio(fill, bar), 1.2);  // it is hot
        // Every pixel of the cross, not just its centre line, stands out from the fill.
        int cross = 0, faint = 0;
        for (int y = int(close.top() * dpr); y < int(close.bottom() * dpr); ++y) {
            for (int x = int(close.left() * dpr); x < int(close.right() * dpr); ++x) {
                const double c = testing::contrastRatio(frame.pixelColor(x, y), fill);
                // A pixel belongs to the cross when it differs from the fill by more than 1.2, the
                // same threshold as above. It is also faint when it stays below 4.5.
                if (c > 1.2) {
                    ++cross;
                    faint += c < 4.5;
                }
            }
        }
        // Needed before the next check, which would pass with no cross drawn at all, since 0 faint
        // of 0 is within the limit.
        EXPECT_GE(cross, int(10 * dpr));
        // Up to a tenth may be faint, which leaves room for soft edge pixels: with 45 cross
        // pixels, 4 are allowed.
        EXPECT_LE(faint, cross / 10) << faint << " of " << cross;
        // Row 100 lies below the 32 high header, so the next theme starts with no button hovered.
        tester.hover(engine::Offset(10, 100));
    }
}

TEST_F(WindowHeaderViewTest, TheBarIsClearUnderBlurExceptInThePhoneLayout) {
    // The last case sets a blur at width 500 and expects none on the bar, so the layout decides
    // before the blur setting does.
    struct Case {
        double width;
        std::optional<double> blur;
        std::optional<double> opacity;
    } cases[] = {{1280, 0.5, 0.5}, {1280, std::nullopt, std::nullopt}, {500, 0.5, std::nullopt}};
    for (const Case& k : cases) {
        c().notifier(viewSizeProvider).setState({k.width, 880});
        c().notifier(windowBlurProvider).setState(k.blur);
        show(make<WindowHeader>());
        auto bars = tester.findByType<WindowHeaderBar>();
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(static_cast<const WindowHeaderBar&>(bars[0]->view()).blurOpacity, k.opacity)
            << k.width;
    }
    const orlith::ColorSchemePtr scheme =
        orlith::ThemeData::defaultColorScheme(orlith::Brightness::dark);
    // Checks the colour choice without a tree: an opacity of 0.5 clears the surface and becomes
    // the alpha of the chrome, and no opacity leaves both as the scheme gives them.
    auto clear = WindowHeaderBar::colorsOf(*scheme, 0.5);
    EXPECT_EQ(clear.surface, orlith::colors::transparent);
    EXPECT_FLOAT_EQ(clear.chrome.a(), 0.5f);
    auto opaque = WindowHeaderBar::colorsOf(*scheme, std::nullopt);
    EXPECT_EQ(opaque.surface, scheme->surface);
    EXPECT_EQ(opaque.chrome, orlith::ChromeSurfaceExt::chromeSurface(*scheme));
}

TEST_F(WindowHeaderViewTest, TheContentStartsBelowTheHeaderAndPopupsHaveAHost) {
    auto content = engine::uniqueKey();
    engine::OverlayState* host = nullptr;
    show(make<WindowHeaderContainer>(make<engine::Builder>(
        [&](engine::BuildContext& context) -> ViewPtr {
            // The lookup starts from inside the content, so it finds the overlay that the header
            // layout puts around it. host stays null if the content is never built.
            host = engine::Overlay::of(context);
            return make<engine::SizedBox>(std::nullopt, std::nullopt);
        },
        content)));
    const engine::Rect body = tester.globalRect(tester.find(tester.findByKey(content)));
    // The content starts right under the header and takes what is left, 880 - 32 = 848.
    EXPECT_EQ(body.top(), 32);
    EXPECT_EQ(body.height(), 880 - 32);
    const engine::Rect bar = tester.globalRect(tester.findByType<WindowHeaderBar>().at(0));
    EXPECT_EQ(bar, engine::Rect(0, 0, 1280, 32));
    EXPECT_NE(host, nullptr);
}

}  // namespace
}  // namespace velquin
