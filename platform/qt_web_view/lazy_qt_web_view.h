#pragma once
// The embedded browser engine opened when the first web view needs it. Qt WebEngine (Chromium,
// and through it the GL driver) lives in a module beside the program; a run that never shows a
// web view neither maps nor starts it. Once opened it stays: Chromium cannot be unloaded.

#include <filesystem>
#include <memory>

#include "platform/qt_web_view/qt_web_view.h"

namespace platform {

// The module's file name, beside the program.
inline constexpr const char* kQtWebViewModule = "libvelquin_qt_web_view.so";

// An engine whose first environment opens `module` and hands the work to the engine it makes
// (makeQtWebEngine's); a module that cannot be opened fails that call with
// "RuntimeUnavailable". `window` must outlive every view.
std::shared_ptr<WebEngine> makeLazyQtWebEngine(QWindow* window, QtWebEngineOptions options,
                                               std::filesystem::path module);

}  // namespace platform
