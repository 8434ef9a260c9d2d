// The live chat in the web view program against the operator double over HTTPS on loopback, on
// a private Xvfb. The program ends with the last view, so every opening of the chat starts it:
// the time from asking for the environment until the chat document has loaded (its profile
// folder kept from the openings before), and the time from closing the view until the program
// and Chromium's processes are gone (end_ms).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QWindow>
#include <chrono>

#include "base/qt_executor.h"
#include "base/testing/scoped_temp_dir.h"
#include "platform/qt_web_view/child_web_engine.h"
#include "platform/qt_web_view/testing/chat_page.h"
#include "platform/qt_web_view/testing/display.h"
#include "platform/qt_web_view/testing/processes.h"
#include "platform/qt_web_view/testing/wait.h"
#include "tools/fake-operator/account_routes.h"

namespace {

using platform::testing::awaitTask;
using platform::testing::waitUntil;

velquin::fake::FakeOperator* gOperator = nullptr;

// Opens the chat in a new program and waits for load-stopped; false on a failure or timeout.
bool openChat(platform::WebEngine& engine, const std::filesystem::path& folder,
              const QByteArray& html, const QUrl& origin,
              std::shared_ptr<platform::WebEnvironment>& environment,
              std::unique_ptr<platform::WebViewController>& view) {
    bool stopped = false;
    bool failed = false;
    platform::WebViewOptions options;
    options.origin = origin;
    options.events.loadStopped = [&] { stopped = true; };
    options.events.loadError = [&](QString) { failed = true; };
    options.events.httpError = [&](int) { failed = true; };
    environment = awaitTask(engine.createEnvironment(folder, false));
    view = awaitTask(environment->createView(std::move(options)));
    view->place(QRectF(0, 0, 1280, 880), true);
    awaitTask(view->loadDocument(html, origin));
    return waitUntil([&] { return stopped || failed; }) && stopped && !failed;
}

void BM_OpenChatInNewProgram(benchmark::State& state) {
    const base::ScopedTempDir dir("velquin-web-view-program-bench");
    QWindow window;
    window.resize(1280, 880);
    window.show();
    auto engine = platform::makeChildWebEngine(
        &window, {gOperator->resolveEntries(), gOperator->caPem(), true}, VELQUIN_WEB_VIEW_PROGRAM);
    const QByteArray html = QByteArray::fromStdString(platform::testing::guestChatPage(*gOperator));
    const QUrl origin(QString::fromStdString(gOperator->origin("support") + "/"));
    const std::filesystem::path folder = dir / "support-chat-webview";
    double endMs = 0;
    for (auto _ : state) {
        std::shared_ptr<platform::WebEnvironment> environment;
        std::unique_ptr<platform::WebViewController> view;
        if (!openChat(*engine, folder, html, origin, environment, view)) {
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
    QGuiApplication app(argc, argv);
    base::QtExecutor executor;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
