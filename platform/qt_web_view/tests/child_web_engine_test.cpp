// The program's web engine: views in a real web view program against the operator double over
// HTTPS on loopback, on a private Xvfb (every test is skipped with the reason when none can
// start). The test's own process never maps Chromium.

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/qt_executor.h"
#include "base/testing/scoped_temp_dir.h"
#include "platform/qt_web_view/child_web_engine.h"
#include "platform/qt_web_view/testing/chat_page.h"
#include "platform/qt_web_view/testing/display.h"
#include "platform/qt_web_view/testing/processes.h"
#include "platform/qt_web_view/testing/watch.h"
#include "tools/fake-operator/account_routes.h"
#include "tools/fake-operator/operator.h"

namespace platform {
namespace {

velquin::fake::FakeOperator* gOperator = nullptr;
std::string gNoDisplay;

using testing::awaitTask;
using testing::waitUntil;

std::vector<int> engineProcesses() {
    return testing::webViewProcessesBelow(static_cast<int>(::getpid()));
}

bool mapsChromium() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("libQt6WebEngineCore") != std::string::npos)
            return true;
    return false;
}

// The windows the X server holds below `window` (any program's).
int nativeChildren(const QWindow& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return -1;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(
        x11->connection(), xcb_query_tree(x11->connection(), xcb_window_t(window.winId())),
        nullptr);
    if (!tree)
        return -1;
    const int n = xcb_query_tree_children_length(tree);
    std::free(tree);
    return n;
}

class ChildWebEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gNoDisplay.empty())
            GTEST_SKIP() << gNoDisplay;
        window.resize(900, 700);
        window.create();
        engine = makeChildWebEngine(&window, options, VELQUIN_WEB_VIEW_PROGRAM);
    }

    // A view recording into `seen`, and into `stoppedAt` the address of each load that ends.
    std::unique_ptr<WebViewController> openView(WebEnvironment& environment,
                                                testing::SeenEvents& seen,
                                                std::vector<QUrl>* stoppedAt = nullptr) {
        WebViewOptions o;
        o.origin = origin;
        o.events = testing::recordInto(seen);
        auto made = std::make_shared<WebViewController*>(nullptr);
        if (stoppedAt)
            o.events.loadStopped = [this, &seen, stoppedAt, made] {
                ++seen.stopped;
                stoppedAt->push_back(*made ? address(**made) : QUrl());
            };
        auto view = awaitTask(environment.createView(o));
        *made = view.get();
        view->place(QRectF(0, 0, 900, 700), false);
        return view;
    }

    void load(WebViewController& view, const std::string& html) {
        awaitTask(view.loadDocument(QByteArray::fromStdString(html), origin));
    }

    bool canGoBack(WebViewController& view) { return awaitTask(view.canGoBack()); }
    QUrl address(WebViewController& view) {
        return awaitTask(view.currentAddress()).value_or(QUrl());
    }

    base::QtExecutor executor;
    base::ScopedTempDir dir{"velquin-child-web-engine"};
    QUrl origin{QString::fromStdString(gOperator->origin("support") + "/")};
    QtWebEngineOptions options{gOperator->resolveEntries(), gOperator->caPem(), true};
    QWindow window;
    std::shared_ptr<WebEngine> engine;
};

// The chat loads in the program, whose events and navigation state reach the view here; once
// the last view and environment are gone, the program and every engine process end, its
// window under ours goes with them and no window of it stays here, and the test's own process
// never held Chromium.
TEST_F(ChildWebEngineTest, TheChatRunsInAProgramThatEndsWithTheLastView) {
    const qsizetype windowsBefore = QGuiApplication::allWindows().size();
    ASSERT_TRUE(engine->availableVersion());
    EXPECT_TRUE(engine->availableVersion()->startsWith("Qt WebEngine 6"));
    auto environment = awaitTask(engine->createEnvironment(dir / "support-chat-webview", false));
    testing::SeenEvents seen;
    std::vector<QUrl> stoppedAt;
    auto view = openView(*environment, seen, &stoppedAt);
    load(*view, testing::guestChatPage(*gOperator));
    ASSERT_TRUE(waitUntil([&] { return seen.stopped > 0; }));
    EXPECT_TRUE(seen.httpErrors.empty());
    EXPECT_TRUE(seen.loadErrors.empty());
    EXPECT_FALSE(canGoBack(*view));
    EXPECT_EQ(address(*view), origin);
    // The chat's other-origin frame came over the double's HTTPS, its test CA trusted there.
    EXPECT_TRUE(waitUntil([] {
        const auto requests = gOperator->requests();
        return std::find(requests.begin(), requests.end(), "www GET /embed") != requests.end();
    }));
    EXPECT_TRUE(engine->availableVersion()->contains("Chromium"));

    // A navigation inside the origin gives history, Back the document again (which then stays).
    load(*view,
         "<html><body><script>if (!sessionStorage.seen) { sessionStorage.seen = 1; "
         "location.href = '/faq'; }</script></body></html>");
    ASSERT_TRUE(waitUntil([&] { return stoppedAt.back().path() == "/faq"; }));
    EXPECT_TRUE(canGoBack(*view));
    view->goBack();
    EXPECT_TRUE(waitUntil([&] { return address(*view) == origin && !canGoBack(*view); }));
    // A missing main document reports its status.
    load(*view, "<html><body><script>location.href = '/missing';</script></body></html>");
    ASSERT_TRUE(waitUntil([&] { return !seen.httpErrors.empty(); }));
    EXPECT_EQ(seen.httpErrors.front(), 404);

    const std::vector<int> running = engineProcesses();
    ASSERT_GE(running.size(), 2u) << "the program and the engine's own processes";
    view->place(QRectF(0, 0, 900, 700), true);
    EXPECT_TRUE(waitUntil([&] { return nativeChildren(window) > 0; }))
        << "the view's window lies in ours";
    std::vector<int> pidfds;
    for (int pid : running)
        if (const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); fd >= 0)
            pidfds.push_back(fd);
    EXPECT_FALSE(mapsChromium());

    view.reset();
    environment.reset();
    int left = 0;
    for (int fd : pidfds) {
        pollfd ended{fd, POLLIN, 0};
        if (!waitUntil([&] { return ::poll(&ended, 1, 0) > 0; })) {
            ++left;
            ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
        }
        ::close(fd);
    }
    EXPECT_EQ(left, 0) << "of " << pidfds.size() << " engine processes";
    EXPECT_TRUE(waitUntil([] { return engineProcesses().empty(); }));
    EXPECT_TRUE(waitUntil([&] { return nativeChildren(window) == 0; }));
    EXPECT_EQ(QGuiApplication::allWindows().size(), windowsBefore);
}

// A program that dies takes its views' pages with it: they say so, and a new view from the
// same environment starts the program again.
TEST_F(ChildWebEngineTest, AViewOutlivesItsProgramAndANewOneStartsItAgain) {
    auto environment = awaitTask(engine->createEnvironment(dir / "chat", true));
    testing::SeenEvents seen;
    auto view = openView(*environment, seen);
    load(*view, "<html><body>hello</body></html>");
    ASSERT_TRUE(waitUntil([&] { return seen.stopped > 0; }));
    const std::vector<int> first = engineProcesses();
    ASSERT_FALSE(first.empty());
    ::kill(first.front(), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !seen.loadErrors.empty(); }));
    EXPECT_EQ(seen.loadErrors.front(), "ProcessFailed");
    try {
        load(*view, "<html><body>again</body></html>");
        ADD_FAILURE() << "a view of an ended program loaded";
    } catch (const WebViewError& e) {
        EXPECT_EQ(e.code(), "ProcessFailed");
    }

    testing::SeenEvents again;
    auto next = openView(*environment, again);
    load(*next, "<html><body>again</body></html>");
    ASSERT_TRUE(waitUntil([&] { return again.stopped > 0; }));
    EXPECT_TRUE(again.loadErrors.empty());
    const std::vector<int> second = engineProcesses();
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second.front(), first.front());
}

// Without the program there is no engine: no version, and an environment fails as the
// runtime missing.
TEST_F(ChildWebEngineTest, AMissingProgramIsAMissingRuntime) {
    auto missing = makeChildWebEngine(&window, options, dir / "VelquinWebView");
    EXPECT_EQ(missing->availableVersion(), std::nullopt);
    try {
        awaitTask(missing->createEnvironment(dir / "chat", true));
        ADD_FAILURE() << "a missing program made an environment";
    } catch (const WebViewError& e) {
        EXPECT_EQ(e.code(), "RuntimeUnavailable");
    }
}

}  // namespace
}  // namespace platform

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    velquin::fake::FakeOperator op{velquin::fake::OperatorOptions{}};
    velquin::fake::FakeAccounts accounts{op};
    platform::gOperator = &op;
    const platform::testing::PrivateDisplay display;
    if (!display.failure().empty()) {
        platform::gNoDisplay = display.failure() + ": the web engine needs a display";
        return RUN_ALL_TESTS();
    }
    int code = 0;
    {
        QGuiApplication app(argc, argv);
        code = RUN_ALL_TESTS();
    }
    return code;
}
