// engine-demo: shows the sample view tree in a window, or renders one frame offscreen with
// --png FILE. --screen lists shows the long list and dialog screen instead.
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

#include "base/qt_executor.h"
#include "engine/demo/lists_screen.h"
#include "engine/demo/sample.h"
#include "engine/embedding/window_host.h"
#include "engine/testing/view_tester.h"

int main(int argc, char** argv) {
    const char* png = nullptr;
    bool lists = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];
        else if (std::strcmp(argv[i], "--screen") == 0 && i + 1 < argc)
            lists = std::strcmp(argv[++i], "lists") == 0;
    }
    auto root = [lists] {
        return lists ? engine::sample::listsApp() : engine::sample::sampleApp();
    };
    if (png) {
        // Offscreen: no display needed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        engine::ViewTester tester(engine::Size(640, 560), 2.0);
        tester.pumpView(root());
        tester.pump(engine::fromMillis(500));
        if (!tester.saveFrame(QString::fromLocal8Bit(png))) {
            std::fprintf(stderr, "engine-demo: cannot write %s\n", png);
            return 1;
        }
        return 0;
    }
    QGuiApplication app(argc, argv);
    base::QtExecutor executor;
    engine::WindowHost window(engine::Size(640, 560));
    window.setTitle("Velquin engine demo");
    window.setRootView(root());
    window.show();
    return app.exec();
}
