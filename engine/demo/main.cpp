// engine-demo: shows the sample view tree in a window, or renders one frame offscreen with
// --png FILE; --focus shows the input screen (drag, hover, focus and keys) instead, --form
// the sign-in form;
// --screen lists the long list and dialog screen;
// --grab FILE MS saves what the display shows MS milliseconds after start (for scripted
// runs under a virtual display).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/qt_executor.h"
#include "engine/demo/focus_demo.h"
#include "engine/demo/form.h"
#include "engine/demo/lists_screen.h"
#include "engine/demo/sample.h"
#include "engine/embedding/window_host.h"
#include "engine/testing/view_tester.h"

int main(int argc, char** argv) {
    const char* png = nullptr;
    bool focus = false, form = false, lists = false;
    const char* grab = nullptr;
    int grabAfter = 0;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];
        else if (std::strcmp(argv[i], "--focus") == 0)
            focus = true;
        else if (std::strcmp(argv[i], "--form") == 0)
            form = true;
        else if (std::strcmp(argv[i], "--screen") == 0 && i + 1 < argc)
            lists = std::strcmp(argv[++i], "lists") == 0;
        else if (std::strcmp(argv[i], "--grab") == 0 && i + 2 < argc) {
            grab = argv[++i];
            grabAfter = std::atoi(argv[++i]);
        }
    auto screen = [focus, form, lists] {
        return lists   ? engine::sample::listsApp()
               : form  ? engine::sample::formApp()
               : focus ? engine::sample::focusDemo()
                       : engine::sample::sampleApp();
    };
    if (png) {
        // Offscreen: no display needed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        engine::ViewTester tester(engine::Size(640, 560), 2.0);
        tester.pumpView(screen());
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
    window.setRootView(screen());
    window.show();
    if (grab)
        QTimer::singleShot(grabAfter, &window, [&window, grab] {
            QPixmap shot = window.screen()->grabWindow(0);
            if (!shot.save(QString::fromLocal8Bit(grab), "PNG"))
                std::fprintf(stderr, "engine-demo: cannot write %s\n", grab);
        });
    return app.exec();
}
