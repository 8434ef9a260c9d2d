/*
 * Creates the offscreen QGuiApplication on the first call and leaves later calls without effect.
 */
#include "orlith_ui/tests/qt_app.h"

#include <QGuiApplication>
#include <cstdlib>

#include "orlith_ui/font_stand_ins.h"

namespace orlith::testing {

void ensureQtApp() {
    if (QGuiApplication::instance()) {
        return;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QGuiApplication keeps references to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "orlith_ui_test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the process
    installFontStandIns();
}

}  // namespace orlith::testing
