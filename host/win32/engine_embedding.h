// What the host program needs of the UI engine's Windows embedding: an engine made from a
// project, a view controller of a size with its native view window, top-level and external
// window message handling, the system-font reload, the next-frame callback, a forced redraw,
// plug-in registrars by name, a monitor's DPI and the output-stream resynchronisation.
// Qt-free: Win32 types and the standard library only.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/plugin_registrar_win32.h"

namespace velquin::embedding {

// A plug-in's handle on the engine, passed to its registration function.
using PluginRegistrar = platform::PluginRegistrar;

// What the engine starts from: its asset folder, ICU data and the app library (paths
// relative to the executable), the app's entry-point arguments and one engine option.
class EngineProject {
public:
    EngineProject(std::wstring assetsPath, std::wstring icuDataPath, std::wstring appLibraryPath);

    const std::wstring& assetsPath() const { return assetsPath_; }
    const std::wstring& icuDataPath() const { return icuDataPath_; }
    const std::wstring& appLibraryPath() const { return appLibraryPath_; }

    void setEntrypointArguments(std::vector<std::string> arguments) {
        arguments_ = std::move(arguments);
    }
    const std::vector<std::string>& entrypointArguments() const { return arguments_; }
    // An engine start-up option; the host sets kHostEngineOption.
    void setEngineOption(int value) { engineOption_ = value; }
    int engineOption() const { return engineOption_; }

private:
    std::wstring assetsPath_;
    std::wstring icuDataPath_;
    std::wstring appLibraryPath_;
    std::vector<std::string> arguments_;
    int engineOption_ = 0;
};

// The engine's assets folder inside "data".
inline constexpr const wchar_t* kAssetsFolderName = L"engine_assets";

class Engine {
public:
    virtual ~Engine() = default;
    virtual PluginRegistrar* registrarForPlugin(const std::string& name) = 0;
    virtual void reloadSystemFonts() = 0;
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    // A message of a window that is not the engine's own (the host's top-level window).
    virtual std::optional<LRESULT> processExternalWindowMessage(HWND window, UINT message,
                                                                WPARAM wparam, LPARAM lparam) = 0;
};

class View {
public:
    virtual ~View() = default;
    virtual HWND nativeWindow() = 0;
};

// Owns the engine and its view; destroying it ends both.
class ViewController {
public:
    virtual ~ViewController() = default;
    static std::unique_ptr<ViewController> create(int width, int height,
                                                  const EngineProject& project);
    // Null when the engine or its view could not be made.
    virtual Engine* engine() = 0;
    virtual View* view() = 0;
    // Offers a top-level window message to the plug-ins and the engine; a value when one
    // of them handled it.
    virtual std::optional<LRESULT> handleTopLevelWindowProc(HWND window, UINT message,
                                                            WPARAM wparam, LPARAM lparam) = 0;
    virtual void forceRedraw() = 0;
};

// The DPI the engine uses for a monitor.
UINT dpiForMonitor(HMONITOR monitor);
// After the standard streams were reopened on a new console.
void resyncOutputStreams();

}  // namespace velquin::embedding
