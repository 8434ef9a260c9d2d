#pragma once
// The entry of the web engine module (module.cpp), opened by lazy_qt_web_view.cpp.

#include <memory>

#include "platform/qt_web_view/qt_web_view.h"

namespace platform {

// Answers a new pointer to makeQtWebEngine(window, *options); the caller owns it.
using MakeQtWebEngine = std::shared_ptr<WebEngine>* (*)(QWindow* window,
                                                        const QtWebEngineOptions* options);
inline constexpr const char* kMakeQtWebEngineSymbol = "velquin_make_qt_web_engine";

}  // namespace platform
