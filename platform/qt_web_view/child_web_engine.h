#pragma once
// The embedded browser engine in a program of its own (VelquinWebView, beside the program):
// Chromium cannot hand its memory back or be unloaded once it has run in a process, so the
// program never maps it. The first environment starts the web view program; its views are
// native windows laid into the app's window (the platform's foreign-window support), and the
// program ends, with every process of the engine, when the last view and environment go.

#include <QWindow>
#include <filesystem>
#include <memory>

#include "platform/qt_web_view/qt_web_view.h"

namespace platform {

// The web view program's file name, beside the program.
inline constexpr const char* kWebViewProgram = "VelquinWebView";

// An engine whose environments and views live in `program`; a program that cannot be started
// fails the environment with "RuntimeUnavailable", and one that ends while views are open
// reports a load error of the kind "ProcessFailed" to each (a new view starts it again).
// `window` (may be null: views are never shown) must outlive every view.
std::shared_ptr<WebEngine> makeChildWebEngine(QWindow* window, QtWebEngineOptions options,
                                              std::filesystem::path program);

}  // namespace platform
