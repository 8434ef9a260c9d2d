// The common item dialogs (IFileOpenDialog, IFileSaveDialog). Each dialog runs modally on a
// thread of its own in a single-threaded COM apartment, so the UI loop goes on meanwhile;
// the answer is posted back to the loop that asked.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "base/completer.h"
#include "base/executor.h"
#include "platform/file_dialogs.h"

namespace platform {

namespace {

using Answer = std::optional<std::string>;

std::wstring wide(const std::string& text) {
    if (text.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

template <class T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr() {
        if (p != nullptr)
            p->Release();
    }
    T* operator->() const { return p; }
};

struct ComApartment {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ~ComApartment() {
        if (SUCCEEDED(hr))
            CoUninitialize();
    }
};

void check(HRESULT hr, const char* what) {
    if (FAILED(hr))
        throw FileDialogError(std::string(what) + " failed (HRESULT " +
                              std::to_string(static_cast<unsigned long>(hr)) + ")");
}

// Our own window in front, if any: the dialog then stays above it and blocks it.
HWND ownerWindow() {
    HWND window = GetForegroundWindow();
    DWORD process = 0;
    if (window != nullptr)
        GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId() ? window : nullptr;
}

// Shows the dialog; the chosen file's path, or nothing when cancelled.
Answer showAndRead(IFileDialog* dialog) {
    const HRESULT shown = dialog->Show(ownerWindow());
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED))
        return std::nullopt;
    check(shown, "showing the file dialog");
    ComPtr<IShellItem> item;
    check(dialog->GetResult(&item.p), "reading the chosen file");
    PWSTR path = nullptr;
    check(item->GetDisplayName(SIGDN_FILESYSPATH, &path), "reading the chosen path");
    std::string chosen = utf8(path);
    CoTaskMemFree(path);
    return chosen;
}

Answer openImage() {
    ComApartment com;
    check(com.hr, "starting COM");
    ComPtr<IFileOpenDialog> dialog;
    check(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                           IID_PPV_ARGS(&dialog.p)),
          "making the open dialog");
    const COMDLG_FILTERSPEC types[] = {{L"Images", L"*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.webp"}};
    dialog->SetFileTypes(1, types);
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST);
    return showAndRead(dialog.p);
}

Answer saveLocation(const std::string& suggestedName, const std::string& initialFolder) {
    ComApartment com;
    check(com.hr, "starting COM");
    ComPtr<IFileSaveDialog> dialog;
    check(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                           IID_PPV_ARGS(&dialog.p)),
          "making the save dialog");
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_OVERWRITEPROMPT | FOS_PATHMUSTEXIST);
    const std::wstring name = wide(suggestedName);
    if (!name.empty()) {
        dialog->SetFileName(name.c_str());
        const size_t dot = name.find_last_of(L'.');
        if (dot != std::wstring::npos && dot + 1 < name.size())
            dialog->SetDefaultExtension(name.substr(dot + 1).c_str());
    }
    if (!initialFolder.empty()) {
        ComPtr<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(wide(initialFolder).c_str(), nullptr,
                                                  IID_PPV_ARGS(&folder.p))))
            dialog->SetFolder(folder.p);
    }
    Answer path = showAndRead(dialog.p);
    if (!path)
        return std::nullopt;
    return fileUriFromPath(*path);
}

// Runs `show` on a thread of its own and hands its answer to the loop that called.
base::Task<Answer> runDialog(std::function<Answer()> show) {
    base::Completer<Answer> done;
    base::Executor& ui = base::Executor::current();
    auto alive = ui.liveness();
    std::thread([show = std::move(show), done, &ui, alive] {
        Answer answer;
        std::exception_ptr error;
        try {
            answer = show();
        } catch (...) {
            error = std::current_exception();
        }
        if (!*alive)
            return;
        ui.post([done, answer = std::move(answer), error]() mutable {
            if (error)
                done.fail(error);
            else
                done.complete(std::move(answer));
        });
    }).detach();
    co_return co_await done;
}

class WindowsFileDialogs final : public ImagePicker, public SaveDialog {
public:
    base::Task<Answer> pickImage() override { return runDialog(&openImage); }

    base::Task<Answer> chooseSaveLocation(std::string suggestedName,
                                          std::string initialFolder) override {
        return runDialog(
            [suggestedName, initialFolder] { return saveLocation(suggestedName, initialFolder); });
    }
};

std::shared_ptr<WindowsFileDialogs> systemDialogs() {
    static auto* dialogs =
        new std::shared_ptr<WindowsFileDialogs>(std::make_shared<WindowsFileDialogs>());
    return *dialogs;
}

}  // namespace

std::shared_ptr<ImagePicker> systemImagePicker() {
    return systemDialogs();
}

std::shared_ptr<SaveDialog> systemSaveDialog() {
    return systemDialogs();
}

}  // namespace platform
