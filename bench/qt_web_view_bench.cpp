// The live chat in the real browser engine (Qt WebEngine) against the operator double over
// HTTPS on loopback, on a private Xvfb: a fresh view over a warm profile (its environment made
// and used once before) until the chat document has loaded.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "platform/qt_web_view/qt_web_view.h"
#include "platform/qt_web_view/testing/chat_page.h"
#include "platform/qt_web_view/testing/display.h"
#include "tools/fake-operator/account_routes.h"

namespace {

velquin::fake::FakeOperator* gOperator = nullptr;

// Opens a view in `environment`, loads the chat and waits for load-stopped; false on a timeout.
bool openChat(platform::WebEnvironment& environment, QWindow& window, const QByteArray& html,
              const QUrl& origin) {
    bool stopped = false;
    bool failed = false;
    platform::WebViewOptions options;
    options.origin = origin;
    options.events.loadStopped = [&] { stopped = true; };
    options.events.loadError = [&](QString) { failed = true; };
    options.events.httpError = [&](int) { failed = true; };
    base::VirtualLoop loop;
    std::unique_ptr<platform::WebViewController> view =
        loop.run(environment.createView(std::move(options)));
    view->place(QRectF(0, 0, window.width(), window.height()), true);
    loop.run(view->loadDocument(html, origin));
    QEventLoop events;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &events, [&] {
        if (stopped || failed)
            events.quit();
    });
    QTimer::singleShot(30000, &events, &QEventLoop::quit);
    poll.start(1);
    events.exec();
    return stopped && !failed;
}

void BM_OpenChatWarmProfile(benchmark::State& state) {
    const base::ScopedTempDir dir("velquin-web-view-bench");
    QWindow window;
    window.resize(1280, 880);
    window.show();
    auto engine = platform::makeQtWebEngine(&window, {{}, gOperator->caPem(), true});
    base::VirtualLoop loop;
    auto environment = loop.run(engine->createEnvironment(dir / "support-chat-webview", false));
    const QByteArray html = QByteArray::fromStdString(platform::testing::guestChatPage(*gOperator));
    const QUrl origin(QString::fromStdString(gOperator->origin("support") + "/"));
    // Warms the profile: its folder, the engine's processes, the double's TLS session.
    if (!openChat(*environment, window, html, origin)) {
        state.SkipWithError("the chat did not load");
        return;
    }
    for (auto _ : state) {
        if (!openChat(*environment, window, html, origin)) {
            state.SkipWithError("the chat did not load");
            break;
        }
    }
}
BENCHMARK(BM_OpenChatWarmProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
