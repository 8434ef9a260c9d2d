// The start-up failure page in the real window under Xvfb, with the host's native halves, driven
// through the X server (xdotool) as a user would: Tab moves focus, Copy shows its notice, Clear
// data asks first, Exit ends the app.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_data.h"
#include "app/bootstrap.h"
#include "app/common/util/path.h"
#include "app/main.h"
#include "app/startup_joins.h"
#include "base/log.h"
#include "base/qt_executor.h"
#include "base/testing/scoped_temp_dir.h"
#include "engine/embedding/window_host.h"
#include "engine/focus/focus_manager.h"
#include "engine/rendering/box.h"
#include "engine/services/method_channel.h"
#include "engine/views/basic.h"
#include "host/native_plugins.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/selectable_text.h"
#include "platform/plugins/tests/desktop_session.h"
#include "platform/secure_storage.h"

namespace {

using platform::testing::pumpUntil;

// Puts the view that start-up hands to runApp into the test's window. It holds only a reference,
// so the window has to outlive it.
class WindowAppHost final : public velquin::AppHost {
public:
    explicit WindowAppHost(engine::WindowHost& window) : window_(window) {}
    void runApp(engine::ViewPtr root) override { window_.setRootView(std::move(root)); }

private:
    engine::WindowHost& window_;
};

// Collects the matching elements in tree order, a parent before its children; the list is empty
// while the window has no root element.
std::vector<engine::Element*> findAll(engine::WindowHost& window,
                                      const std::function<bool(engine::Element&)>& match) {
    std::vector<engine::Element*> out;
    std::function<void(engine::Element&)> walk = [&](engine::Element& e) {
        if (match(e))
            out.push_back(&e);
        e.visitChildren(walk);
    };
    if (engine::Element* root = window.host().rootElement())
        walk(*root);
    return out;
}

// The first element in tree order whose view has an equal string key, or null if there is none.
// screenCentre does not check for null, so a caller has to know the element is there.
engine::Element* byKey(engine::WindowHost& window, const char* key) {
    const engine::KeyPtr wanted =
        std::make_shared<engine::ValueKey<QString>>(QString::fromLatin1(key));
    auto found = findAll(
        window, [&](engine::Element& e) { return engine::keysEqual(e.view().key(), wanted); });
    return found.empty() ? nullptr : found.front();
}

// Text views showing `text` (or a dialog's selectable message), their opacity as painted (the
// product of the fades above them).
double shownOpacity(engine::WindowHost& window, const QString& text) {
    // Stays at -1 when no view shows the text, which sets a missing text apart from one faded out
    // to 0.
    double best = -1;
    for (engine::Element* e : findAll(window, [&](engine::Element& el) {
             if (const auto* t = dynamic_cast<const engine::RichText*>(&el.view()))
                 return t->config.text.toPlainText() == text;
             const auto* s = dynamic_cast<const orlith::SelectableText*>(&el.view());
             return s && s->options.span && s->options.span->toPlainText() == text;
         })) {
        // Fades nest, so they multiply on the way up to the root: 0.5 inside 0.8 gives 0.4. With
        // several matches the most visible one counts.
        double opacity = 1;
        for (engine::Element* up = e; up; up = up->parent()) {
            if (const auto* f = dynamic_cast<const engine::FadeTransition*>(&up->view()))
                opacity *= f->opacity->value();
            if (const auto* g = dynamic_cast<const orlith::LiquidGlassFade*>(&up->view()))
                opacity *= g->opacity->value();
        }
        best = std::max(best, opacity);
    }
    return best;
}

// The centre of an element's box on the screen, in device pixels.
QPoint screenCentre(engine::WindowHost& window, engine::Element* e) {
    auto* box = dynamic_cast<engine::RenderBox*>(e->findRenderObject());
    // The centre in the box's own coordinates, carried to the window's: an unscaled 100 by 40 box
    // at (20, 30) gives (70, 50). mapToGlobal then turns that into a place on the screen.
    const engine::Offset c =
        box->localToGlobal(engine::Offset(box->size().width() / 2, box->size().height() / 2));
    return window.mapToGlobal(QPoint(int(c.x()), int(c.y())));
}

// Waits for the tool to end. ASSERT_EQ leaves only this function, so a failed call marks the test
// failed while the caller's next steps still run.
void xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
        << args.join(' ').toStdString();
}

void clickAt(QPoint at) {
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    // The condition never holds, so this pumps for the full 150 ms, giving the window time to take
    // in the pointer's move before the button goes down.
    pumpUntil([] { return false; }, std::chrono::milliseconds(150));
    xdotool({"click", "1"});
}

TEST(InitFailureWindow, ThePageTakesPointerAndKeysInTheRealWindow) {
    platform::testing::desktopApp({.sessionBus = false});
    base::QtExecutor executor;
    base::RecordingLogSink logs;
    base::ScopedTempDir home{"velquin-init-failure-window"};
    velquin::AppPath::supportDirectory =
        [path = home.path()]() -> base::Task<std::filesystem::path> { co_return path; };
    velquin::appPath().rebind();
    velquin::startupJoins().useSecureStorage(std::make_shared<platform::InMemorySecureStorage>());
    std::vector<int> exits;
    velquin::BootstrapServices services = velquin::BootstrapServices::defaults();
    // Records the code instead of ending the process, which would take the test with it. The list
    // is captured by reference, so it is declared before the services and the bootstrap that hold
    // the callback.
    services.exitProcess = [&](int code) { exits.push_back(code); };
    velquin::Bootstrap bootstrap(std::move(services));
    velquin::setBootstrapForTesting(&bootstrap);

    engine::WindowHost window(engine::Size(1280, 720));
    window.create();
    velquin::host::NativePlugins plugins =
        velquin::host::registerPlugins(engine::ChannelMessenger::instance(), window, {}, nullptr);
    WindowAppHost host(window);
    // A named configuration that does not exist: start-up fails before the app exists.
    velquin::main({"--platform-config", (home.path() / "missing.json").string()}, host);
    // An assertion that stops the test, because the clicks below dereference elements found by
    // key.
    ASSERT_TRUE(
        pumpUntil([&] { return window.isExposed() && byKey(window, "init-error-exit") != nullptr; },
                  std::chrono::milliseconds(20000)));
    pumpUntil([] { return false; }, std::chrono::milliseconds(500));

    // Tab puts the keyboard focus on the page.
    xdotool({"key", "--window", QString::number(window.winId()), "Tab"});
    EXPECT_TRUE(pumpUntil([&] { return window.focusManager().primaryFocus() != nullptr; }));

    // Copy: its notice fades in.
    clickAt(screenCentre(window, byKey(window, "init-error-copy")));
    const QString copied = QStringLiteral("Copied successfully");
    // A text not yet in the tree gives -1, so the wait covers both its appearance and its fade.
    EXPECT_TRUE(pumpUntil([&] { return shownOpacity(window, copied) > 0.99; }))
        << shownOpacity(window, copied);

    // Clear data asks first; Cancel leaves everything.
    clickAt(screenCentre(window, byKey(window, "init-error-clear")));
    const QString ask = QStringLiteral(
        "This deletes all profiles, settings, and local data, then closes the app. Open it again "
        "to start fresh.");
    EXPECT_TRUE(pumpUntil([&] { return shownOpacity(window, ask) > 0.99; }))
        << shownOpacity(window, ask);
    xdotool({"key", "--window", QString::number(window.winId()), "Escape"});
    // Below 0 means the text has left the tree; a dialog merely faded to 0 would not pass.
    EXPECT_TRUE(pumpUntil([&] { return shownOpacity(window, ask) < 0; }));

    // Exit ends the app.
    clickAt(screenCentre(window, byKey(window, "init-error-exit")));
    EXPECT_TRUE(pumpUntil([&] { return !exits.empty(); })) << "Exit did nothing";
    // Exactly one exit, with code 0: a second call would make the list {0, 0} and fail.
    EXPECT_EQ(exits, (std::vector<int>{0}));

    // Swaps the page for a bare box and pumps once more while the bootstrap and the window still
    // exist, so the page goes before they do.
    window.setRootView(engine::make<engine::SizedBox>(1.0, 1.0));
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    // The bootstrap is a local, so the global pointer to it is dropped before the test returns.
    velquin::setBootstrapForTesting(nullptr);
    base::setUncaughtErrorHandler({});
}

}  // namespace
