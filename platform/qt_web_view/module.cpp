// The web engine module: makeQtWebEngine behind a C entry, so that the program opens Qt WebEngine
// only when a web view is first needed. Everything else it uses comes from the program.
#include "platform/qt_web_view/module.h"

extern "C" __attribute__((visibility("default"))) std::shared_ptr<platform::WebEngine>*
velquin_make_qt_web_engine(QWindow* window, const platform::QtWebEngineOptions* options) {
    return new std::shared_ptr<platform::WebEngine>(platform::makeQtWebEngine(window, *options));
}
