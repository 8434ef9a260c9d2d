// The live chat in the real browser engine (Qt WebEngine) against the operator double over
// HTTPS on loopback, on a private Xvfb:
//   - in this process, a fresh view over a warm profile (its environment made and used once
//     before) until the chat document has loaded;
//   - in the web view program, as the app opens it: the program ends with the last view, so
//     every opening starts it; from asking for the environment until the chat has loaded (its
//     profile folder kept from the openings before), and from closing the view until the
//     program and Chromium's processes are gone (end_ms).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QWindow>
#include <chrono>

#include "base/qt_executor.h"
#include "base/testing/scoped_temp_dir.h"
#include "platform/qt_web_view/child_web_engine.h"
#include "platform/qt_web_view/qt_web_view.h"
#include "platform/qt_web_view/testing/chat_page.h"
#include "platform/qt_web_view/testing/display.h"
#include "platform/qt_web_view/testing/processes.h"
#include "platform/qt_web_view/testing/watch.h"
#include "tools/fake-operator/account_routes.h"

namespace {

using platform::testing::awaitTask;
using platform::testing::waitUntil;

velquin::fake::FakeOperator* gOperator = nullptr;

struct Chat {
    QByteArray html;
    QUrl origin;
};

Chat chat() {
    return {QByteArray::fromStdString(platform::testing::guestChatPage(*gOperator)),
            QUrl(QString::fromStdString(gOperator->origin("support") + "/"))};
}

// Opens a view in `environment`, loads the chat and waits for load-stopped; none on a failure
// or a timeout.
std::unique_ptr<platform::WebViewController> openChat(platform::WebEnvironment& environment,
                                                      const QWindow& window, const Chat& chat) {
    bool stopped = false;
    bool failed = false;
    platform::WebViewOptions options;
    options.origin = chat.origin;
    options.events.loadStopped = [&] { stopped = true; };
    options.events.loadError = [&](QString) { failed = true; };
    options.events.httpError = [&](int) { failed = true; };
    std::unique_ptr<platform::WebViewController> view =
        awaitTask(environment.createView(std::move(options)));
    view->place(QRectF(0, 0, window.width(), window.height()), true);
    awaitTask(view->loadDocument(chat.html, chat.origin));
    if (!waitUntil([&] { return stopped || failed; }, 30000) || failed)
        return nullptr;
    return view;
}

void BM_OpenChatWarmProfile(benchmark::State& state) {
    const base::ScopedTempDir dir("velquin-web-view-bench");
    QWindow window;
    window.resize(1280, 880);
    window.show();
    auto engine = platform::makeQtWebEngine(&window, {{}, gOperator->caPem(), true});
    auto environment = awaitTask(engine->createEnvironment(dir / "support-chat-webview", false));
    const Chat page = chat();
    // Warms the profile: its folder, the engine's processes, the double's TLS session.
    if (!openChat(*environment, window, page)) {
        state.SkipWithError("the chat did not load");
        return;
    }
    for (auto _ : state) {
        if (!openChat(*environment, window, page)) {
            state.SkipWithError("the chat did not load");
            break;
        }
    }
}
BENCHMARK(BM_OpenChatWarmProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenChatInNewProgram(benchmark::State& state) {
    const base::ScopedTempDir dir("velquin-web-view-program-bench");
    QWindow window;
    window.resize(1280, 880);
    window.show();
    auto engine = platform::makeChildWebEngine(
        &window, {gOperator->resolveEntries(), gOperator->caPem(), true}, VELQUIN_WEB_VIEW_PROGRAM);
    const Chat page = chat();
    double endMs = 0;
    for (auto _ : state) {
        auto environment =
            awaitTask(engine->createEnvironment(dir / "support-chat-webview", false));
        std::unique_ptr<platform::WebViewController> view = openChat(*environment, window, page);
        if (!view) {
            state.SkipWithError("the chat did not load");
            break;
        }
        state.PauseTiming();
        const auto closed = std::chrono::steady_clock::now();
        view.reset();
        environment.reset();
        if (!waitUntil(
                [] { return platform::testing::webViewProcessesBelow(::getpid()).empty(); })) {
            state.SkipWithError("the program did not end");
            break;
        }
        endMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - closed)
                .count();
        state.ResumeTiming();
    }
    state.counters["end_ms"] = benchmark::Counter(endMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenChatInNewProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    velquin::fake::FakeOperator op{velquin::fake::OperatorOptions{}};
    velquin::fake::FakeAccounts accounts{op};
    gOperator = &op;
    const platform::testing::PrivateDisplay display;
    if (!display.failure().empty()) {
        std::fprintf(stderr, "%s: the web engine needs a display\n", display.failure().c_str());
        return 1;
    }
    platform::prepareQtWebEngine({op.resolveEntries(), op.caPem(), true});
    QApplication app(argc, argv);
    base::QtExecutor executor;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
