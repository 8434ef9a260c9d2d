// The main window: a top-level window that hosts the engine's view, registers the plug-ins
// and never shows itself (the app does, through the window plug-in).
#pragma once

#include <windows.h>

#include <memory>

#include "host/win32/engine_embedding.h"
#include "host/win32/win32_window.h"

namespace velquin {

class EngineWindow : public Win32Window {
public:
    explicit EngineWindow(const embedding::EngineProject& project);
    ~EngineWindow() override;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    LRESULT MessageHandler(HWND window, UINT const message, WPARAM const wparam,
                           LPARAM const lparam) noexcept override;

private:
    embedding::EngineProject project_;
    std::unique_ptr<embedding::ViewController> view_controller_;
};

// The 13 plug-ins, in their fixed order.
void RegisterPlugins(embedding::Engine* engine);

}  // namespace velquin
