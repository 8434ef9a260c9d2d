#pragma once
// The embedded browser engine on Qt WebEngine (Chromium). Each view is a QWebEngineView made a
// native child window of a top-level QWindow (in the web view program, the app's window, found
// by its id) and laid over the page's rectangle, so Chromium draws, scrolls and takes input
// (mouse, wheel, keys, input methods) on its own surface. Only this target links Qt WebEngine,
// and only the web view program (child_web_engine.h) runs it; the app sees platform/web_view.h.

#include <QVariant>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/web_view.h"

namespace platform {

struct QtWebEngineOptions {
    // "host:port:address" entries: names the engine resolves to the given address (the
    // developer build's operator double). Applied to the whole process.
    std::vector<std::string> resolve;
    // PEM roots trusted in addition to the system's, for the engine's pages only.
    std::string extraRootsPem;
    // Chromium's compositor in software (no display GPU, as under Xvfb).
    bool disableGpu = false;
};

// Must run before the QApplication is made: Chromium's switches and the shared GL contexts.
void prepareQtWebEngine(const QtWebEngineOptions& options);

// The engine whose views are children of `window` (which must outlive every view).
std::shared_ptr<WebEngine> makeQtWebEngine(QWindow* window, QtWebEngineOptions options);

// Runs `script` in the main frame of a view this engine made and answers its result; for
// tests that read the page (the app itself never talks to the document's scripts).
void evaluateInView(WebViewController& view, const QString& script,
                    std::function<void(const QVariant&)> then);

}  // namespace platform
