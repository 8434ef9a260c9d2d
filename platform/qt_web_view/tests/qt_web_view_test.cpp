// The Qt WebEngine views against the operator double's chat page over real HTTPS on loopback.
// Chromium needs a display: main() starts a private Xvfb, and every test is skipped with the
// reason when none can start.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWindow>
#include <filesystem>
#include <sstream>
#include <string>

#include "base/ended_processes.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "platform/qt_web_view/qt_web_view.h"
#include "platform/qt_web_view/testing/chat_page.h"
#include "platform/qt_web_view/testing/display.h"
#include "platform/qt_web_view/testing/processes.h"
#include "platform/qt_web_view/testing/watch.h"
#include "tools/fake-operator/account_routes.h"
#include "tools/fake-operator/operator.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

velquin::fake::FakeOperator* gOperator = nullptr;
std::string gNoDisplay;

using testing::waitUntil;

class QtWebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gNoDisplay.empty())
            GTEST_SKIP() << gNoDisplay;
        // Nothing is shown: a shown widget wakes Qt's accessibility bridge, which looks for a
        // session bus; the engine loads and runs the document the same while hidden.
        window.resize(900, 700);
        engine = makeQtWebEngine(&window, {{}, gOperator->caPem(), true});
        base::VirtualLoop loop;
        environment = loop.run(engine->createEnvironment(dir / "support-chat-webview", false));
        WebViewOptions options;
        options.origin = origin;
        options.events = testing::recordInto(seen);
        view = loop.run(environment->createView(options));
        view->place(QRectF(0, 0, 900, 700), false);
    }
    void TearDown() override {
        view.reset();
        environment.reset();
        engine.reset();
    }

    QString script(const QString& code) {
        QVariant result;
        bool done = false;
        evaluate(code, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; })) << code.toStdString();
        return result.toString();
    }
    // Runs `code` in the view's main frame (the page is the view's only QWebEnginePage).
    void evaluate(const QString& code, std::function<void(const QVariant&)> then);

    void loadChat() {
        base::VirtualLoop loop;
        loop.run(view->loadDocument(QByteArray::fromStdString(testing::guestChatPage(*gOperator)),
                                    origin));
        ASSERT_TRUE(waitUntil([&] { return seen.stopped > 0; }));
    }
    bool canGoBack() {
        base::VirtualLoop loop;
        return loop.run(view->canGoBack());
    }
    QUrl address() {
        base::VirtualLoop loop;
        return loop.run(view->currentAddress()).value_or(QUrl());
    }

    base::ScopedTempDir dir{"velquin-qt-web-view"};
    QUrl origin{QString::fromStdString(gOperator->origin("support") + "/")};
    QWindow window;
    std::shared_ptr<WebEngine> engine;
    std::shared_ptr<WebEnvironment> environment;
    std::unique_ptr<WebViewController> view;
    testing::SeenEvents seen;
};

void QtWebViewTest::evaluate(const QString& code, std::function<void(const QVariant&)> then) {
    evaluateInView(*view, code, std::move(then));
}

TEST_F(QtWebViewTest, TheChatRunsUnderTheSupportOriginAndStaysThere) {
    loadChat();
    EXPECT_EQ(script(QStringLiteral("location.origin")) + "/", origin.toString());
    EXPECT_EQ(script(QStringLiteral("document.title")), QStringLiteral("Velquin live chat"));
    EXPECT_EQ(script(QStringLiteral("document.querySelector('meta[name=referrer]').content")),
              QStringLiteral("no-referrer"));
    EXPECT_FALSE(canGoBack());

    // window.open is refused; a link to another origin opens nothing; a link within the origin
    // opens in the view and gives it history.
    EXPECT_EQ(script(QStringLiteral("String(window.open('/faq') === null)")),
              QStringLiteral("true"));
    script(QStringLiteral("document.getElementById('other').click(); 'ok'"));
    script(QStringLiteral("document.getElementById('faq').click(); 'ok'"));
    ASSERT_TRUE(waitUntil([&] { return address().path() == QLatin1String("/faq"); }));
    ASSERT_TRUE(waitUntil([&] { return script(QStringLiteral("document.title")) == "FAQ"; }));
    EXPECT_TRUE(canGoBack());
    EXPECT_TRUE(seen.httpErrors.empty());
    EXPECT_TRUE(seen.loadErrors.empty());
    // The other-origin https frame came from the double's website (its test CA trusted here).
    const auto requests = gOperator->requests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), "www GET /embed"), requests.end());
    EXPECT_EQ(std::find(requests.begin(), requests.end(), "www GET /"), requests.end());

    // Back returns to the chat document, not to the server's page at the origin.
    view->goBack();
    ASSERT_TRUE(waitUntil([&] { return address() == origin; }));
    ASSERT_TRUE(
        waitUntil([&] { return script(QStringLiteral("document.title")) == "Velquin live chat"; }));
    EXPECT_TRUE(waitUntil([&] { return !canGoBack(); }));  // the document is the root again

    // A missing main document reports its status.
    script(QStringLiteral("document.getElementById('missing').click(); 'ok'"));
    ASSERT_TRUE(waitUntil([&] { return !seen.httpErrors.empty(); }));
    EXPECT_EQ(seen.httpErrors.front(), 404);
}

// The program side of the test below: a client that shows a page, says which processes the
// engine started for it, and waits to be killed.
int playKilledClient(int argc, char** argv) {
    QApplication app(argc, argv);
    QWindow window;
    window.resize(400, 300);
    auto engine = makeQtWebEngine(&window, {{}, gOperator->caPem(), true});
    base::ScopedTempDir dir{"velquin-killed-client"};
    base::VirtualLoop loop;
    auto environment = loop.run(engine->createEnvironment(dir.path() / "chat", false));
    int stopped = 0;
    WebViewOptions options;
    options.origin = QUrl(QString::fromStdString(gOperator->origin("support") + "/"));
    options.events.loadStopped = [&] { ++stopped; };
    auto view = loop.run(environment->createView(options));
    view->place(QRectF(0, 0, 400, 300), false);
    loop.run(view->loadDocument("<html><body>hello</body></html>", options.origin));
    if (!waitUntil([&] { return stopped > 0; }, 60000))
        return 2;
    std::string line;
    for (int pid : testing::descendantsOf(::getpid()))
        line += std::to_string(pid) + " ";
    line += "\n";
    (void)!::write(STDOUT_FILENO, line.data(), line.size());
    for (;;)
        ::pause();
}

// The engine's own processes (renderer, zygote, GPU) end with the program that started them,
// even when it is killed and never gets to stop them.
TEST(QtWebEngineLifetime, ItsProcessesEndWithAClientKilledMidRun) {
    if (!gNoDisplay.empty())
        GTEST_SKIP() << gNoDisplay;
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string mode = "--play-killed-client";
    char* args[] = {self.data(), mode.data(), nullptr};
    pid_t client = 0;
    ASSERT_EQ(::posix_spawn(&client, self.c_str(), &actions, nullptr, args, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    std::string said;
    pollfd readable{out[0], POLLIN, 0};
    while (said.find('\n') == std::string::npos && ::poll(&readable, 1, 90000) > 0) {
        char chunk[512];
        const ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        said.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    std::vector<int> pidfds;
    std::istringstream pids(said);
    for (int pid; pids >> pid;) {
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0)
            pidfds.push_back(fd);
    }
    ::kill(client, SIGKILL);
    int status = 0;
    ::waitpid(client, &status, 0);
    // Killed, the client left its folder.
    base::removeLeftByEndedProcesses(fs::temp_directory_path(), "velquin-killed-client-", 2);
    ASSERT_FALSE(pidfds.empty()) << "the client reported no engine process: " << said;

    int survivors = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int fd : pidfds) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ended{fd, POLLIN, 0};
        if (::poll(&ended, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) {
            ++survivors;
            ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
        }
        ::close(fd);
    }
    EXPECT_EQ(survivors, 0) << "of " << pidfds.size() << " engine processes";
}

}  // namespace
}  // namespace platform

// Chromium frees some objects through a base pointer with a smaller size than it allocated.
// Its start-up allocations come through frames that the fast unwinder cannot follow: their
// traces end before Chromium's own code and miss its leak suppression, so the full one runs.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0:fast_unwind_on_malloc=0";
}

int main(int argc, char** argv) {
    const bool killedClient = argc > 1 && std::string(argv[1]) == "--play-killed-client";
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    velquin::fake::FakeOperator op{velquin::fake::OperatorOptions{}};
    velquin::fake::FakeAccounts accounts{op};
    platform::gOperator = &op;
    if (killedClient) {
        // On the display the test started for it.
        platform::prepareQtWebEngine({op.resolveEntries(), op.caPem(), true});
        return platform::playKilledClient(argc, argv);
    }

    const platform::testing::PrivateDisplay display;
    if (!display.failure().empty()) {
        platform::gNoDisplay = display.failure() + ": the web engine needs a display";
        return RUN_ALL_TESTS();
    }
    platform::prepareQtWebEngine({op.resolveEntries(), op.caPem(), true});
    int code = 0;
    {
        QApplication app(argc, argv);
        code = RUN_ALL_TESTS();
    }
    return code;
}
